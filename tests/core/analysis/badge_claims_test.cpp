// Badge legs at the boundaries of the Sporting Code's rules, on flights made in the test.
#include <gtest/gtest.h>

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
// made after take-off does not count.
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
        EXPECT_EQ(Leg(report, "Gold distance").achieved, before);
        if (!before) {
            EXPECT_TRUE(Mentions(goal, "not before take-off"));
        }
    }
}
