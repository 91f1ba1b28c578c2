/*
 * Checks the conversion of observation zones between task file shapes and the recorder's zone
 * record, in both directions. Each direction has a table of cases, with the resulting zone and the
 * text that tells the user what was changed or lost. Export cases without a loss are also
 * converted back and must give the same record.
 */
#include "core/editing/tsk_zones.h"

#include <gtest/gtest.h>

#include "core/editing/zone_maker.h"

namespace {

// One file zone and the recorder fields it should turn into.
struct ImportCase {
    TskZone tsk;
    // Radii are in metres and angles in tenths of a degree. A1 and A2 are half angles, measured to
    // either side of the axis, so 1800 is a full circle; A12 is the direction of the axis of a
    // fixed zone.
    std::uint32_t style, r1, a1, r2, a2, a12;
    bool line;
    // Empty when nothing is to be reported.
    const char* change;
};

TEST(TskZonesTest, FileZonesBecomeTheNearestRecorderZone) {
    // A line of length 1000 gets half of it, 500, as its radius. Radials 330 to 30 span 60 degrees
    // through north, so the half angle is 300 and the axis 0; radials 0 to 90 give 450 and an axis
    // of 450, and their inner radius is dropped with a report. A keyhole's inner circle becomes
    // the second sector with A2 at 1800. The cylinder of 150 km is cut to 99 km, and the unknown
    // Annulus becomes the 500 m cylinder whatever its own radius.
    const ImportCase cases[] = {
        {{"Line", {{"length", 1000}}}, ZONE_SYMMETRICAL, 500, 0, 0, 0, 0, true, ""},
        {{"Cylinder", {{"radius", 500}}}, ZONE_SYMMETRICAL, 500, 1800, 0, 0, 0, false, ""},
        {{"MatCylinder", {}},
         ZONE_SYMMETRICAL,
         1609,
         1800,
         0,
         0,
         0,
         false,
         "MatCylinder became Cylinder 1.609 km"},
        {{"Sector", {{"radius", 5000}, {"start_radial", 330}, {"end_radial", 30}}},
         ZONE_FIXED,
         5000,
         300,
         0,
         0,
         0,
         false,
         ""},
        {{"Sector",
          {{"radius", 5000}, {"start_radial", 0}, {"end_radial", 90}, {"inner_radius", 1000}}},
         ZONE_FIXED,
         5000,
         450,
         0,
         0,
         450,
         false,
         "Sector became Sector 5 km / 45° fixed at 45°"},
        {{"SymmetricQuadrant", {{"radius", 3000}, {"angle", 90}}},
         ZONE_SYMMETRICAL,
         3000,
         450,
         0,
         0,
         0,
         false,
         ""},
        {{"FAISector", {}},
         ZONE_SYMMETRICAL,
         10000,
         450,
         0,
         0,
         0,
         false,
         "FAISector became Sector 10 km / 45°"},
        {{"Keyhole", {}}, ZONE_SYMMETRICAL, 10000, 450, 500, 1800, 0, false, ""},
        {{"CustomKeyhole", {{"radius", 8000}, {"angle", 60}, {"inner_radius", 1000}}},
         ZONE_SYMMETRICAL,
         8000,
         300,
         1000,
         1800,
         0,
         false,
         ""},
        {{"BGAFixedCourse", {}}, ZONE_SYMMETRICAL, 20000, 450, 500, 1800, 0, false, ""},
        {{"BGAEnhancedOption", {}}, ZONE_SYMMETRICAL, 10000, 900, 500, 1800, 0, false, ""},
        {{"BGAStartSector", {}}, ZONE_SYMMETRICAL, 5000, 900, 0, 0, 0, false, ""},
        // Beyond what the zone editor keeps, and shapes it does not know.
        {{"Cylinder", {{"radius", 150000}}},
         ZONE_SYMMETRICAL,
         99000,
         1800,
         0,
         0,
         0,
         false,
         "Cylinder became Cylinder 99 km"},
        {{"Annulus", {{"radius", 3000}}},
         ZONE_SYMMETRICAL,
         500,
         1800,
         0,
         0,
         0,
         false,
         "Annulus became Cylinder 500 m"},
    };
    for (const ImportCase& c : cases) {
        const RecorderZone mapped = ZoneFromTsk(c.tsk);
        const sObsZone& z = mapped.zone;
        EXPECT_EQ(z.Style(), c.style) << c.tsk.type;
        EXPECT_EQ(z.R1(), c.r1) << c.tsk.type;
        EXPECT_EQ(z.A1(), c.a1) << c.tsk.type;
        EXPECT_EQ(z.R2(), c.r2) << c.tsk.type;
        EXPECT_EQ(z.A2(), c.a2) << c.tsk.type;
        EXPECT_EQ(z.A12(), c.a12) << c.tsk.type;
        EXPECT_EQ(z.LineOnly(), c.line) << c.tsk.type;
        EXPECT_EQ(mapped.change, c.change) << c.tsk.type;
    }
    // A point without a zone gets the same 500 m cylinder as an unknown shape, but its own
    // wording.
    EXPECT_EQ(ZoneFromTsk(std::nullopt).change, "no zone became Cylinder 500 m");
}

// One recorder zone, the file zone expected from it and the report of what the file cannot hold.
struct ExportCase {
    sObsZone zone;
    TskZone tsk;
    const char* change;
};

TEST(TskZonesTest, RecorderZonesBecomeFileZonesAndSayWhatIsLost) {
    sObsZone high = Zone(ZONE_SYMMETRICAL, 500, 1800);
    // An altitude limit has no place in the file zone, so the cylinder is written without it and
    // the report names the limit.
    high.SetMaxAlt(1200);
    // The sixth argument of Zone is the line flag and A12 comes after it, so the fixed sector is
    // no line and points to 0 degrees: 0 minus 30 gives the start radial 330, 0 plus 30 the end
    // radial 30. A second sector is written only as a full inner circle; with a half angle of 900
    // it is lost. The sector towards the next point keeps its size and loses its direction.
    const ExportCase cases[] = {
        {Zone(ZONE_SYMMETRICAL, 500, 0, 0, 0, true), {"Line", {{"length", 1000}}}, ""},
        {Zone(ZONE_SYMMETRICAL, 500, 1800), {"Cylinder", {{"radius", 500}}}, ""},
        {Zone(ZONE_SYMMETRICAL, 10000, 450, 500, 1800), {"Keyhole", {}}, ""},
        {Zone(ZONE_SYMMETRICAL, 8000, 300, 1000, 1800),
         {"CustomKeyhole", {{"radius", 8000}, {"angle", 60}, {"inner_radius", 1000}}},
         ""},
        {Zone(ZONE_FIXED, 5000, 300, 0, 0, 0),
         {"Sector", {{"radius", 5000}, {"start_radial", 330}, {"end_radial", 30}}},
         ""},
        {Zone(ZONE_SYMMETRICAL, 3000, 450),
         {"SymmetricQuadrant", {{"radius", 3000}, {"angle", 90}}},
         ""},
        {Zone(ZONE_TO_NEXT, 3000, 450),
         {"SymmetricQuadrant", {{"radius", 3000}, {"angle", 90}}},
         "Sector 3 km / 45° lost its direction \"To next point\""},
        {Zone(ZONE_SYMMETRICAL, 10000, 450, 2000, 900),
         {"SymmetricQuadrant", {{"radius", 10000}, {"angle", 90}}},
         "Sector 10 km / 45° + Sector 2 km / 90° lost its second sector Sector 2 km / 90°"},
        {high, {"Cylinder", {{"radius", 500}}}, "Cylinder 500 m lost its maximum altitude 1200 m"},
    };
    for (const ExportCase& c : cases) {
        const FileZone mapped = TskZoneFrom(c.zone);
        // An assertion, since the lines below read the optional's content.
        ASSERT_TRUE(mapped.zone.has_value()) << c.tsk.type;
        EXPECT_EQ(mapped.zone->type, c.tsk.type);
        // The whole set of values is compared, so an extra value fails as well as a missing one.
        EXPECT_EQ(mapped.zone->values, c.tsk.values) << c.tsk.type;
        EXPECT_EQ(mapped.change, c.change) << c.tsk.type;
        // What the file holds comes back as the same zone, its losses aside.
        if (*c.change == '\0') {
            // Comparing the stored words covers everything packed into them, without going field
            // by field.
            const sObsZone back = ZoneFromTsk(mapped.zone).zone;
            EXPECT_EQ(back.wordA, c.zone.wordA) << c.tsk.type;
            EXPECT_EQ(back.wordB, c.zone.wordB) << c.tsk.type;
            EXPECT_EQ(back.wordC, c.zone.wordC) << c.tsk.type;
        }
    }
    // A record that is all zero means no zone, so none is written, rather than one of zero size.
    EXPECT_FALSE(TskZoneFrom(sObsZone{}).zone.has_value());
}

}  // namespace
