// Reading OpenAir: the records, the limits and points as the common sources write them, arcs as
// chords, and lines refused one by one while the rest is read.
#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <cmath>
#include <string>

#include "core/airspace/openair.h"

namespace {

// A polygon, a circle, and two pie slices whose arcs run either way round.
const char* const SAMPLE =
    "* comment line\r\n"
    "\r\n"
    "AC D\r\n"
    "AN TEST CTR\r\n"
    "AY CTR\r\n"
    "AF 123.455\r\n"
    "AG Test Tower\r\n"
    "AX 7000\r\n"
    "AL GND\r\n"
    "AH 2500 ft\r\n"
    "DP 47:00:00 N 013:00:00 E\r\n"
    "DP 47:10:00 N 013:00:00 E\r\n"
    "DP 47:10:00 N 013:20:00 E\r\n"
    "DP 47:00:00 N 013:00:00 E\r\n"
    "   \r\n"
    "AC R\r\n"
    "AN CIRCLE\r\n"
    "AL FL95\r\n"
    "AH UNL\r\n"
    "V X=46:30:00 N 012:00:00 E\r\n"
    "DC 5\r\n"
    "AC C\r\n"
    "AN WEST PIE\r\n"
    "AL 100m GND\r\n"
    "AH 1000 FT MSL\r\n"
    "V X=46:00:00 N 011:00:00 E\r\n"
    "V D=-\r\n"
    "DB 46:10:00 N 011:00:00 E, 46:00:00 N 010:45:00 E\r\n"
    "DA 10,270,180\r\n"
    "DP 46:00:00 N 011:00:00 E\r\n"
    "AC C\r\n"
    "AN EAST PIE\r\n"
    "AL GND\r\n"
    "AH FL50\r\n"
    "V X=46:00:00 N 011:00:00 E\r\n"
    "DA 10,0,90\r\n"
    "DP 46:00:00 N 011:00:00 E\r\n";

// What one inverse solution gives: the distance along the ellipsoid and the azimuth at the first
// point, in degrees clockwise from north, between -180 and 180. The name is shared with the
// library's own class, so that one is written with its namespace.
struct Geodesic {
    double metres, azimuth;
};

Geodesic Between(const AirspacePoint& a, const AirspacePoint& b) {
    Geodesic g{};
    double back;
    // Inverse also returns the azimuth at the second point; `back` only receives it and is
    // dropped.
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude,
                                             g.metres, g.azimuth, back);
    return g;
}

}  // namespace

TEST(OpenAirLimit, ReadsTheFormsTheSourcesWrite) {
    struct Case {
        const char* text;
        LimitReference reference;
        double metres;
    };
    const double ft = METRES_PER_FOOT;
    // A flight level counts hundreds of feet, so FL95 is expected as 9500 ft in metres. A height
    // of 0 above ground becomes Surface rather than AboveGround, so "0 AGL" and "GND" compare
    // alike.
    const Case cases[] = {
        {"1000ft", LimitReference::MeanSeaLevel, 1000 * ft},
        {"1000 ft", LimitReference::MeanSeaLevel, 1000 * ft},
        {"1000 FT MSL", LimitReference::MeanSeaLevel, 1000 * ft},
        {"3500MSL", LimitReference::MeanSeaLevel, 3500 * ft},  // no unit: feet
        {"2500", LimitReference::MeanSeaLevel, 2500 * ft},
        {"1500m", LimitReference::MeanSeaLevel, 1500},
        {"1500 M AMSL", LimitReference::MeanSeaLevel, 1500},
        {"100 Agl", LimitReference::AboveGround, 100 * ft},
        {"100m GND", LimitReference::AboveGround, 100},
        {"2000 ft SFC", LimitReference::AboveGround, 2000 * ft},
        {"0 AGL", LimitReference::Surface, 0},
        {"FL95", LimitReference::FlightLevel, 9500 * ft},
        {"FL 115", LimitReference::FlightLevel, 11500 * ft},
        {"fl065", LimitReference::FlightLevel, 6500 * ft},
        {"GND", LimitReference::Surface, 0},
        {"SFC", LimitReference::Surface, 0},
        {"UNL", LimitReference::Unlimited, 0},
        {"UNLIM", LimitReference::Unlimited, 0},
    };
    for (const Case& c : cases) {
        const auto limit = ParseAirspaceLimit(c.text);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(limit) << c.text;
        EXPECT_EQ(limit->reference, c.reference) << c.text;
        EXPECT_NEAR(limit->metres, c.metres, 1e-9) << c.text;
        // The text must come back exactly as written, with its case and spacing, whatever the
        // parsed value is.
        EXPECT_EQ(limit->text, c.text);
    }
    // Besides malformed text this covers well-formed values that are too high: FL1000 would be
    // 100000 ft. "100 ft MSL AGL" is refused because it names two references.
    for (const char* bad : {"", "FL", "FLX", "abc", "1000 yards", "1e5 ft", "-100", "1.2.3 ft",
                            "FL1000", "200000 ft", "inf", "100 ft MSL AGL"}) {
        EXPECT_FALSE(ParseAirspaceLimit(bad)) << bad;
    }
}

TEST(OpenAirPoint, ReadsSecondsDecimalMinutesAndHemispheres) {
    struct Case {
        const char* text;
        double latitude, longitude;
    };
    // 52:20:30 and 52:20.5 are the same latitude, 52 + 20.5/60 = 52.341667, once with seconds and
    // once with decimal minutes. South and west negate the whole sum, not just the degrees:
    // 070:30:00 W is -70.5, not -69.5.
    const Case cases[] = {
        {"52:20:30 N 013:10:00 E", 52 + 20 / 60.0 + 30 / 3600.0, 13 + 10 / 60.0},
        {"52:20:30N 013:10:00E", 52 + 20 / 60.0 + 30 / 3600.0, 13 + 10 / 60.0},
        {"52:20.5N 13:10.25E", 52 + 20.5 / 60, 13 + 10.25 / 60},
        {"45:00:00.5 S 070:30:00 W", -(45 + 0.5 / 3600), -70.5},
        {"45:00:00 s , 070:30:00 w", -45, -70.5},
    };
    for (const Case& c : cases) {
        const auto point = ParseOpenAirPoint(c.text);
        ASSERT_TRUE(point) << c.text;
        // 1e-12 degrees is about a ten-thousandth of a millimetre on the ground, so only rounding
        // in the last digits is let through.
        EXPECT_NEAR(point->latitude, c.latitude, 1e-12) << c.text;
        EXPECT_NEAR(point->longitude, c.longitude, 1e-12) << c.text;
    }
    // Minutes stop below 60, latitude at 90 and longitude at 180. Text left over after a complete
    // point refuses it too, as the trailing "x" shows.
    for (const char* bad : {"52:60:00 N 013:00:00 E", "91:00:00 N 000:00:00 E",
                            "52:00:00 X 013:00:00 E", "52:00:00 N", "52:00:00 N 013:00:00 E x",
                            "52:00:00:00 N 013:00:00 E", "N 52 E 13", "52:00:00 N 181:00:00 E"}) {
        EXPECT_FALSE(ParseOpenAirPoint(bad)) << bad;
    }
}

TEST(OpenAirReader, ReadsRecordsLimitsAndShapes) {
    const OpenAirFile file = ReadOpenAirText(SAMPLE);
    EXPECT_EQ(file.refusedCount, 0u) << (file.refused.empty() ? "" : file.refused[0].reason);
    // The checks below index airspaces 0 to 3, so a different count has to end the test here.
    ASSERT_EQ(file.airspaces.size(), 4u);

    const Airspace& ctr = file.airspaces[0];
    EXPECT_EQ(ctr.airspaceClass, "D");
    EXPECT_EQ(ctr.name, "TEST CTR");
    EXPECT_EQ(ctr.type, "CTR");
    EXPECT_EQ(ctr.frequency, "123.455");
    EXPECT_EQ(ctr.station, "Test Tower");
    EXPECT_EQ(ctr.transponderCode, "7000");
    EXPECT_EQ(ctr.line, 3u);
    EXPECT_EQ(ctr.floor.reference, LimitReference::Surface);
    EXPECT_EQ(ctr.ceiling.text, "2500 ft");
    // The first point repeated at the end closes the polygon and is dropped.
    EXPECT_EQ(ctr.boundary.size(), 3u);

    const Airspace& circle = file.airspaces[1];
    EXPECT_EQ(circle.floor.reference, LimitReference::FlightLevel);
    EXPECT_EQ(circle.ceiling.reference, LimitReference::Unlimited);
    const AirspacePoint centre{46.5, 12};
    for (const AirspacePoint& p : circle.boundary) {
        EXPECT_NEAR(Between(centre, p).metres, 5 * METRES_PER_NAUTICAL_MILE, 1e-3);
    }

    // Anticlockwise (V D=-) from north to west by DB and on to south by DA: the bearings fall;
    // the next airspace turns clockwise again (the direction is each airspace's own), and its
    // points lie on the radius.
    const AirspacePoint pieCentre{46, 11};
    for (const std::size_t index : {2u, 3u}) {
        const std::vector<AirspacePoint>& points = file.airspaces[index].boundary;
        // Also keeps the indexing of the first point below valid.
        ASSERT_GT(points.size(), 30u);
        double last = index == 2 ? 360 : 0;
        // The last point is left out because it is the centre itself, added by the closing DP, and
        // a bearing from the centre to itself means nothing.
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const Geodesic g = Between(pieCentre, points[i]);
            // Brings azimuths into 0 to 360, so that west is 270 instead of -90 and the bearings
            // can be compared in order.
            double bearing = g.azimuth < 0 ? g.azimuth + 360 : g.azimuth;
            // The western arc starts due north, which is measured as 0 but has to count as 360 for
            // the bearings to fall from there.
            if (i == 0 && index == 2) bearing = 360;
            if (index == 2) {
                // The step from DB to DA falls as well: DB ends at the centre's latitude, and the
                // geodesic to it leaves slightly north of west, at about 270.09, before DA begins
                // at 270.
                EXPECT_LE(bearing, last + 1e-9) << i;
            } else {
                EXPECT_GE(bearing, last - 1e-9) << i;
                // Checked for the eastern slice only. The ends of the western DB are given as
                // points and lie at different distances from the centre, about 18.5 km and 19.4
                // km.
                EXPECT_NEAR(g.metres, 10 * METRES_PER_NAUTICAL_MILE, 1e-3);
            }
            last = bearing;
        }
        // The last arc point must reach the end angle of DA; right order alone would also pass for
        // an arc that stops early.
        EXPECT_NEAR(last, index == 2 ? 180 : 90, 1e-6);
    }
    // DB's ends are the file's points themselves.
    EXPECT_EQ(file.airspaces[2].boundary[0].latitude, 46 + 10 / 60.0);
    // Compared exactly, since an end worked out again from radius and bearing could differ in the
    // last digits.
    EXPECT_EQ(file.airspaces[2].boundary[0].longitude, 11);
}

TEST(OpenAirReader, ChordsStayWithinTheToleranceOfTheirArc) {
    // Circles from 0.1 to 250 NM: the middle of every chord lies within the tolerance of the arc.
    for (const double nm : {0.1, 0.5, 2.0, 10.0, 60.0, 250.0}) {
        // The text ends without a line break, so the DC record is read only if the end of the text
        // also ends a line. The largest radius, 250 NM, is the highest one accepted.
        const std::string text =
            "AC R\nAN C\nAL GND\nAH UNL\nV X=50:00:00 N 010:00:00 E\nDC " + std::to_string(nm);
        const OpenAirFile file = ReadOpenAirText(text);
        ASSERT_EQ(file.airspaces.size(), 1u) << nm;
        const std::vector<AirspacePoint>& points = file.airspaces[0].boundary;
        const double radius = nm * METRES_PER_NAUTICAL_MILE;
        const AirspacePoint centre{50, 10};
        double worst = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const AirspacePoint& a = points[i];
            // The remainder joins the last point to the first, so the chord that closes the circle
            // is measured too.
            const AirspacePoint& b = points[(i + 1) % points.size()];
            // A chord is furthest from its arc at its middle. The point at half the geodesic's
            // length is taken, and the radius less its distance from the centre is the gap.
            const GeographicLib::GeodesicLine line = GeographicLib::Geodesic::WGS84().InverseLine(
                a.latitude, a.longitude, b.latitude, b.longitude);
            AirspacePoint mid;
            line.Position(line.Distance() / 2, mid.latitude, mid.longitude);
            worst = std::max(worst, radius - Between(centre, mid).metres);
        }
        EXPECT_LE(worst, OPENAIR_CHORD_TOLERANCE_M + 0.01) << nm;
        // A gap above 0 shows that chords were measured at all; with no points `worst` would stay
        // at 0 and pass the check above.
        EXPECT_GT(worst, 0) << nm;
    }
}

TEST(OpenAirReader, RefusesBadLinesByNumberAndReadsTheRest) {
    const std::string text =
        "XX what is this\n"                                                     // 1
        "AC A\nAN GOOD ONE\nAL GND\nAH FL100\n"                                 // 2-5
        "DP 47:00:00 N 013:00:00 E\n"                                           // 6
        "DP 47:10:00 N 013:00:00 E\n"                                           // 7
        "DP 47:10:00 N 013:20:00 E\n"                                           // 8
        "AC B\nAN BAD POINT\nAL GND\nAH FL100\n"                                // 9-12
        "DP 47:00:00 N 013:00:00 E\n"                                           // 13
        "DP 47:70:00 N 013:00:00 E\n"                                           // 14
        "DP 47:10:00 N 013:20:00 E\n"                                           // 15
        "AC C\nAN BAD LIMIT\nAL 1000 yards\nAH FL100\n"                         // 16-19
        "V X=47:00:00 N 013:00:00 E\nDC 1\n"                                    // 20-21
        "AC C\nAN NO CENTRE\nAL GND\nAH FL100\nDC 2\n"                          // 22-26
        "AC D\nAN TWO POINTS\nAL GND\nAH FL100\n"                               // 27-30
        "DP 47:00:00 N 013:00:00 E\nDP 47:10:00 N 013:00:00 E\n"                // 31-32
        "AC E\nAN NO CEILING\nAL GND\nV X=47:00:00 N 013:00:00 E\nDC 1\n"       // 33-37
        "AC E\nAN HUGE\nAL GND\nAH UNL\nV X=47:00:00 N 013:00:00 E\nDC 251\n"   // 38-43
        "AC G\nAN LAST\nAL GND\nAH 3000ft\nV X=47:00:00 N 013:00:00 E\nDC 1\n"  // 44-49
        "AA 2025-01-01T12:00Z/2025-01-01T13:00Z\n";                             // 50
    const OpenAirFile file = ReadOpenAirText(text);
    ASSERT_EQ(file.airspaces.size(), 2u);
    EXPECT_EQ(file.airspaces[0].name, "GOOD ONE");
    // LAST is kept although its AA line is refused: unlike a bad point or limit, that refusal does
    // not leave the airspace out.
    EXPECT_EQ(file.airspaces[1].name, "LAST");
    // Refusals stand in the order they are found, not by line number. A bad line is reported when
    // read, and its airspace only once it is complete, under its AC line: 14 comes before 9. BAD
    // POINT is also left with two usable points, yet gets only the one reason.
    const std::vector<RefusedLine> expected = {
        {1, "unknown record \"XX\""},
        {14, "unknown point \"47:70:00 N 013:00:00 E\""},
        {9, "\"BAD POINT\" is left out: a line of it was refused"},
        {18, "unknown limit \"1000 yards\""},
        {16, "\"BAD LIMIT\" is left out: a line of it was refused"},
        {26, "a circle without a centre (V X=)"},
        {22, "\"NO CENTRE\" is left out: a line of it was refused"},
        {27, "\"TWO POINTS\" has fewer than 3 points"},
        {33, "\"NO CEILING\" has no ceiling (AH)"},
        {43, "a radius of 251 NM: it must be above 0 and at most 250"},
        {38, "\"HUGE\" is left out: a line of it was refused"},
        {50, "activation times (AA) are not read: the airspace counts as always active"},
    };
    ASSERT_EQ(file.refused.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(file.refused[i].line, expected[i].line) << i;
        EXPECT_EQ(file.refused[i].reason, expected[i].reason) << i;
    }
    EXPECT_EQ(file.refusedCount, expected.size());
}

TEST(OpenAirReader, PiecesOfAnySizeReadAsTheWhole) {
    const OpenAirFile whole = ReadOpenAirText(SAMPLE);
    const std::string text = SAMPLE;
    for (const std::size_t size : {1u, 2u, 7u, 64u}) {
        // A reader keeps unfinished lines and the open airspace between pieces, so each size needs
        // a fresh one.
        OpenAirReader reader;
        for (std::size_t at = 0; at < text.size(); at += size) {
            // substr shortens the last piece to what is left. Size 1 also parts every \r from its
            // \n.
            reader.Feed(std::string_view(text).substr(at, size));
        }
        // No AC follows the last airspace, so it is Finish that has to complete it.
        const OpenAirFile pieces = reader.Finish();
        ASSERT_EQ(pieces.airspaces.size(), whole.airspaces.size()) << size;
        for (std::size_t i = 0; i < whole.airspaces.size(); ++i) {
            EXPECT_EQ(pieces.airspaces[i].name, whole.airspaces[i].name);
            EXPECT_EQ(pieces.airspaces[i].boundary.size(), whole.airspaces[i].boundary.size());
        }
    }
}

TEST(OpenAirReader, HostileFilesStayWithinTheLimits) {
    // A line past the limit is refused without being kept; the line after it is still read.
    std::string text = "AC A\nAN " + std::string(5000, 'x') + "\nAL GND\nAH UNL\n" +
                       "V X=47:00:00 N 013:00:00 E\nDC 1\n";
    OpenAirFile file = ReadOpenAirText(text);
    ASSERT_EQ(file.refused.size(), 1u);
    EXPECT_EQ(file.refused[0].line, 2u);
    EXPECT_EQ(file.refused[0].reason, "a line longer than 1024 bytes");
    // The refused line held the name, yet the airspace is kept.
    EXPECT_EQ(file.airspaces.size(), 1u);

    // One airspace of too many points is left out; the count of refusals goes on past the list.
    text = "AC A\nAN MANY\nAL GND\nAH UNL\n";
    // `<=` writes one DP line more than the limit. The points are all the same, so repeated points
    // count towards it.
    for (std::size_t i = 0; i <= OPENAIR_AIRSPACE_POINT_LIMIT; ++i) {
        text += "DP 47:00:00 N 013:00:00 E\n";
    }
    for (std::size_t i = 0; i < OPENAIR_REFUSAL_LIMIT + 10; ++i) text += "QQ\n";
    file = ReadOpenAirText(text);
    EXPECT_TRUE(file.airspaces.empty());
    ASSERT_EQ(file.refused.size(), OPENAIR_REFUSAL_LIMIT);
    EXPECT_EQ(file.refused[0].line, 4 + OPENAIR_AIRSPACE_POINT_LIMIT + 1);
    EXPECT_EQ(file.refused[0].reason, "more than 100000 points in one airspace");
    // The QQ lines give the limit plus 10; the other two are the surplus point and the airspace
    // left out at the end, which is counted though the list is already full.
    EXPECT_EQ(file.refusedCount, OPENAIR_REFUSAL_LIMIT + 10 + 2);
}
