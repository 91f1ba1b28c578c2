/*
 * Checks that closing the gaps left by unnamed turn points keeps the order of the others, brings
 * finish and landing up behind them and corrects the count. Records are built from a list of
 * names, compacted in place and read back slot by slot. Zones must travel with their points, and
 * an oversized count must not lead past the last slot.
 */
#include "core/editing/compact_points.h"

#include "core/common/field_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Slots 0 .. names.size() - 1 named as given ("" = empty point), count = names.size() - 4.
sDecl WithPoints(const std::vector<std::string>& names) {
    sDecl d{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SetFieldText(d.points[i].name, names[i]);
        // The radius 100 + slot marks where a zone came from, so it can be recognised after a
        // move.
        d.points[i].zone.SetR1(static_cast<std::uint32_t>(100 + i));
    }
    // Takeoff, start, finish and landing are not counted; the list needs at least these four
    // names, or the subtraction wraps.
    d.count = static_cast<std::uint16_t>(names.size() - 4);
    return d;
}

std::vector<std::string> Names(const sDecl& d, std::size_t slots) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < slots; ++i) names.push_back(FieldText(d.points[i].name));
    return names;
}

TEST(CompactPoints, DropsEmptyTurnPointsAndMovesFinishAndLandingUp) {
    struct Case {
        std::vector<std::string> before;
        std::uint16_t count;
        std::vector<std::string> after;
    };
    // In the first case P1 and P3 remain of four turn points, so the finish moves from slot 6 to 4
    // and the landing from 7 to 5.
    const Case cases[] = {
        {{"T", "S", "P1", "", "P3", "", "F", "L"}, 2, {"T", "S", "P1", "P3", "F", "L"}},
        {{"T", "S", "", "", "F", "L"}, 0, {"T", "S", "F", "L"}},
        {{"T", "S", "P1", "P2", "F", "L"}, 2, {"T", "S", "P1", "P2", "F", "L"}},
        {{"T", "S", "F", "L"}, 0, {"T", "S", "F", "L"}},
    };
    for (const Case& c : cases) {
        sDecl d = WithPoints(c.before);
        CompactPoints(d);
        EXPECT_EQ(d.count, c.count);
        EXPECT_EQ(Names(d, c.after.size()), c.after);
    }
}

TEST(CompactPoints, MovedPointsKeepTheirZones) {
    sDecl d = WithPoints({"T", "S", "P1", "", "P3", "", "F", "L"});
    CompactPoints(d);
    EXPECT_EQ(d.points[3].zone.R1(), 104u);  // P3 from slot 4
    EXPECT_EQ(d.points[4].zone.R1(), 106u);  // finish from slot 6
    EXPECT_EQ(d.points[5].zone.R1(), 107u);  // landing from slot 7
}

TEST(CompactPoints, CountAboveTwelveStaysWithinTheRecord) {
    std::vector<std::string> names = {"T", "S"};
    for (int i = 1; i <= 12; ++i) names.push_back("P" + std::to_string(i));
    names.push_back("F");
    names.push_back("L");
    sDecl d = WithPoints(names);
    // The count is capped at 12, which puts the finish in slot 12 + 2 = 14 and the landing in 15.
    d.count = 65535;
    CompactPoints(d);
    EXPECT_EQ(d.count, 12);
    EXPECT_EQ(FieldText(d.points[14].name), "F");
    EXPECT_EQ(FieldText(d.points[15].name), "L");
}

}  // namespace
