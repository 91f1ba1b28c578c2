/*
 * Checks how a zone record and the texts of its entry form turn into each other, and how large the
 * zone is drawn. ZoneEntriesOf reads a zone into entries, StoreZone clamps entries and writes them
 * into an existing zone, and ComputeZoneViewer gives centre, radii and sector order for an area in
 * pixels. Entries hold whole degrees where the zone holds tenths, so a trip through the form can
 * lose half a degree.
 */
#include "core/editing/obs_zone_rules.h"

#include <gtest/gtest.h>

#include "core/editing/zone_maker.h"

namespace {

// The angle 455 is in tenths of a degree and is cut, not rounded, to "45".
TEST(ObsZoneRulesTest, OpeningShowsWholeDegreesAndTheDirection) {
    sObsZone z = Zone(ZONE_SYMMETRICAL, 500, 1800);
    z.SetA12(455);
    z.SetMaxAlt(1200);
    const ZoneEntries e = ZoneEntriesOf(z);
    EXPECT_EQ(e.direction, 1);
    EXPECT_FALSE(e.lineOnly);
    EXPECT_EQ(e.radius1, "500");
    EXPECT_EQ(e.angle1, "180");
    EXPECT_EQ(e.radius2, "0");
    EXPECT_EQ(e.angle, "45");
    EXPECT_EQ(e.maxAlt, "1200");

    struct Case {
        std::uint32_t style;
        int direction;
    };
    // No style shows "Symetrical"; 6 and 7 have no item.
    const Case cases[] = {{0, 1}, {1, 0}, {5, 4}, {6, -1}, {7, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoneEntriesOf(Zone(c.style, 0, 0)).direction, c.direction) << c.style;
}

TEST(ObsZoneRulesTest, StoreZoneClampsAndConverts) {
    struct Case {
        ZoneEntries entries;
        std::uint32_t style, r1, a1, r2, a2, a12, maxAlt;
    };
    // An angle is clamped to its limit (200 becomes 180, stored as 1800), but a radius beyond its
    // limit falls back to 1000, as 99500 does while 99000 stays. Reading stops at a gap, so "9_9"
    // is 9 degrees, stored as 90.
    const Case cases[] = {
        {{1, false, "500", "180", "0", "0", "0", "0"}, 2, 500, 1800, 0, 0, 0, 0},
        {{0, false, "99500", "200", "0", "0", "400", ""}, 1, 1000, 1800, 0, 0, 3600, 0},
        {{0, false, "99000", "180", "99000", "180", "360", "16383"},
         1,
         99000,
         1800,
         99000,
         1800,
         3600,
         16383},
        // R1 below R2 is raised to it.
        {{2, false, "300", "45", "800", "30", "0", "0"}, 3, 800, 450, 800, 300, 0, 0},
        // A too large R2 falls back to 1000 and then lifts R1.
        {{2, false, "500", "45", "123456", "30", "0", "0"}, 3, 1000, 450, 1000, 300, 0, 0},
        // maxAlt has 14 bits: 16384 and the 30000 of five digits are held at the top.
        {{4, false, "1", "1", "", "", "", "16384"}, 5, 1, 10, 0, 0, 0, 16383},
        {{4, false, "1", "1", "", "", "", "99999"}, 5, 1, 10, 0, 0, 0, 16383},
        // No direction, fields without digits, digits after a gap.
        {{-1, false, "", "__", "x5", "9_9", "", ""}, 0, 0, 0, 0, 90, 0, 0},
        {{7, false, "99999999999999999999", "1", "", "", "", ""}, 0, 1000, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The zone starts all zero, so each bit found set afterwards was put there by StoreZone.
        sObsZone z{};
        StoreZone(c.entries, z);
        SCOPED_TRACE(c.entries.radius1 + "/" + c.entries.angle1 + "/" + c.entries.maxAlt);
        EXPECT_EQ(z.Style(), c.style);
        EXPECT_EQ(z.R1(), c.r1);
        EXPECT_EQ(z.A1(), c.a1);
        EXPECT_EQ(z.R2(), c.r2);
        EXPECT_EQ(z.A2(), c.a2);
        EXPECT_EQ(z.A12(), c.a12);
        EXPECT_EQ(z.MaxAlt(), c.maxAlt);
    }
}

TEST(ObsZoneRulesTest, StoreZoneKeepsOtherBitsAndRoundsHalfDegreesDown) {
    sObsZone z = Zone(ZONE_FIXED, 500, 455);
    z.wordB |= 0x3;          // reserved bits
    z.wordC |= 0xFC000000u;  // reserved bits
    // The zone is stored from its own entries: 455 shows as "45" and returns as 450, while the
    // reserved bits set above must survive.
    StoreZone(ZoneEntriesOf(z), z);
    EXPECT_EQ(z.A1(), 450u);
    EXPECT_EQ(z.wordB & 0x3u, 0x3u);
    EXPECT_EQ(z.wordC & 0xFC000000u, 0xFC000000u);

    // The line flag has to be cleared as well as set when stored over a zone that already has it.
    ZoneEntries line = ZoneEntriesOf(Zone(ZONE_SYMMETRICAL, 3000, 1800, 0, 0, true));
    StoreZone(line, z);
    EXPECT_TRUE(z.LineOnly());
    line.lineOnly = false;
    StoreZone(line, z);
    EXPECT_FALSE(z.LineOnly());
}

TEST(ObsZoneRulesTest, ViewerGeometry) {
    struct Case {
        const char* what;
        sObsZone zone;
        int width, height;
        int outer, inner;
        ZoneSector firstDrawn, secondDrawn;
    };
    // In these rows the outer radius is half the shorter side less 50, not below 0: 400 by 301
    // gives 150 - 50 = 100. The inner one scales with R2 / R1, so 900 and 300 give 50 * 300 / 900
    // = 16. The sector with the smaller half angle is drawn first.
    const Case cases[] = {
        {"default cylinder", Zone(2, 500, 1800), 300, 200, 50, 0, {0, 0}, {180, 50}},
        {"inserted sector", Zone(2, 500, 450, 100, 1800), 300, 200, 50, 10, {45, 50}, {180, 10}},
        // The keyhole's disc would be 5 pixels: it is drawn large enough to be seen.
        {"keyhole", Zone(2, 10000, 450, 500, 1800), 400, 301, 100, 8, {45, 100}, {180, 8}},
        {"R2 raised R1", Zone(2, 800, 450, 800, 300), 300, 200, 50, 50, {30, 50}, {45, 50}},
        {"equal angles: R2 first",
         Zone(2, 900, 900, 300, 900),
         300,
         200,
         50,
         16,
         {90, 16},
         {90, 50}},
        {"R1 0 under R2", Zone(2, 0, 450, 700, 900), 300, 200, 50, 50, {45, 50}, {90, 50}},
        {"area under the margin", Zone(2, 500, 450, 100, 900), 80, 60, 0, 0, {45, 0}, {90, 0}},
    };
    for (const Case& c : cases) {
        const ZoneViewerGeometry g = ComputeZoneViewer(c.zone, c.width, c.height);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(g.cx, c.width / 2);
        EXPECT_EQ(g.cy, c.height / 2);
        EXPECT_EQ(g.outerRadius, c.outer);
        EXPECT_EQ(g.innerRadius, c.inner);
        EXPECT_EQ(g.sectors[0].halfAngle, c.firstDrawn.halfAngle);
        EXPECT_EQ(g.sectors[0].radius, c.firstDrawn.radius);
        EXPECT_EQ(g.sectors[1].halfAngle, c.secondDrawn.halfAngle);
        EXPECT_EQ(g.sectors[1].radius, c.secondDrawn.radius);
    }
    EXPECT_TRUE(ComputeZoneViewer(Zone(2, 3000, 1800, 0, 0, true), 300, 200).lineOnly);
}

}  // namespace
