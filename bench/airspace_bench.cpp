// Airspace checks: 5,000 airspaces (circles and polygons with arcs, 2 to 30 km across, over a
// region of 1,000 km) read from OpenAir text, and a 40,000-fix flight wandering through them
// checked with a 100 m / 30 m margin. Goal: the check within 0.2 s; the reading is shown too.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "core/airspace/airspace_check.h"

namespace {

// Builds its input from fixed random seeds, so repeated runs measure the same airspaces and
// flight. Angle and Point format the coordinates of the OpenAir text, which both benchmarks parse:
// inside the timed loop when reading is measured, before it when the check is. GeneratedFlight
// supplies the fixes for that check.
constexpr int AIRSPACES = 5000;
constexpr int FIXES = 40000;

// Splits the magnitude into whole degrees and minutes and leaves the sign to the letter: latitude
// 48.5 becomes 48:30.000 N, longitude 9 becomes 009:00.000 E.
std::string Angle(double degrees, char positive, char negative, int degreeDigits) {
    const double a = std::abs(degrees);
    const int d = int(a);
    const double minutes = (a - d) * 60;
    char text[40];
    std::snprintf(text, sizeof text, "%0*d:%06.3f %c", degreeDigits, d, minutes,
                  degrees < 0 ? negative : positive);
    return text;
}

std::string Point(double lat, double lon) {
    return Angle(lat, 'N', 'S', 2) + " " + Angle(lon, 'E', 'W', 3);
}

const std::string& GeneratedAirspaces() {
    // Built on the first call and kept, so later calls return the same text without generating it
    // again.
    static const std::string text = [] {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> lat(44, 53), lon(2, 16), size(1, 15), level(0, 4000);
        std::string out;
        for (int i = 0; i < AIRSPACES; ++i) {
            const double la = lat(random), lo = lon(random), km = size(random);
            const int floor = int(level(random));
            // The ceiling is derived from the drawn floor even when the lower limit is GND, so it
            // stays above it: 2500 gives FL65 or 5500 ft.
            out += "AC " + std::string(1, "ABCDEG"[i % 6]) + "\nAN AIRSPACE " + std::to_string(i) +
                   "\nAL " + (i % 4 == 0 ? std::string("GND") : std::to_string(floor) + "ft") +
                   "\nAH " +
                   (i % 3 == 0 ? "FL" + std::to_string(floor / 100 + 40)
                               : std::to_string(floor + 3000) + " ft MSL") +
                   "\nV X=" + Point(la, lo) + "\n";
            if (i % 2 == 0) {
                out += "DC " + std::to_string(km / 1.852) + "\n";
            } else {
                // A square with one side bent out into an arc around the centre.
                const double dLat = km / 111.2, dLon = km / (111.2 * std::cos(la * M_PI / 180));
                // Corners run clockwise from the south-west, matching the arc from 45 to 135
                // degrees. With km = 10 the corners lie 14.1 km out and the arc 15 km, so it
                // begins just beyond the north-east corner.
                out += "DP " + Point(la - dLat, lo - dLon) + "\nDP " + Point(la + dLat, lo - dLon) +
                       "\nDP " + Point(la + dLat, lo + dLon) + "\nDA " +
                       std::to_string(km * 1.5 / 1.852) + ",45,135\nDP " +
                       Point(la - dLat, lo + dLon) + "\n";
            }
        }
        return out;
    }();
    return text;
}

IgcFlight GeneratedFlight() {
    std::mt19937 random(9);
    std::normal_distribution<double> turn(0, 0.05);
    IgcFlight flight;
    double la = 48.5, lo = 9, heading = 0.5;
    for (int t = 0; t < FIXES; ++t) {
        heading += turn(random);
        // Each step is 25 m along the heading; the longitude step is divided by cos(latitude)
        // because meridians converge towards the poles.
        la += 25 / 111200.0 * std::cos(heading);
        lo += 25 / (111200.0 * std::cos(la * M_PI / 180)) * std::sin(heading);
        if (la < 44 || la > 53 || lo < 2 || lo > 16) heading += M_PI;
        IgcFix fix;
        fix.time = 36000 + t;
        fix.latitudeMilliMinutes = std::int32_t(std::lround(la * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.longitudeMilliMinutes = std::int32_t(std::lround(lo * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.gnssAltitude = fix.pressureAltitude = 1000 + int(800 * std::sin(t / 1500.0));
        fix.valid = true;
        flight.fixes.push_back(fix);
    }
    return flight;
}

void BM_ReadAirspaces(benchmark::State& state) {
    for (auto _ : state) {
        const OpenAirFile file = ReadOpenAirText(GeneratedAirspaces());
        if (file.airspaces.size() != AIRSPACES) state.SkipWithError("airspaces refused");
        // Reset in each pass, so the counter holds the points of one reading, not a sum over
        // iterations.
        state.counters["points"] = 0;
        for (const Airspace& a : file.airspaces) state.counters["points"] += a.boundary.size();
    }
}
BENCHMARK(BM_ReadAirspaces)->Unit(benchmark::kMillisecond);

void BM_CheckFlight(benchmark::State& state) {
    // Parsing and building the checker stay outside the timed loop.
    const AirspaceChecker checker(ReadOpenAirText(GeneratedAirspaces()).airspaces,
                                  AirspaceMargin{100, 30});
    const IgcFlight flight = GeneratedFlight();
    for (auto _ : state) {
        const AirspaceReport report = checker.Check(flight);
        state.counters["infringements"] = double(report.infringements.size());
        state.counters["near_misses"] = double(report.nearMisses.size());
    }
}
BENCHMARK(BM_CheckFlight)->Unit(benchmark::kMillisecond);

}  // namespace
