// Circling and cruise found in flights made in the test: straight glides, thermals, a
// figure-eight, and a glide with position noise and a slow course change that is no circling.

#include "core/analysis/flight_phases.h"

#include <gtest/gtest.h>

#include <random>

#include "flight_maker.h"

namespace {

// One piece of a made flight: `seconds` at `speed` m/s turning `turnRate` degrees a second
// (right positive), the height changing `climb` m/s.
struct Piece {
    std::int32_t seconds;
    double speed;
    double turnRate;
    double climb;
};

constexpr Piece Glide(std::int32_t seconds, double sink) {
    return {seconds, 30, 0, -sink};
}
constexpr Piece Circle(std::int32_t seconds, double turnRate, double climb) {
    return {seconds, 22, turnRate, climb};
}

// Fixes every 2 s from 12:00:00, heading north from 46°N 7°E at 1500 m; each fix off its place
// by up to `noise` metres east and north.
IgcFlight MakeFlight(const std::vector<Piece>& pieces, double noise = 0) {
    constexpr std::int32_t STEP = 2;
    constexpr RoutePlace ORIGIN{46, 7};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> wobble(-noise, noise);
    IgcFlight flight;
    double east = 0, north = 0, heading = 0, height = 1500;
    std::int32_t time = 12 * 3600;
    const auto addFix = [&] {
        const RoutePlace at = Offset(ORIGIN, east + wobble(random), north + wobble(random));
        IgcFix fix;
        fix.time = time;
        fix.latitudeMilliMinutes =
            std::int32_t(std::lround(at.latitude * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.longitudeMilliMinutes =
            std::int32_t(std::lround(at.longitude * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.pressureAltitude = fix.gnssAltitude = std::int32_t(std::lround(height));
        fix.valid = true;
        flight.fixes.push_back(fix);
    };
    addFix();
    for (const Piece& piece : pieces) {
        for (std::int32_t s = 0; s < piece.seconds; s += STEP) {
            heading += piece.turnRate * STEP;
            east += piece.speed * STEP * std::sin(heading * std::numbers::pi / 180);
            north += piece.speed * STEP * std::cos(heading * std::numbers::pi / 180);
            height += piece.climb * STEP;
            time += STEP;
            addFix();
        }
    }
    return flight;
}

std::vector<Piece> FigureEight() {
    std::vector<Piece> pieces = {Glide(120, 1)};
    for (int i = 0; i < 5; ++i) {
        pieces.push_back(Circle(24, 15, 1));  // one whole turn right
        pieces.push_back(Circle(24, -15, 1));
    }
    pieces.push_back(Glide(120, 1));
    return pieces;
}

}  // namespace

TEST(FlightPhases, FindsCirclingAndCruiseWithTheirFigures) {
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        double noise;
        std::vector<PhaseKind> kinds;
        std::vector<TurnDirection> circling;  // each circling phase's direction
        std::int32_t circlingS;
        std::optional<double> averageClimb;
        std::int32_t heightLost;
        std::optional<double> glideRatio;
        double cruiseKmh;
    };
    using enum PhaseKind;
    const Case cases[] = {
        // Glide 9 km losing 300 m, climb 1200 m in 600 s, glide 18 km losing 900 m, circle
        // 120 s sinking 60 m, glide 3.6 km losing 120 m.
        {"thermal, glide, failed thermal",
         {Glide(300, 1), Circle(600, 15, 2), Glide(600, 1.5), Circle(120, -20, -0.5),
          Glide(120, 1)},
         0,
         {Cruise, Circling, Cruise, Circling, Cruise},
         {TurnDirection::Right, TurnDirection::Left},
         720,
         (1200.0 - 60) / 720,
         60,
         30600.0 / 1320,
         108},
        // Turns reversed every circle are one thermal, not ten.
        {"figure-eight",
         FigureEight(),
         0,
         {Cruise, Circling, Cruise},
         {TurnDirection::Both},
         240,
         1.0,
         0,
         7200.0 / 240,
         108},
        // Fixes 8 m off their places and a course change of 90° over 45 s are no circling.
        {"noisy glide with a bend",
         {Glide(300, 1), {45, 30, 2, -1}, Glide(300, 1)},
         8,
         {Cruise},
         {},
         0,
         std::nullopt,
         0,
         30.0,
         108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlightPhases found = FindFlightPhases(MakeFlight(c.pieces, c.noise));
        std::vector<PhaseKind> kinds;
        std::vector<TurnDirection> directions;
        for (const FlightPhase& phase : found.phases) {
            kinds.push_back(phase.kind);
            if (phase.kind == Circling) directions.push_back(phase.direction);
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(directions, c.circling);
        const PhaseFigures& f = found.figures;
        // Entering and leaving a thermal is found within a few seconds of the turn.
        EXPECT_NEAR(f.circlingS, c.circlingS, 8);
        EXPECT_EQ(f.thermals, std::int32_t(c.circling.size()));
        EXPECT_EQ(f.averageClimbMs.has_value(), c.averageClimb.has_value());
        if (c.averageClimb && f.averageClimbMs) {
            EXPECT_NEAR(*f.averageClimbMs, *c.averageClimb, 0.1);
        }
        EXPECT_NEAR(f.heightLostCirclingM, c.heightLost, 10);
        if (c.glideRatio) {
            ASSERT_TRUE(f.glideRatio);
            EXPECT_NEAR(*f.glideRatio, *c.glideRatio, *c.glideRatio * 0.02);
            EXPECT_NEAR(*f.cruiseSpeedKmh, c.cruiseKmh, 2);
        }
    }
}

// A glide out and back again, turned at 15° a second for less than circling takes, is one
// cruise whose distance is flown twice; fixes 8 m off their places add little to it.
TEST(FlightPhases, CruiseDistanceFollowsTheTrack) {
    const FlightPhases found =
        FindFlightPhases(MakeFlight({Glide(300, 1), {12, 30, 15, -1}, Glide(300, 1)}, 8));
    ASSERT_EQ(found.phases.size(), 1u);
    EXPECT_EQ(found.phases.front().firstFix, 0u);
    EXPECT_EQ(found.phases.front().lastFix, 306u);
    EXPECT_NEAR(found.figures.cruiseDistanceM, 18360, 150);
    ASSERT_TRUE(found.figures.glideRatio);
    EXPECT_NEAR(*found.figures.glideRatio, 30, 0.3);
}
