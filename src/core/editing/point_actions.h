#pragma once
// The four actions on a task's points (add, delete, change waypoint, edit zone) and the zones a
// new point gets. The host asks the user through the two choosers it passes in; the result
// says whether to beep, whether the list must be refilled and which row to select then.

#include <functional>
#include <string>

#include "core/records/declaration.h"
#include "core/records/store.h"

// The waypoints dialog in selection mode: OK or Cancel, and the store index of the chosen
// waypoint (-1 for none).
struct WaypointChoice {
    bool accepted = false;
    int index = -1;
};
// Runs the waypoints dialog with an initial search text (Latin-1).
using ChooseWaypoint = std::function<WaypointChoice(const std::string& search)>;
// Runs the zone editor on one point slot; it changes the slot's zone in place. True after OK.
using EditZone = std::function<bool(sTaskPoint& point)>;

struct PointActionResult {
    bool beep = false;     // refused (nothing changed), or a delete done
    bool changed = false;  // refill the list
    int selectRow = -1;    // after a refill: the row to select, -1 for none
};

// A record that never had zones gets the default ones (four empty turn points when it has
// none): cylinders of 500 m, start and finish lines of 3000 m, none at take-off and landing.
// A record with any zone is left alone.
void ApplyDefaultZones(sDecl& decl);

// The zone of a turn point just put into `slot`: the previous turn point's, or the default
// turn-point sector when there is none.
void InitInsertedZone(sDecl& decl, std::size_t slot);

// A chosen waypoint as a new turn point after the selected row (the start or a turn point).
PointActionResult AddPointWaypoint(sDecl& decl, int selectedRow, const WaypointList& waypoints,
                                   const ChooseWaypoint& choose);

// Removes the selected turn point or the finish (the last turn point then becomes the finish).
PointActionResult DeletePoint(sDecl& decl, int selectedRow);

// Puts a chosen waypoint into the point of `row`, keeping its zone; the take-off row sets
// take-off, start, finish and landing at once.
PointActionResult EditPointWaypoint(sDecl& decl, int row, const WaypointList& waypoints,
                                    const ChooseWaypoint& choose);

// Opens the zone editor on the start, a turn point or the finish. After OK the row is selected
// again only with `reselect`.
PointActionResult EditPointZone(sDecl& decl, int row, bool reselect, const EditZone& edit);
