/*
 * Checks the texts of the point list: labels, zone summaries, positions, leg distances and
 * courses, and the total. PointListRows makes one row for each used slot and a last row for the
 * total. Legs join only points that have both a name and a position, and others are passed over
 * without breaking the chain.
 */
#include "core/editing/point_list.h"

#include "core/common/field_text.h"
#include "core/editing/compact_points.h"
#include "core/editing/point_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pulls one column out of the rows, so that a test can compare it from take-off to total in one
// go.
std::vector<std::string> Column(const std::vector<PointRow>& rows, PointColumn column) {
    std::vector<std::string> texts;
    for (const PointRow& row : rows) texts.push_back(row.cells[column]);
    return texts;
}

void SetPoint(sTaskPoint& p, const char* name, float latitude, float longitude) {
    SetFieldText(p.name, name);
    p.latitude = latitude;
    p.longitude = longitude;
}

TEST(PointListRows, NewDeclarationShowsDefaultPointsAndZones) {
    sDecl d{};
    ApplyDefaultZones(d);
    const std::vector<PointRow> rows = PointListRows(d);
    EXPECT_EQ(Column(rows, POINT_COL_LABEL),
              (std::vector<std::string>{"Take off", "Start", "  Point  1", "  Point  2",
                                        "  Point  3", "  Point  4", "Finish", "Landing", ""}));
    EXPECT_EQ(Column(rows, POINT_COL_ZONE),
              (std::vector<std::string>{"", "L / 3000", "S / 500 / 180", "S / 500 / 180",
                                        "S / 500 / 180", "S / 500 / 180", "L / 3000", "", ""}));
    EXPECT_EQ(rows.back().cells[POINT_COL_DISTANCE], "0.00");
    // The total row stands for no point, so its slot is -1; elsewhere the slot is the index into
    // the record's points.
    EXPECT_EQ(rows.back().slot, -1);
    EXPECT_EQ(rows[6].slot, 6);
    // The literal is split after the degree sign because a hex escape takes in every hex digit
    // that follows, here the zeros of the minutes.
    EXPECT_EQ(rows[0].cells[POINT_COL_LATITUDE],
              "00\xB0"
              "00.0000'N");
    EXPECT_EQ(rows[0].cells[POINT_COL_LONGITUDE],
              "000\xB0"
              "00.0000'E");
}

TEST(PointListRows, StartAndFinishOnlyKeepTheirSlots) {
    sDecl d{};
    // Without this zone the record would count as fresh and ApplyDefaultZones would give it four
    // turn points.
    d.points[1].zone.SetStyle(ZONE_SYMMETRICAL);
    ApplyDefaultZones(d);
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(Column(PointListRows(d), POINT_COL_LABEL),
              (std::vector<std::string>{"Take off", "Start", "Finish", "Landing", ""}));
}

// The leg to the landing has no figure of its own but enters the total: 71.47 + 132.58 leaves
// 2112.71 of the 2316.76, which is the 19 degrees of latitude from "South" to "Far".
TEST(PointListRows, LegsJoinTheNamedPointsWithPositions) {
    sDecl d{};
    d.count = 3;
    SetPoint(d.points[0], "Home", 50, 20);   // take-off: never a leg
    SetPoint(d.points[1], "Start", 50, 20);  // start: never a leg
    SetPoint(d.points[2], "East", 50, 21);   // 71.47 from the start
    SetPoint(d.points[3], "Nowhere", 0, 0);  // unset: passed over
    SetPoint(d.points[4], "", 49, 21);       // no name: passed over although placed
    SetPoint(d.points[5], "South", 49, 20);  // finish, measured from "East"
    SetPoint(d.points[6], "Far", 30, 20);    // landing: no figures, but in the total
    const std::vector<PointRow> rows = PointListRows(d);
    EXPECT_EQ(Column(rows, POINT_COL_DISTANCE),
              (std::vector<std::string>{"", "", "71.47", "", "", "132.58", "", "2316.76"}));
    EXPECT_EQ(Column(rows, POINT_COL_COURSE),
              (std::vector<std::string>{"", "", "090", "", "", "213", "", ""}));
}

TEST(PointListRows, AnEmptyTurnPointIsPassedOverAndTheTaskMeasuresAsWhenItIsDropped) {
    sDecl d{};
    ApplyDefaultZones(d);  // four empty turn points
    SetPoint(d.points[1], "Start", 50, 20);
    SetPoint(d.points[2], "One", 50.5f, 20.5f);
    SetPoint(d.points[3], "Two", 50, 21.5f);
    SetPoint(d.points[4], "Three", 49.5f, 21);
    SetPoint(d.points[6], "Finish", 50, 20);  // Point 4 stays empty
    // The landing lies on the finish and adds nothing, so the total is that of the four legs. The
    // shown figures add up to 313.28 while the total reads 313.29: it is not summed from the
    // rounded texts.
    SetPoint(d.points[7], "Finish", 50, 20);
    const std::vector<PointRow> rows = PointListRows(d);
    EXPECT_EQ(
        Column(rows, POINT_COL_DISTANCE),
        (std::vector<std::string>{"", "", "65.99", "90.26", "66.19", "", "90.84", "", "313.29"}));

    // The store and an upload drop the empty slot; the task keeps its length.
    sDecl compacted = d;
    // Dropping the empty slot lowers the count from 4 to 3 and moves finish and landing up by one.
    CompactPoints(compacted);
    ASSERT_EQ(compacted.count, 3);
    EXPECT_EQ(PointListRows(compacted).back().cells[POINT_COL_DISTANCE], "313.29");
}

TEST(ZoneSummaryText, NamesTheStyleRadiusAndAngle) {
    struct Case {
        std::uint32_t style, r1, a1;
        bool line;
        const char* text;
    };
    // Angles are in tenths and cut to whole degrees, 2047 to 204. The line flag goes before the
    // style, so a line is named even with ZONE_NONE, and it shows no angle. Styles 6 and 7 have no
    // name and give an empty text, whatever their radius.
    const Case cases[] = {
        {ZONE_FIXED, 1000, 455, false, "Fix / 1000 / 45"},
        {ZONE_SYMMETRICAL, 500, 1800, false, "S / 500 / 180"},
        {ZONE_TO_NEXT, 2000, 900, false, "To next / 2000 / 90"},
        {ZONE_TO_PREVIOUS, 3000, 10, false, "To prev / 3000 / 1"},
        {ZONE_TO_START, 262143, 2047, false, "To start / 262143 / 204"},
        {ZONE_NONE, 500, 1800, false, ""},
        {6, 500, 1800, false, ""},
        {7, 500, 1800, false, ""},
        {ZONE_NONE, 3000, 0, true, "L / 3000"},
        {ZONE_SYMMETRICAL, 3000, 1800, true, "L / 3000"},
    };
    for (const Case& c : cases) {
        sObsZone zone{};
        zone.SetStyle(c.style);
        zone.SetR1(c.r1);
        zone.SetA1(c.a1);
        zone.SetLineOnly(c.line);
        EXPECT_EQ(ZoneSummaryText(zone), c.text);
    }
}

}  // namespace
