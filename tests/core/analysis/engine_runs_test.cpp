// Engine runs from ENL and MOP: a sustained level at or above ENGINE_LEVEL for ENGINE_MIN_RUN_S
// or more is a run; short peaks and quieter levels are not.
#include <gtest/gtest.h>

#include <vector>

#include "core/analysis/engine_runs.h"
#include "flight_maker.h"

namespace {

// Fixes every 4 s over an hour.
IgcFlight QuietFlight() {
    return FlyRoute({{46.0, 7.0}, {46.0, 8.0}}, 20, 4).flight;
}

}  // namespace

TEST(EngineRuns, SustainedLevelIsARunPeaksAndQuietLevelsAreNot) {
    struct Case {
        const char* rule;
        std::vector<std::pair<std::int32_t, std::int32_t>> loud;  // seconds after the first fix
        std::int32_t level;
        std::size_t runs;
    };
    const std::vector<Case> cases = {
        {"64 s at the engine level: a run", {{400, 464}}, ENGINE_LEVEL, 1},
        {"56 s: a peak, not a run", {{400, 456}}, 900, 0},
        {"two minutes just under the level", {{400, 520}}, ENGINE_LEVEL - 1, 0},
        {"a 16 s dip does not split a run", {{400, 440}, {456, 500}}, 800, 1},
        {"a 40 s pause makes two runs", {{400, 480}, {520, 600}}, 800, 2},
        {"two 40 s peaks with a pause are no run", {{400, 440}, {480, 520}}, 800, 0},
    };
    for (const Case& c : cases) {
        IgcFlight flight = QuietFlight();
        const std::int32_t first = flight.fixes.front().time;
        AddNoise(flight, 0, -1, 0);
        for (const auto& [from, to] : c.loud) AddNoise(flight, first + from, first + to, c.level);
        EXPECT_EQ(FindEngineRuns(flight).size(), c.runs) << c.rule;
    }
}

TEST(EngineRuns, RunReportsItsTimesAndHeightChangeAndMopCounts) {
    IgcFlight flight = QuietFlight();
    const std::int32_t first = flight.fixes.front().time;
    // A MOP sensor alone, at a column after another extension.
    flight.extensions = {{"FXA", 36, 38}, {"MOP", 39, 41}};
    flight.extensionValues.assign(flight.fixes.size() * 2, 10);
    for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
        IgcFix& fix = flight.fixes[i];
        const std::int32_t t = fix.time - first;
        if (t >= 1000 && t <= 1300) {
            flight.extensionValues[i * 2 + 1] = 700;
            fix.pressureAltitude = 600 + (t - 1000);  // climbing 1 m/s under power
        }
    }
    const std::vector<EngineRun> runs = FindEngineRuns(flight);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].from, first + 1000);
    EXPECT_EQ(runs[0].to, first + 1300);
    EXPECT_EQ(runs[0].heightChange, 300);
    EXPECT_TRUE(HasEngineSensor(flight));
    EXPECT_FALSE(HasEngineSensor(QuietFlight()));
}
