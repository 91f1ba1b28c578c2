// Observation zones measured around their point, in metres east and north of it: radii and
// half-angles are met exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/analysis/task_zones.h"

TEST(TaskZones, RadiiAndAnglesAreMetAroundThePoint) {
    struct Case {
        const char* rule;
        ZoneShape shape;
        double metres;   // from the point
        double offAxis;  // degrees off the axis, which points east
        bool inside;
    };
    const std::vector<Case> cases = {
        {"keyhole sector, 9.99 km on the axis", ZoneShape::Keyhole(), 9990, 0, true},
        {"keyhole sector ends at 10 km", ZoneShape::Keyhole(), 10010, 0, false},
        {"keyhole cylinder, 499 m against the axis", ZoneShape::Keyhole(), 499, 180, true},
        {"keyhole cylinder ends at 500 m", ZoneShape::Keyhole(), 501, 180, false},
        {"FAI sector, 44.9° off the axis", ZoneShape::FaiSector(20000), 5000, -44.9, true},
        {"FAI sector ends at 45°", ZoneShape::FaiSector(20000), 5000, 45.1, false},
        {"cylinder, 2999 m anywhere", ZoneShape::Cylinder(3000), 2999, 123, true},
        {"a line holds no area", ZoneShape::Line(1000), 10, 0, false},
    };
    for (const Case& c : cases) {
        const PlacedZone zone(EarthModel::Wgs84, 46.0, 7.0, c.shape, 90);
        const double bearing = (90 + c.offAxis) * std::numbers::pi / 180;
        const PlacedZone::Plane p{c.metres * std::sin(bearing), c.metres * std::cos(bearing)};
        EXPECT_EQ(zone.Inside(p), c.inside) << c.rule;
    }
}

// A way between two fixes enters where it first meets the zone, and crosses a line only in the
// line's direction and within its length.
TEST(TaskZones, EntryAndCrossingFractions) {
    const PlacedZone cylinder(EarthModel::Wgs84, 46.0, 7.0, ZoneShape::Cylinder(500), 90);
    // From 1000 m west to 1000 m east, 300 m north: enters at x = -400.
    const auto entry = cylinder.Entry({-1000, 300}, {1000, 300});
    ASSERT_TRUE(entry);
    EXPECT_NEAR(*entry, 0.3, 1e-12);
    EXPECT_FALSE(cylinder.Entry({-1000, 600}, {1000, 600}));
    const auto exit = cylinder.Exit({0, 0}, {1000, 0});
    ASSERT_TRUE(exit);
    EXPECT_NEAR(*exit, 0.5, 1e-12);

    const PlacedZone line(EarthModel::Wgs84, 46.0, 7.0, ZoneShape::Line(1000), 90);
    const auto crossing = line.LineCrossing({-100, 0}, {300, 0});
    ASSERT_TRUE(crossing);
    EXPECT_NEAR(*crossing, 0.25, 1e-12);
    EXPECT_FALSE(line.LineCrossing({300, 0}, {-100, 0}));      // against the line's direction
    EXPECT_FALSE(line.LineCrossing({-100, 501}, {300, 501}));  // beyond its end
}
