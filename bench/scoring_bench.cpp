// Contest scoring of 10-hour flights at one fix a second (36,000 fixes) of three kinds, for each
// rule set and for the three together. Goal: the three rule sets together within 1 s on one core
// and 200 MB, every result proven optimal (the benchmark fails otherwise).

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/scoring/contest_score.h"

namespace {

constexpr int FLIGHT_SECONDS = 10 * 3600;
constexpr double GROUND_SPEED_MS = 25;
constexpr double METRES_PER_DEGREE = 111195;

enum class Kind { StraightGlide, Triangle, Wandering };

IgcFlight GeneratedFlight(Kind kind) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 3);
    IgcFlight flight;
    double north = 0, east = 0, heading = 0.3;
    // Triangle corners 100 km apart, flown in turn.
    const double corners[3][2] = {{0, 0}, {100000, 20000}, {30000, 95000}};
    for (int t = 0; t < FLIGHT_SECONDS; ++t) {
        if (kind == Kind::Wandering && t % 600 == 0) {
            heading += std::uniform_real_distribution<double>(-2, 2)(random);
        }
        if (kind == Kind::Triangle) {
            const int leg = (t / 3000) % 3;
            const double* to = corners[(leg + 1) % 3];
            heading = std::atan2(to[1] - east, to[0] - north);
        }
        north += GROUND_SPEED_MS * std::cos(heading) + noise(random);
        east += GROUND_SPEED_MS * std::sin(heading) + noise(random);
        IgcFix fix;
        fix.time = 36000 + t;
        const double lat = 46 + north / METRES_PER_DEGREE;
        const double lon = 7 + east / (METRES_PER_DEGREE * std::cos(lat * std::numbers::pi / 180));
        fix.latitudeMilliMinutes = std::int32_t(std::lround(lat * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.longitudeMilliMinutes = std::int32_t(std::lround(lon * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.gnssAltitude = fix.pressureAltitude = 1500;
        fix.valid = true;
        flight.fixes.push_back(fix);
    }
    return flight;
}

void BM_Score(benchmark::State& state) {
    const IgcFlight flight = GeneratedFlight(Kind(state.range(0)));
    ScoreOptions options;
    options.rules = ContestRules(state.range(1));
    for (auto _ : state) {
        const FlightScore score = ScoreFlight(flight, options);
        if (!score.optimal) state.SkipWithError("not proven optimal");
        state.counters["points"] = score.best.score;
    }
}
BENCHMARK(BM_Score)
    ->ArgsProduct({{int(Kind::StraightGlide), int(Kind::Triangle), int(Kind::Wandering)},
                   {int(ContestRules::XContest), int(ContestRules::Olc),
                    int(ContestRules::WeGlide)}})
    ->ArgNames({"kind", "rules"})
    ->Unit(benchmark::kMillisecond);

// The three rule sets of one flight in one go, as a pilot comparing the contests sees them.
void BM_ScoreAllRules(benchmark::State& state) {
    const IgcFlight flight = GeneratedFlight(Kind(state.range(0)));
    const std::vector<ContestRules> all{ContestRules::XContest, ContestRules::Olc,
                                        ContestRules::WeGlide};
    for (auto _ : state) {
        FlightScorer scorer(flight, ScoreOptions{}, all);
        for (const ContestRules rules : all) {
            const FlightScore score = scorer.Score(rules);
            if (!score.optimal) state.SkipWithError("not proven optimal");
            state.counters[ContestRulesName(rules)] = score.best.score;
        }
    }
}
BENCHMARK(BM_ScoreAllRules)
    ->DenseRange(int(Kind::StraightGlide), int(Kind::Wandering))
    ->ArgName("kind")
    ->Unit(benchmark::kMillisecond);

}  // namespace
