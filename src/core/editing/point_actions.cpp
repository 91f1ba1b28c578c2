/*
 * Changes a declaration's point list in place, where a row number is also the slot number:
 * take-off 0, start 1, turn points from 2, then finish and landing. The waypoint actions check the
 * row first, then call the chooser, and write to the record only once it yields a usable waypoint.
 * Finish and landing have no fixed slot but follow from the number of turn points, so shifting
 * slots and updating count belong together.
 */
#include "core/editing/point_actions.h"

#include <algorithm>
#include <cstring>

#include "core/common/field_text.h"
#include "core/editing/task_geometry.h"

namespace {

constexpr std::size_t TAKE_OFF = 0;
constexpr std::size_t START = 1;
constexpr std::size_t FIRST_TURN = 2;

// The zone and the four reserved bytes after it travel together (bytes 28 to 43 of a slot).
constexpr std::size_t ZONE_OFFSET = offsetof(sTaskPoint, zone);
constexpr std::size_t ZONE_BYTES = sizeof(sObsZone) + 4;

// Counted each side of the axis, so 1800 is 180 degrees either way.
constexpr std::uint32_t FULL_CIRCLE_HALF_ANGLE = 1800;  // tenths of a degree
constexpr std::uint32_t TURN_RADIUS = 500;
constexpr std::uint32_t LINE_LENGTH = 3000;
// 45 degrees each side, a sector of 90 degrees in all.
constexpr std::uint32_t SECTOR_HALF_ANGLE = 450;
constexpr std::uint32_t INNER_RADIUS = 100;

PointActionResult Refused() {
    return {true, false, -1};
}
PointActionResult Unchanged() {
    return {false, false, -1};
}
PointActionResult Changed(int row) {
    return {false, true, row};
}

// Null for a cancelled choice, a negative index or one past the list's end. The waypoint still
// belongs to the list.
const CUPWaypoint* Chosen(const WaypointChoice& choice, const WaypointList& waypoints) {
    if (!choice.accepted || choice.index < 0) return nullptr;
    const auto index = static_cast<std::size_t>(choice.index);
    return index < waypoints.size() ? waypoints[index].get() : nullptr;
}

// The waypoint's position and name; the slot's zone and the bytes that go with it stay.
void PutWaypoint(sTaskPoint& point, const CUPWaypoint& waypoint) {
    // TaskPointFrom replaces the whole slot, so the zone bytes are set aside first and put back
    // afterwards.
    unsigned char zone[ZONE_BYTES];
    auto* bytes = reinterpret_cast<unsigned char*>(&point);
    std::memcpy(zone, bytes + ZONE_OFFSET, ZONE_BYTES);
    point = TaskPointFrom(waypoint);
    std::memcpy(bytes + ZONE_OFFSET, zone, ZONE_BYTES);
}

}  // namespace

// One used slot with a zone style is enough to leave the whole task alone, so defaults are never
// mixed with zones already set.
void ApplyDefaultZones(sDecl& decl) {
    for (std::size_t slot = 0; slot < UsedSlotCount(decl); ++slot)
        if (decl.points[slot].zone.Style() != ZONE_NONE) return;
    if (decl.count == 0) decl.count = 4;

    // Counted again because count may just have changed from 0 to 4, which moves the finish and
    // landing.
    const std::size_t used = UsedSlotCount(decl);
    for (std::size_t slot = 0; slot < used; ++slot) {
        sObsZone& zone = decl.points[slot].zone;
        zone.wordA = 0;
        zone.SetStyle(ZONE_SYMMETRICAL);
        zone.SetA1(FULL_CIRCLE_HALF_ANGLE);
        zone.SetR1(TURN_RADIUS);
    }
    // Take-off and landing carry no zone; the landing is the last used slot and the finish the one
    // before it.
    decl.points[TAKE_OFF].zone.SetStyle(ZONE_NONE);
    decl.points[used - 1].zone.SetStyle(ZONE_NONE);
    // Start and finish become lines, their R1 raised from the 500 set above to 3000.
    for (const std::size_t slot : {START, used - 2}) {
        decl.points[slot].zone.SetLineOnly(true);
        decl.points[slot].zone.SetR1(LINE_LENGTH);
    }
}

// Needs a slot of at least 1, with the new point already stored there, since storing it later
// would overwrite the zone.
void InitInsertedZone(sDecl& decl, std::size_t slot) {
    sTaskPoint& point = decl.points[slot];
    const sTaskPoint& previous = decl.points[slot - 1];
    // A new turn point takes over the zone of the turn point before it. In slot 2 the one before
    // is the start, whose zone is not meant for a turn point, so the sector below is used.
    if (slot > FIRST_TURN && previous.zone.Style() != ZONE_NONE) {
        std::memcpy(reinterpret_cast<unsigned char*>(&point) + ZONE_OFFSET,
                    reinterpret_cast<const unsigned char*>(&previous) + ZONE_OFFSET, ZONE_BYTES);
        return;
    }
    point.zone = {};
    point.zone.SetStyle(ZONE_SYMMETRICAL);
    // A 90 degree sector of radius 500 combined with a full circle of radius 100.
    point.zone.SetA1(SECTOR_HALF_ANGLE);
    point.zone.SetR1(TURN_RADIUS);
    point.zone.SetR2(INNER_RADIUS);
    point.zone.SetA2(FULL_CIRCLE_HALF_ANGLE);
}

PointActionResult AddPointWaypoint(sDecl& decl, int selectedRow, const WaypointList& waypoints,
                                   const ChooseWaypoint& choose) {
    const std::size_t turnPoints = ListedTurnPoints(decl);
    // A new turn point goes after the start or after a turn point.
    if (turnPoints >= MAX_TURN_POINTS || selectedRow < 1 ||
        static_cast<std::size_t>(selectedRow) >= turnPoints + 2)
        return Refused();
    const WaypointChoice choice = choose(std::string());
    // A cancelled choice counts as refused, an accepted one without a usable waypoint as
    // unchanged.
    if (!choice.accepted) return Refused();
    const CUPWaypoint* waypoint = Chosen(choice, waypoints);
    if (waypoint == nullptr) return Unchanged();

    const std::size_t slot = static_cast<std::size_t>(selectedRow) + 1;
    const std::size_t landing = turnPoints + 3;
    // Copied from the end because the ranges overlap. With 2 turn points and row 2 selected, slots
    // 3 to 5 move to 4 to 6 and slot 3 is free. At most 11 turn points get here, so the landing
    // moves no further than slot 15, the last one.
    std::copy_backward(decl.points + slot, decl.points + landing + 1, decl.points + landing + 2);
    decl.points[slot] = TaskPointFrom(*waypoint);
    decl.count = static_cast<std::uint16_t>(turnPoints + 1);
    InitInsertedZone(decl, slot);
    return Changed(static_cast<int>(slot));
}

PointActionResult DeletePoint(sDecl& decl, int selectedRow) {
    const std::size_t turnPoints = ListedTurnPoints(decl);
    // Turn points and the finish; with no turn point left the finish stays.
    if (turnPoints == 0 || selectedRow < static_cast<int>(FIRST_TURN) ||
        static_cast<std::size_t>(selectedRow) > turnPoints + 2)
        return Refused();
    const std::size_t slot = static_cast<std::size_t>(selectedRow);
    const std::size_t landing = turnPoints + 3;
    // Deleting the finish makes the last turn point the new finish: with 3 turn points and row 5,
    // the landing moves from slot 6 to 5, count drops to 2 and slot 4 is then the finish, with the
    // zone it had.
    std::copy(decl.points + slot + 1, decl.points + landing + 1, decl.points + slot);
    decl.points[landing] = {};
    decl.count = static_cast<std::uint16_t>(turnPoints - 1);
    return {true, true, selectedRow - 1};
}

PointActionResult EditPointWaypoint(sDecl& decl, int row, const WaypointList& waypoints,
                                    const ChooseWaypoint& choose) {
    const std::size_t turnPoints = ListedTurnPoints(decl);
    if (row < 0 || static_cast<std::size_t>(row) > turnPoints + 3) return Refused();
    const sTaskPoint& point = decl.points[row];
    const CUPWaypoint* waypoint = Chosen(choose(FieldText(point.name)), waypoints);
    if (waypoint == nullptr) return Unchanged();

    // A waypoint chosen for the take-off also goes to the start, finish and landing; each of these
    // slots keeps its own zone.
    if (row == static_cast<int>(TAKE_OFF)) {
        for (const std::size_t slot : {TAKE_OFF, START, turnPoints + 2, turnPoints + 3})
            PutWaypoint(decl.points[slot], *waypoint);
    } else {
        PutWaypoint(decl.points[row], *waypoint);
    }
    return Changed(row);
}

PointActionResult EditPointZone(sDecl& decl, int row, bool reselect, const EditZone& edit) {
    // The start, the turn points and the finish have zones.
    if (row < static_cast<int>(START) || static_cast<std::size_t>(row) > ListedTurnPoints(decl) + 2)
        return Refused();
    // The row is handed back after a cancelled edit or when reselect is set; otherwise it is -1.
    const bool accepted = edit(decl.points[row]);
    // The editor writes through, so even a cancelled one may have changed the zone.
    return Changed(accepted && !reselect ? -1 : row);
}
