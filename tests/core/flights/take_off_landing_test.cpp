#include "core/flights/flight_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A stretch of a generated flight: seconds at a steady speed east (negative: west) and climb,
// one fix a second, or none at all for a gap in the fixes.
struct Stretch {
    int seconds;
    double east;  // m/s
    double climb;
    bool fixes = true;
};

Stretch Rest(int seconds) {
    return {seconds, 0, 0};
}

constexpr std::int32_t START = 10 * 3600;
constexpr double LATITUDE = 46.0;

// The fixes of the stretches from START, their positions and heights a few metres off as a
// receiver's are.
IgcFlight Generate(double altitude, const std::vector<Stretch>& stretches) {
    IgcFlight flight;
    const double metresPerMilliMinute = 1.852;
    const double eastPerMilliMinute =
        metresPerMilliMinute * std::cos(LATITUDE * std::numbers::pi / 180);
    double east = 0;
    std::int32_t time = START;
    std::uint32_t noise = 12345;
    const auto jitter = [&noise](double size) {
        noise = noise * 1103515245u + 12345u;
        return (double(noise >> 16 & 0x7fff) / 0x7fff - 0.5) * 2 * size;
    };
    const auto emit = [&] {
        IgcFix fix;
        fix.time = time;
        fix.latitudeMilliMinutes =
            std::int32_t(std::lround(LATITUDE * 60000 + jitter(2) / metresPerMilliMinute));
        fix.longitudeMilliMinutes =
            std::int32_t(std::lround(8.0 * 60000 + (east + jitter(2)) / eastPerMilliMinute));
        fix.gnssAltitude = std::int32_t(std::lround(altitude + jitter(1)));
        fix.pressureAltitude = fix.gnssAltitude - 20;
        fix.valid = true;
        flight.fixes.push_back(fix);
    };
    emit();
    for (const Stretch& s : stretches) {
        for (int i = 0; i < s.seconds; ++i) {
            east += s.east;
            altitude += s.climb;
            ++time;
            if (s.fixes) emit();
        }
    }
    return flight;
}

std::vector<Stretch> Concat(std::vector<Stretch> a, const std::vector<Stretch>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Twenty beats along a ridge, a minute and a half each way at walking pace over the ground,
// climbing one way and sinking the other.
std::vector<Stretch> RidgeBeats() {
    std::vector<Stretch> beats;
    for (int i = 0; i < 20; ++i) {
        beats.push_back({90, 1.5, 1});
        beats.push_back({90, -1.5, -1});
    }
    return beats;
}

}  // namespace

// Times in seconds after START. A take-off is found within the few seconds over which a fix's
// movement is measured, a landing within a few seconds of the glider stopping.
TEST(FlightFigures, TakeOffAndLandingOfGeneratedShapes) {
    struct Case {
        const char* name;
        double altitude;
        std::vector<Stretch> stretches;
        std::int32_t takeOff, landing;
    };
    const std::vector<Stretch> aerotow = {Rest(300), {20, 15, 0}, {600, 35, 2.5}, {2500, 25, -0.6}};
    const std::vector<Case> cases = {
        {"aerotow", 500, Concat(aerotow, {Rest(600)}), 300, 3420},
        {"winch", 500, {Rest(600), {3, 12, 0}, {40, 25, 10}, {333, 25, -1.2}, Rest(300)}, 600, 976},
        {"self-launch",
         500,
         {Rest(200), {25, 15, 0}, {600, 28, 2}, {2000, 25, -0.6}, Rest(300)},
         200,
         2825},
        // Into a wind: slow over the ground, sinking.
        {"foot launch", 1500, {Rest(120), {6, 3, 0}, {1000, 7, -1.2}, Rest(300)}, 120, 1126},
        {"ridge soaring", 700,
         Concat(Concat({Rest(120), {6, 3, 0}, {60, 4, 2}}, RidgeBeats()),
                {{300, 10, -1}, Rest(300)}),
         120, 4086},
        // 15 km without a fix at 1,100 m, then on slower than 30 km/h.
        {"GPS gap in flight",
         1200,
         {Rest(120), {6, 3, 0}, {1200, 9, 0}, {2220, 6.8, -0.05, false}, {900, 6, -0.8}, Rest(300)},
         120,
         4446},
        {"walk before take-off",
         1500,
         {Rest(60), {600, 1.4, 0.15}, {6, 3, 0}, {1000, 7, -1.2}, Rest(300)},
         660,
         1666},
        {"retrieve drive after landing", 500, Concat(aerotow, {Rest(600), {1800, 20, 0.1}}), 300,
         3420},
        {"ends in the air",
         500,
         {Rest(300), {20, 15, 0}, {600, 35, 2.5}, {1000, 30, -0.5}},
         300,
         1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlightFigures figures = ComputeFigures(Generate(c.altitude, c.stretches));
        ASSERT_TRUE(figures.takeOff && figures.landing);
        EXPECT_NEAR(*figures.takeOff - START, c.takeOff, 5);
        EXPECT_NEAR(*figures.landing - START, c.landing, 5);
    }
}

TEST(FlightFigures, AFileThatNeverFliesHasNoTakeOff) {
    const FlightFigures figures = ComputeFigures(Generate(500, {Rest(600), {600, 1.4, 0}}));
    EXPECT_FALSE(figures.takeOff || figures.landing);
}
