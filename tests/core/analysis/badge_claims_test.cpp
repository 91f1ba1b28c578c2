// Badge legs at the boundaries of the Sporting Code's rules, on flights made in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/analysis/badge_claims.h"
#include "core/analysis/task_zones.h"
#include "flight_maker.h"

namespace {

const RoutePlace HOME{46.0, 7.0};

const BadgeLeg& Leg(const BadgeReport& report, const std::string& name) {
    for (const BadgeLeg& leg : report.legs)
        if (leg.name == name) return leg;
    ADD_FAILURE() << "no leg " << name;
    static const BadgeLeg none;
    return none;
}

bool Mentions(const BadgeLeg& leg, const std::string& text) {
    for (const std::string& reason : leg.reasons)
        if (reason.find(text) != std::string::npos) return true;
    return false;
}

// The place due east of home at that geodesic distance on WGS84.
RoutePlace EastOfHome(double metres) {
    const RoutePlace rough = Offset(HOME, metres, 0);
    const double measured = EarthDistance(EarthModel::Wgs84, HOME.latitude, HOME.longitude,
                                          rough.latitude, rough.longitude);
    return Offset(HOME, metres * metres / measured, 0);
}

// Straight east at 25 m/s, moving from the first fix to the last (take-off and landing there).
IgcFlight Straight(double metres) {
    return FlyRoute({HOME, EastOfHome(metres)}, 25, 4).flight;
}

void SinkSteadily(IgcFlight& flight, double metres) {
    const double span = flight.fixes.back().time - flight.fixes.front().time;
    for (IgcFix& fix : flight.fixes) {
        fix.pressureAltitude = std::int32_t(
            std::lround(1000 - metres * (fix.time - flight.fixes.front().time) / span));
    }
}

}  // namespace

// Silver distance: 50 km in a straight line; within 100 km the loss of height may be 1 % of the
// distance.
TEST(BadgeClaims, SilverDistanceAtFiftyKilometresAndTheOnePercentLoss) {
    struct Case {
        const char* rule;
        double metres;
        double loss;
        bool achieved;
    };
    const std::vector<Case> cases = {
        {"49.9 km is short", 49900, 0, false},
        {"50.1 km is enough", 50100, 0, true},
        {"60 km losing 590 m (under 1 %)", 60000, 590, true},
        {"60 km losing 610 m (over 1 %)", 60000, 610, false},
    };
    for (const Case& c : cases) {
        IgcFlight flight = Straight(c.metres);
        SinkSteadily(flight, c.loss);
        const BadgeReport report = CheckBadges(flight, true);
        const BadgeLeg& leg = Leg(report, "Silver distance");
        EXPECT_EQ(leg.achieved, c.achieved) << c.rule << " " << leg.figure;
        if (c.loss > c.metres / 100) {
            EXPECT_TRUE(Mentions(leg, "1 %")) << c.rule;
        }
    }
}

// Duration: five hours from release to landing; height gain: the highest point less the lowest
// before it; an engine run ends the badge flight; an invalid seal achieves nothing.
TEST(BadgeClaims, DurationHeightEngineAndSeal) {
    struct Case {
        const char* rule;
        std::int32_t seconds;
        std::int32_t climb;  // after sinking 500 m first
        bool engine;
        bool sealed;
        bool duration, silverHeight;
    };
    const std::vector<Case> cases = {
        {"4:59:52 and a gain of 999 m", 17992, 999, false, true, false, false},
        {"5:00:08 and a gain of 1001 m", 18008, 1001, false, true, true, true},
        {"an engine run after two hours", 19000, 1001, true, true, false, true},
        {"the same flight unsealed", 18008, 1001, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Back and forth over 20 km at 10 m/s, so that the glider moves up to its last fix.
        std::vector<RoutePlace> route = {HOME};
        for (int i = 0; i * 2000 < c.seconds; ++i)
            route.push_back(Offset(HOME, i % 2 ? 0 : 20000, 0));
        IgcFlight flight = FlyRoute(route, 10, 4).flight;
        while (flight.fixes.back().time - flight.fixes.front().time > c.seconds)
            flight.fixes.pop_back();
        const std::int32_t t0 = flight.fixes.front().time;
        for (IgcFix& fix : flight.fixes) {
            const std::int32_t t = fix.time - t0;
            fix.pressureAltitude = t < 3600   ? 1000 - 500 * t / 3600
                                   : t < 7200 ? 500 + c.climb * (t - 3600) / 3600
                                              : 500 + c.climb;
        }
        if (c.engine) AddNoise(flight, t0 + 7200, t0 + 7400, 850);
        const BadgeReport report = CheckBadges(flight, c.sealed);
        EXPECT_EQ(Leg(report, "Silver duration").achieved, c.duration) << c.rule;
        EXPECT_EQ(Leg(report, "Gold duration").achieved, c.duration) << c.rule;
        EXPECT_EQ(Leg(report, "Silver height").achieved, c.silverHeight) << c.rule;
        EXPECT_FALSE(Leg(report, "Gold height").achieved) << c.rule;
        if (c.engine) {
            EXPECT_TRUE(Mentions(Leg(report, "Silver duration"), "engine run"));
        }
        if (!c.sealed) {
            EXPECT_TRUE(Mentions(Leg(report, "Silver height"), "seal"));
        }
        EXPECT_FALSE(report.observerChecks.empty());
    }
}

// Diamond goal: a 300 km out-and-return declared before take-off and completed; a declaration
// made after take-off does not count. Gold distance needs no declaration: its turn point may be
// chosen after the flight.
TEST(BadgeClaims, DiamondGoalNeedsTheDeclarationBeforeTakeOff) {
    const RoutePlace turn = EastOfHome(151000);
    for (const bool before : {true, false}) {
        MadeFlight made = FlyRoute(
            {Offset(HOME, -2000, 0), Offset(turn, 2000, 0), Offset(HOME, -2000, 0)}, 50, 4);
        IgcFlight& flight = made.flight;
        flight.date = IgcDate{2026, 7, 2};
        flight.taskDeclared = before ? "020726090000" : "020726100500";  // take-off at 10:00
        for (const RoutePlace p : {HOME, HOME, turn, HOME, HOME}) {
            flight.taskPoints.push_back({float(p.latitude), float(p.longitude),
                                         p.longitude == HOME.longitude ? "HOME" : "TURN"});
        }
        const BadgeReport report = CheckBadges(flight, true);
        const BadgeLeg& goal = Leg(report, "Diamond goal");
        EXPECT_EQ(goal.achieved, before) << goal.figure;
        EXPECT_TRUE(Leg(report, "Gold distance").achieved) << before;
        if (!before) {
            EXPECT_TRUE(Mentions(goal, "not before take-off"));
        }
    }
}

// Silver distance: the finish must lie 50 km from the release and from the start of the take-off
// roll. The engine of a self-launch runs from the roll for two minutes, 3 km away from the goal.
TEST(BadgeClaims, SilverDistanceAlsoFromTheStartOfTheTakeOffRoll) {
    struct Case {
        const char* rule;
        double fromRelease;
        bool achieved;
    };
    const std::vector<Case> cases = {
        {"52.9 km from the release, 49.9 km from the roll", 52900, false},
        {"53.1 km from the release, 50.1 km from the roll", 53100, true},
    };
    for (const Case& c : cases) {
        const RoutePlace roll = Offset(HOME, 3000, 0);
        MadeFlight made = FlyRoute({roll, HOME, EastOfHome(c.fromRelease)}, 25, 4);
        AddNoise(made.flight, made.cornerTimes[0], made.cornerTimes[1], 850);
        const BadgeReport report = CheckBadges(made.flight, true);
        const BadgeLeg& leg = Leg(report, "Silver distance");
        EXPECT_EQ(leg.achieved, c.achieved) << c.rule << " " << leg.figure;
        EXPECT_TRUE(Mentions(leg, "take-off roll")) << c.rule;
    }
}

// Gold and Diamond distance: from the release through up to three turn points chosen after the
// flight to the landing. Two legs of 155 km at a right angle are only 219 km as a straight
// line; their corner as a turn point makes them 310 km. Four legs of a zigzag need all three
// turn points.
TEST(BadgeClaims, DistanceOverTurnPointsChosenAfterTheFlight) {
    // Legs of `metres` from home, turning 90° left and right in turn from north-east; the
    // first case turns once.
    const auto zigzag = [](int legs, double metres) {
        std::vector<RoutePlace> route = {HOME};
        const double step = metres / std::sqrt(2.0);
        for (int k = 1; k <= legs; ++k) route.push_back(Offset(HOME, k * step, k % 2 ? step : 0));
        return route;
    };
    struct Case {
        const char* rule;
        std::vector<RoutePlace> route;
        const char* leg;
        double metres;  // the longest route, within the chord's looseness
        bool achieved;
    };
    const std::vector<Case> cases = {
        {"two legs of 155 km: Gold", zigzag(2, 155000), "Gold distance", 310000, true},
        {"two legs of 145 km: no Gold", zigzag(2, 145000), "Gold distance", 290000, false},
        {"four legs of 130 km: Diamond", zigzag(4, 130000), "Diamond distance", 520000, true},
        {"four legs of 120 km: no Diamond", zigzag(4, 120000), "Diamond distance", 480000, false},
    };
    for (const Case& c : cases) {
        const IgcFlight flight = FlyRoute(c.route, 50, 4).flight;
        const BadgeReport report = CheckBadges(flight, true);
        const BadgeLeg& leg = Leg(report, c.leg);
        EXPECT_EQ(leg.achieved, c.achieved) << c.rule << " " << leg.figure;
        EXPECT_NEAR(std::stod(leg.figure) * 1000, c.metres, c.metres * 0.004) << c.rule;
        EXPECT_TRUE(Mentions(leg, "chosen after the flight")) << c.rule;
    }
}
