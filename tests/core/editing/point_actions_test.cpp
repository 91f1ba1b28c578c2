/*
 * Checks the actions behind the point list: adding, deleting and replacing a task point, editing
 * its zone, and filling a fresh record with default zones. A record keeps its points in one array
 * as take-off, start, turn points, finish and landing, and its count covers the turn points alone,
 * so count + 4 slots are in use. An action takes the selected row and, where a choice is needed, a
 * callback that stands for the dialog. It answers with whether to beep, whether the record changed
 * and which row to select next.
 */
#include "core/editing/point_actions.h"

#include "core/common/field_text.h"
#include "core/editing/point_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Latitudes count up from 45 in the order of the names, so a test can tell from a point's latitude
// which waypoint it came from.
WaypointList Store(std::initializer_list<const char*> names) {
    WaypointList list;
    float latitude = 45;
    for (const char* name : names) {
        auto w = std::make_unique<CUPWaypoint>();
        *w = {};
        SetFieldText(w->name, name);
        w->latitude = latitude++;
        w->longitude = 7;
        SetFieldText(w->code, "CODE");  // beyond the 60 bytes a point takes
        list.push_back(std::move(w));
    }
    return list;
}

// Default zones over the named points, count from their number.
sDecl Task(const std::vector<std::string>& names) {
    // At least four names are needed: the size is unsigned, and fewer would wrap in the
    // subtraction below. Seven names give a count of 3.
    sDecl d{};
    for (std::size_t i = 0; i < names.size(); ++i) SetFieldText(d.points[i].name, names[i]);
    d.count = static_cast<std::uint16_t>(names.size() - 4);
    // A zone keeps a task without turn points as it is.
    if (d.count == 0) d.points[1].zone.SetStyle(ZONE_SYMMETRICAL);
    ApplyDefaultZones(d);
    return d;
}

std::vector<std::string> Names(const sDecl& d) {
    std::vector<std::string> names;
    // Slots past the landing are left out, so the length of the result also checks the count.
    for (std::size_t i = 0; i < std::size_t{d.count} + 4; ++i)
        names.push_back(FieldText(d.points[i].name));
    return names;
}

// Builds a chooser that gives a fixed answer and, on request, records the search text it was
// called with. The pointer is copied into the callback, so the string it points to must outlive
// the call.
ChooseWaypoint Answer(bool accepted, int index, std::string* search = nullptr) {
    return [=](const std::string& text) {
        if (search) *search = text;
        return WaypointChoice{accepted, index};
    };
}

// With three turn points, rows 2 to 4 are the turn points, 5 is the finish, 6 the landing and 7
// the total row.
const std::vector<std::string> THREE_TURNS = {"T", "S", "P1", "P2", "P3", "F", "L"};

TEST(ApplyDefaultZones, GivesZonesOnlyToARecordWithoutAny) {
    // A record of zeros has no zone at all, so it also receives four turn points. That puts the
    // finish in slot 6 and the landing in slot 7.
    sDecl fresh{};
    ApplyDefaultZones(fresh);
    EXPECT_EQ(fresh.count, 4);
    const sObsZone& turn = fresh.points[3].zone;
    EXPECT_EQ(turn.Style(), ZONE_SYMMETRICAL);
    EXPECT_EQ(turn.A1(), 1800u);
    EXPECT_EQ(turn.R1(), 500u);
    EXPECT_FALSE(turn.LineOnly());
    EXPECT_EQ(fresh.points[6].zone.R1(), 3000u);  // finish line
    EXPECT_TRUE(fresh.points[6].zone.LineOnly());
    EXPECT_EQ(fresh.points[6].zone.Style(), ZONE_SYMMETRICAL);
    EXPECT_EQ(fresh.points[7].zone.Style(), ZONE_NONE);
    EXPECT_EQ(fresh.points[8].zone.wordA, 0u);  // beyond the landing

    sDecl zoned{};
    zoned.count = 2;
    // With a count of 2, slot 5 is the landing. A single zone even there is enough for the whole
    // record to be left alone.
    zoned.points[5].zone.SetStyle(ZONE_FIXED);
    const sDecl before = zoned;
    ApplyDefaultZones(zoned);
    EXPECT_EQ(std::memcmp(&zoned, &before, sizeof zoned), 0);
}

TEST(InitInsertedZone, CopiesThePreviousTurnPointOrGivesTheDefaultSector) {
    sDecl d = Task(THREE_TURNS);
    // The radius and angle differ from both defaults, so the summary "S / 1000 / 45" can only come
    // from a copy of slot 2.
    d.points[2].zone.SetR1(1000);
    d.points[2].zone.SetA1(450);
    d.points[2].reserved[3] = 0x5A;  // travels with the zone
    InitInsertedZone(d, 3);
    EXPECT_EQ(ZoneSummaryText(d.points[3].zone), "S / 1000 / 45");
    EXPECT_EQ(d.points[3].reserved[3], 0x5A);

    // Slot 1 before it is the start, whose zone is a line and no model for a turn point.
    InitInsertedZone(d, 2);  // the first turn point copies nothing from the start
    const sObsZone& z = d.points[2].zone;
    EXPECT_EQ(ZoneSummaryText(z), "S / 500 / 45");
    EXPECT_EQ(z.R2(), 100u);
    EXPECT_EQ(z.A2(), 1800u);
    EXPECT_EQ(z.A12(), 0u);
    EXPECT_EQ(z.MaxAlt(), 0u);
    EXPECT_FALSE(z.LineOnly());

    d.points[4].zone = {};  // a turn point without zone: the default again
    InitInsertedZone(d, 5);
    EXPECT_EQ(ZoneSummaryText(d.points[5].zone), "S / 500 / 45");
}

TEST(AddPointWaypoint, RefusesOutsideTheTaskAndWhenCancelled) {
    const WaypointList store = Store({"W0", "W1"});
    struct Case {
        const char* what;
        std::size_t turnPoints;
        int row;
        WaypointChoice answer;
        bool beep;
    };
    // Rows are refused before the answer counts, which is why the first six cases carry a valid
    // one. Cancelling beeps here, whereas EditPointWaypoint stays silent; an OK without a usable
    // waypoint is silent in both. The store has two waypoints, so index 2 is the first one beyond
    // it.
    const Case cases[] = {
        {"twelve turn points", 12, 3, {true, 0}, true},
        {"no selection", 3, -1, {true, 0}, true},
        {"take-off", 3, 0, {true, 0}, true},
        {"finish", 3, 5, {true, 0}, true},
        {"landing", 3, 6, {true, 0}, true},
        {"total row", 3, 7, {true, 0}, true},
        {"cancelled", 3, 2, {false, 0}, true},
        {"OK without waypoint", 3, 2, {true, -1}, false},
        {"index beyond the store", 3, 2, {true, 2}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = {"T", "S"};
        for (std::size_t i = 0; i < c.turnPoints; ++i) names.push_back("P");
        names.insert(names.end(), {"F", "L"});
        sDecl d = Task(names);
        const sDecl before = d;
        const PointActionResult r =
            AddPointWaypoint(d, c.row, store, Answer(c.answer.accepted, c.answer.index));
        EXPECT_EQ(r.beep, c.beep) << c.what;
        EXPECT_FALSE(r.changed) << c.what;
        // The whole record is compared, so a refusal may not leave a shifted point or a changed
        // count behind.
        EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << c.what;
    }
}

TEST(AddPointWaypoint, InsertsAfterTheSelectedRow) {
    const WaypointList store = Store({"First", "Second"});
    sDecl d = Task({"T", "S", "P1", "F", "L"});
    std::string search = "unset";
    // The new point goes behind the selected row: with the start selected it lands in slot 2,
    // which is also the row to select. The search starts empty because there is no old name to
    // look for.
    PointActionResult r = AddPointWaypoint(d, 1, store, Answer(true, 0, &search));
    EXPECT_EQ(search, "");
    EXPECT_FALSE(r.beep);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.selectRow, 2);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"T", "S", "First", "P1", "F", "L"}));
    EXPECT_EQ(d.points[2].latitude, 45.0f);
    EXPECT_EQ(ZoneSummaryText(d.points[2].zone), "S / 500 / 45");
    EXPECT_EQ(d.points[2].reserved[0], 0);  // the waypoint's code is not part of a point

    // Behind P1 in slot 3, the new point copies P1's 180 degree zone. The earlier insert followed
    // the start and got the 45 degree default.
    r = AddPointWaypoint(d, 3, store, Answer(true, 1));
    EXPECT_EQ(r.selectRow, 4);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"T", "S", "First", "P1", "Second", "F", "L"}));
    EXPECT_EQ(ZoneSummaryText(d.points[4].zone), "S / 500 / 180");  // as P1's
    EXPECT_EQ(ZoneSummaryText(d.points[5].zone), "L / 3000");       // finish moved up
}

TEST(DeletePoint, RemovesTurnPointsAndTheFinish) {
    struct Case {
        std::vector<std::string> names;
        int row;
        bool changed;
        std::vector<std::string> after;
        int selectRow;
    };
    // Rows 2 to 5 can go here, and the selection moves one row up. Take-off, start and landing
    // stay, and so does the finish of a task without turn points, since four points are the least
    // a task has.
    const Case cases[] = {
        {THREE_TURNS, 3, true, {"T", "S", "P1", "P3", "F", "L"}, 2},
        {THREE_TURNS, 5, true, {"T", "S", "P1", "P2", "P3", "L"}, 4},  // P3 is the finish now
        {THREE_TURNS, 2, true, {"T", "S", "P2", "P3", "F", "L"}, 1},
        {THREE_TURNS, -1, false, THREE_TURNS, -1},
        {THREE_TURNS, 1, false, THREE_TURNS, -1},
        {THREE_TURNS, 6, false, THREE_TURNS, -1},
        {THREE_TURNS, 7, false, THREE_TURNS, -1},
        {{"T", "S", "F", "L"}, 2, false, {"T", "S", "F", "L"}, -1},
    };
    for (const Case& c : cases) {
        sDecl d = Task(c.names);
        const PointActionResult r = DeletePoint(d, c.row);
        EXPECT_TRUE(r.beep) << c.row;  // a refusal and a done delete alike
        EXPECT_EQ(r.changed, c.changed) << c.row;
        EXPECT_EQ(r.selectRow, c.selectRow) << c.row;
        EXPECT_EQ(Names(d), c.after) << c.row;
    }
}

TEST(EditPointWaypoint, PutsTheWaypointKeepingTheZone) {
    const WaypointList store = Store({"Home", "Hill"});
    sDecl d = Task(THREE_TURNS);
    std::string search;
    // The chooser is opened with the point's present name, so the search begins at "P2".
    PointActionResult r = EditPointWaypoint(d, 3, store, Answer(true, 1, &search));
    EXPECT_EQ(search, "P2");
    EXPECT_EQ(r.selectRow, 3);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"T", "S", "P1", "Hill", "P3", "F", "L"}));
    EXPECT_EQ(ZoneSummaryText(d.points[3].zone), "S / 500 / 180");

    // A waypoint put on the take-off also becomes start, finish and landing. The zones stay with
    // their slots: the start keeps its line and the take-off still has none.
    r = EditPointWaypoint(d, 0, store, Answer(true, 0));
    EXPECT_EQ(r.selectRow, 0);
    EXPECT_EQ(Names(d),
              (std::vector<std::string>{"Home", "Home", "P1", "Hill", "P3", "Home", "Home"}));
    EXPECT_EQ(ZoneSummaryText(d.points[1].zone), "L / 3000");
    EXPECT_EQ(ZoneSummaryText(d.points[0].zone), "");
    EXPECT_EQ(d.points[6].latitude, 45.0f);
}

TEST(EditPointWaypoint, RefusesTheTotalRowAndChangesNothingWithoutAChoice) {
    const WaypointList store = Store({"Home"});
    struct Case {
        int row;
        WaypointChoice answer;
        bool beep;
    };
    // Row 7 is the total row of this task and 8 lies past it. A row that can be edited does not
    // beep when the choice is cancelled or empty.
    const Case cases[] = {
        {7, {true, 0}, true},   {8, {true, 0}, true},   {-1, {true, 0}, true},
        {2, {false, 0}, false}, {2, {true, -1}, false},
    };
    for (const Case& c : cases) {
        sDecl d = Task(THREE_TURNS);
        const PointActionResult r =
            EditPointWaypoint(d, c.row, store, Answer(c.answer.accepted, c.answer.index));
        EXPECT_EQ(r.beep, c.beep) << c.row;
        EXPECT_FALSE(r.changed) << c.row;
        EXPECT_EQ(Names(d), THREE_TURNS) << c.row;
    }
}

TEST(EditPointZone, EditsStartTurnPointsAndFinish) {
    struct Case {
        int row;
        bool reselect;
        bool ok;
        bool beep;
        int selectRow;
    };
    // The row to select is the edited one, except when no reselection is asked for and the editor
    // ends with OK: then it is -1. A refused row gives -1 as well.
    const Case cases[] = {
        {0, true, true, true, -1},   {6, true, true, true, -1},   {7, true, true, true, -1},
        {-1, true, true, true, -1},  {1, true, true, false, 1},   {5, true, true, false, 5},
        {3, false, true, false, -1}, {3, false, false, false, 3},
    };
    for (const Case& c : cases) {
        sDecl d = Task(THREE_TURNS);
        int opened = -1;
        // The editor works on the point inside the record, so its distance from the start of the
        // array is the slot that was opened. If the callback is not called, the value stays -1.
        const PointActionResult r = EditPointZone(d, c.row, c.reselect, [&](sTaskPoint& p) {
            opened = static_cast<int>(&p - d.points);
            p.zone.SetR1(777);
            return c.ok;
        });
        EXPECT_EQ(r.beep, c.beep) << c.row;
        // A change is reported whenever the editor was opened, even if it returned false, as the
        // last case shows.
        EXPECT_EQ(r.changed, !c.beep) << c.row;
        EXPECT_EQ(opened, c.beep ? -1 : c.row) << c.row;
        EXPECT_EQ(r.selectRow, c.selectRow) << c.row;
    }
}

}  // namespace
