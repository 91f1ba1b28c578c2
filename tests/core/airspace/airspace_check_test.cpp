// Checking flights against airspaces: inside and outside near curved boundaries, the vertical
// limits each compared with its own altitude, entries with their deepest point, near misses, and
// the index giving what a check of every airspace alone gives.
#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <random>
#include <string>

#include "core/airspace/airspace_check.h"

namespace {

const GeographicLib::Geodesic& Earth() {
    return GeographicLib::Geodesic::WGS84();
}

IgcFix FixAt(double lat, double lon, int gnss, int pressure, std::int32_t time) {
    IgcFix fix;
    fix.time = time;
    fix.latitudeMilliMinutes = std::int32_t(std::lround(lat * IGC_MILLI_MINUTES_PER_DEGREE));
    fix.longitudeMilliMinutes = std::int32_t(std::lround(lon * IGC_MILLI_MINUTES_PER_DEGREE));
    fix.gnssAltitude = gnss;
    fix.pressureAltitude = pressure;
    fix.valid = true;
    return fix;
}

// The fix `metres` from `centre` on `bearing`.
IgcFix FixFrom(const AirspacePoint& centre, double bearing, double metres, int altitude = 1000,
               std::int32_t time = 0) {
    double lat, lon;
    Earth().Direct(centre.latitude, centre.longitude, bearing, metres, lat, lon);
    return FixAt(lat, lon, altitude, altitude, time);
}

std::vector<Airspace> Read(const std::string& text) {
    OpenAirFile file = ReadOpenAirText(text);
    EXPECT_EQ(file.refusedCount, 0u) << (file.refused.empty() ? "" : file.refused[0].reason);
    return std::move(file.airspaces);
}

// A square of 0.2 degrees from 47 N 13 E to 47.2 N 13.2 E between two limits.
std::string Square(const std::string& floor, const std::string& ceiling,
                   const std::string& name = "SQUARE") {
    return "AC D\nAN " + name + "\nAL " + floor + "\nAH " + ceiling +
           "\nDP 47:00:00 N 013:00:00 E\nDP 47:12:00 N 013:00:00 E\n"
           "DP 47:12:00 N 013:12:00 E\nDP 47:00:00 N 013:12:00 E\n";
}

// West to east across the square's middle at one fix a second, 50 m apart.
IgcFlight Crossing(int gnss, int pressure, double latitude = 47.1) {
    IgcFlight flight;
    for (int i = 0; i < 400; ++i) {
        const double lon = 12.95 + i * 0.3 / 400;
        flight.fixes.push_back(FixAt(latitude, lon, gnss, pressure, 36000 + i));
    }
    return flight;
}

}  // namespace

TEST(AirspaceCheck, FixesTenMetresInsideCurvedBoundariesAreInside) {
    // Generated circles and arcs both ways round, 0.3 to 120 NM: a fix 10 m inside the true curve
    // midway between two of its points is inside, one 10 m outside is not.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> radius(0.3, 120), angle(0, 360);
    std::string text;
    std::vector<std::pair<AirspacePoint, double>> circles;
    for (int i = 0; i < 30; ++i) {
        const AirspacePoint centre{40.0 + i, -5.0 + 2 * i};
        const double nm = radius(random);
        const double start = angle(random);
        char line[200];
        std::snprintf(line, sizeof line,
                      "AC R\nAN C%d\nAL GND\nAH UNL\nV X=%02d:00:00 N %03d:00:00 %c\n%s", i,
                      int(centre.latitude), std::abs(int(centre.longitude)),
                      centre.longitude < 0 ? 'W' : 'E',
                      i % 3 == 0   ? ""
                      : i % 3 == 1 ? "V D=-\n"
                                   : "V D=+\n");
        text += line;
        if (i % 2 == 0) {
            text += "DC " + std::to_string(nm) + "\n";
        } else {
            // Two arcs that together go all the way round.
            const double middle = std::fmod(start + 180, 360);
            text += "DA " + std::to_string(nm) + "," + std::to_string(start) + "," +
                    std::to_string(middle) + "\nDA " + std::to_string(nm) + "," +
                    std::to_string(middle) + "," + std::to_string(start) + "\n";
        }
        circles.push_back({centre, nm * METRES_PER_NAUTICAL_MILE});
    }
    const std::vector<Airspace> airspaces = Read(text);
    ASSERT_EQ(airspaces.size(), circles.size());
    for (std::size_t c = 0; c < circles.size(); ++c) {
        const auto& [centre, metres] = circles[c];
        const std::vector<AirspacePoint>& points = airspaces[c].boundary;
        AirspaceChecker checker({airspaces[c]}, AirspaceMargin{0, 0});
        IgcFlight inside, outside;
        for (std::size_t i = 0; i < points.size();
             i += std::max<std::size_t>(1, points.size() / 40)) {
            double s, a1, a2, b1, b2;
            const AirspacePoint& p = points[i];
            const AirspacePoint& q = points[(i + 1) % points.size()];
            Earth().Inverse(centre.latitude, centre.longitude, p.latitude, p.longitude, s, a1, b1);
            Earth().Inverse(centre.latitude, centre.longitude, q.latitude, q.longitude, s, a2, b2);
            double gap = std::remainder(a2 - a1, 360.0);
            const double bearing = a1 + gap / 2;
            inside.fixes.push_back(FixFrom(centre, bearing, metres - 10, 1000, int(i)));
            outside.fixes.push_back(FixFrom(centre, bearing, metres + 10, 1000, int(i)));
        }
        const AirspaceReport in = checker.Check(inside);
        ASSERT_EQ(in.infringements.size(), 1u) << c;
        EXPECT_EQ(in.infringements[0].entryFix, 0u) << c;
        EXPECT_EQ(in.infringements[0].exitFix, inside.fixes.size() - 1) << c;
        EXPECT_TRUE(checker.Check(outside).infringements.empty()) << c;
    }
}

TEST(AirspaceCheck, EachLimitIsComparedWithItsOwnAltitude) {
    // GNSS and pressure altitude differ by 200 m so that a limit checked against the wrong one
    // gives the wrong answer.
    struct Case {
        const char* floor;
        const char* ceiling;
        int gnss, pressure;
        bool inside;
        bool heightChecked;
    };
    const Case cases[] = {
        {"GND", "2000m MSL", 1900, 2100, true, true},  // MSL against GNSS
        {"GND", "2000m MSL", 2100, 1900, false, true},
        {"FL65", "FL95", 1900, 2100, true, true},  // FL65 = 1981 m pressure altitude
        {"FL65", "FL95", 2100, 1900, false, true},
        {"1500m", "UNL", 1600, 1400, true, true},
        {"1500m", "UNLIM", 1400, 1600, false, true},
        {"SFC", "FL50", 1400, 1500, true, true},
        {"1000ft AGL", "FL100", 1000, 1000, true, false},  // needs the terrain
        {"1000ft AGL", "FL100", 3100, 3100, false, true},  // above the ceiling all the same
        {"GND", "3000 ft AGL", 500, 500, true, false},
    };
    for (const Case& c : cases) {
        AirspaceChecker checker(Read(Square(c.floor, c.ceiling)), AirspaceMargin{0, 0});
        const AirspaceReport report = checker.Check(Crossing(c.gnss, c.pressure));
        const std::string label = std::string(c.floor) + " " + c.ceiling;
        ASSERT_EQ(report.infringements.size(), c.inside ? 1u : 0u) << label;
        if (c.inside) {
            EXPECT_EQ(report.infringements[0].heightChecked, c.heightChecked) << label;
        }
        EXPECT_FALSE(report.pressureFromGnss);
    }
    // A recorder without a pressure sensor writes 0: flight levels are then checked with GNSS.
    AirspaceChecker checker(Read(Square("FL65", "FL95")), AirspaceMargin{0, 0});
    const AirspaceReport report = checker.Check(Crossing(2100, 0));
    EXPECT_TRUE(report.pressureFromGnss);
    EXPECT_EQ(report.infringements.size(), 1u);
}

TEST(AirspaceCheck, AnEntryHasItsTimesAndDeepestPoint) {
    AirspaceChecker checker(Read(Square("1000m", "2000m")), AirspaceMargin{0, 0});
    IgcFlight flight = Crossing(1300, 1300);
    // A fix marked not valid is passed over without ending the entry.
    flight.fixes[200].valid = false;
    flight.fixes[200].latitudeMilliMinutes = 0;
    const AirspaceReport report = checker.Check(flight);
    ASSERT_EQ(report.infringements.size(), 1u);
    const Infringement& entry = report.infringements[0];
    // 13.0 E is between fixes 66 (12.9995) and 67 (13.00025); 13.2 E at fix 333 (13.19975).
    EXPECT_EQ(entry.entryFix, 67u);
    EXPECT_EQ(entry.exitFix, 333u);
    EXPECT_TRUE(entry.heightChecked);
    // Deepest: where the way out is furthest, the middle of the square, ~7.6 km from its sides;
    // 300 m above the floor and 700 m below the ceiling count as well: the floor is nearest.
    EXPECT_NEAR(*entry.deepest.aboveFloorMetres, 300, 1e-9);
    EXPECT_NEAR(*entry.deepest.belowCeilingMetres, 700, 1e-9);
    EXPECT_GE(entry.deepest.insideMetres, 300);

    // Without the vertical limits mattering (GND to UNL), the deepest is horizontally deepest:
    // next to the middle of the crossing (its fix is passed over), half the square's 15.2 km
    // width less one fix's 57 m.
    AirspaceChecker open(Read(Square("GND", "UNL")), AirspaceMargin{0, 0});
    const Infringement deep = open.Check(flight).infringements.at(0);
    EXPECT_FALSE(deep.deepest.aboveFloorMetres);
    EXPECT_FALSE(deep.deepest.belowCeilingMetres);
    double width, a1, a2;
    Earth().Inverse(47.1, 13.0, 47.1, 13.2, width, a1, a2);
    EXPECT_NEAR(deep.deepest.insideMetres, width * (0.5 - 0.00375), width * 0.002);
    EXPECT_NEAR(double(deep.deepest.fix), 200, 1);
}

TEST(AirspaceCheck, NearMissesWithinTheMarginAndNotWhenEntered) {
    // The crossing passes 50 m north of the square's north corners; 20 m under its floor; or
    // goes in: an entry is reported, not a near miss.
    AirspaceChecker checker(Read(Square("1000m", "2000m")), AirspaceMargin{100, 30});
    const IgcFlight north = Crossing(1500, 1500, 47.2 + 50 / 111200.0);
    AirspaceReport report = checker.Check(north);
    EXPECT_TRUE(report.infringements.empty());
    ASSERT_EQ(report.nearMisses.size(), 1u);
    // The north side is a great circle: at 13.1 E it lies north of 47.2 N, at
    // atan(tan 47.2 / cos 0.1) (4.8 m).
    const double side = std::atan(std::tan(47.2 * M_PI / 180) / std::cos(0.1 * M_PI / 180));
    double expected, a1, a2;
    Earth().Inverse(side * 180 / M_PI, 13.1, north.fixes[0].Latitude(), 13.1, expected, a1, a2);
    EXPECT_NEAR(report.nearMisses[0].horizontalMetres, expected, 0.5);
    EXPECT_NEAR(double(report.nearMisses[0].fix), 200, 2);
    EXPECT_EQ(report.nearMisses[0].verticalMetres, 0);

    report = checker.Check(Crossing(1500, 1500, 47.2 + 150 / 111200.0));
    EXPECT_TRUE(report.nearMisses.empty());

    report = checker.Check(Crossing(980, 980));
    ASSERT_EQ(report.nearMisses.size(), 1u);
    EXPECT_EQ(report.nearMisses[0].horizontalMetres, 0);
    EXPECT_EQ(report.nearMisses[0].verticalMetres, 20);
    EXPECT_TRUE(checker.Check(Crossing(960, 960)).nearMisses.empty());

    report = checker.Check(Crossing(1500, 1500));
    EXPECT_EQ(report.infringements.size(), 1u);
    EXPECT_TRUE(report.nearMisses.empty());
}

TEST(AirspaceCheck, TwoEntriesOfOneAirspaceAreTwoInfringements) {
    AirspaceChecker checker(Read(Square("1000m", "2000m")), AirspaceMargin{0, 0});
    IgcFlight flight = Crossing(1500, 1500);
    for (std::size_t i = 150; i < 250; ++i) flight.fixes[i].gnssAltitude = 2500;
    const AirspaceReport report = checker.Check(flight);
    ASSERT_EQ(report.infringements.size(), 2u);
    EXPECT_EQ(report.infringements[0].exitFix, 149u);
    EXPECT_EQ(report.infringements[1].entryFix, 250u);
}

TEST(AirspaceCheck, TheIndexFindsWhatEachAirspaceAloneFinds) {
    // Many small airspaces over a region and a wandering flight: the check of them all gives the
    // entries and near misses that checking each one by itself gives.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> lat(45, 47), lon(6, 9), nm(0.5, 8), level(0, 3000);
    std::string text;
    for (int i = 0; i < 300; ++i) {
        const double la = lat(random), lo = lon(random);
        const int low = int(level(random));
        char line[200];
        std::snprintf(line, sizeof line,
                      "AC C\nAN A%d\nAL %dm\nAH %dm\nV X=%02d:%06.3f N %03d:%06.3f E\nDC %.2f\n", i,
                      low, low + 1500, int(la), (la - int(la)) * 60, int(lo), (lo - int(lo)) * 60,
                      nm(random));
        text += line;
    }
    const std::vector<Airspace> airspaces = Read(text);
    ASSERT_EQ(airspaces.size(), 300u);
    IgcFlight flight;
    double la = 46, lo = 7.5, heading = 0;
    std::normal_distribution<double> turn(0, 0.2);
    for (int t = 0; t < 20000; ++t) {
        heading += turn(random);
        la = std::clamp(la + 0.0002 * std::cos(heading), 44.9, 47.1);
        lo = std::clamp(lo + 0.0003 * std::sin(heading), 5.9, 9.1);
        const int altitude = 1500 + int(1400 * std::sin(t / 900.0));
        flight.fixes.push_back(FixAt(la, lo, altitude, altitude, t));
    }
    const AirspaceMargin margin{150, 40};
    const AirspaceReport all = AirspaceChecker(airspaces, margin).Check(flight);
    std::size_t infringements = 0, nearMisses = 0;
    for (std::size_t a = 0; a < airspaces.size(); ++a) {
        const AirspaceReport alone = AirspaceChecker({airspaces[a]}, margin).Check(flight);
        for (const Infringement& entry : alone.infringements) {
            const bool found = std::any_of(
                all.infringements.begin(), all.infringements.end(), [&](const Infringement& x) {
                    return x.airspace == a && x.entryFix == entry.entryFix &&
                           x.exitFix == entry.exitFix;
                });
            EXPECT_TRUE(found) << a << " " << entry.entryFix;
        }
        infringements += alone.infringements.size();
        nearMisses += alone.nearMisses.size();
    }
    EXPECT_EQ(all.infringements.size(), infringements);
    EXPECT_EQ(all.nearMisses.size(), nearMisses);
    EXPECT_GT(infringements, 5u);
    EXPECT_GT(nearMisses, 2u);
}
