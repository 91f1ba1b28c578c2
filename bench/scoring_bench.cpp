// Contest scoring of 10-hour flights at one fix a second (36,000 fixes) of three kinds, for each
// rule set and for the three together. Goal: the three rule sets together within 1 s on one core
// and 200 MB, every result proven optimal (the benchmark fails otherwise).
// Shapes that are hard to prove, each to be proven within 5 s: 5 hours back and forth along a
// 40 km ridge, circles around one disc of 10 km, long straight glides with 20 m of noise, a
// wandering flight whose every fix is recorded two or three times (as some loggers do), a zig-zag
// of short legs and sharp turns drifting across country, and a 66-hour wandering flight at one
// fix in 4 s (60,000 fixes).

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

enum class Kind {
    StraightGlide,
    Triangle,
    Wandering,
    RidgeRun,
    Disc,
    NoisyGlides,
    Duplicates,
    ZigZag,
    MultiDay
};

constexpr double HARD_SHAPE_SECONDS = 5;
constexpr int RIDGE_SECONDS = 5 * 3600;
constexpr double RIDGE_M = 40000;
constexpr double DISC_RADIUS_M = 10000;
constexpr int GLIDE_SECONDS = 8000;  // 200 km
constexpr int ZIGZAG_LEG_SECONDS = 60;
constexpr double ZIGZAG_TURN = 1.35;  // off the drift, either way: turns of 155 degrees
constexpr int MULTI_DAY_SECONDS = 66 * 3600;
constexpr int MULTI_DAY_FIX_SECONDS = 4;

IgcFlight GeneratedFlight(Kind kind) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, kind == Kind::NoisyGlides ? 20 : 3);
    IgcFlight flight;
    double north = 0, east = 0, heading = 0.3;
    // Triangle corners 100 km apart, flown in turn.
    const double corners[3][2] = {{0, 0}, {100000, 20000}, {30000, 95000}};
    const int seconds = kind == Kind::RidgeRun   ? RIDGE_SECONDS
                        : kind == Kind::MultiDay ? MULTI_DAY_SECONDS
                                                 : FLIGHT_SECONDS;
    const int step = kind == Kind::MultiDay ? MULTI_DAY_FIX_SECONDS : 1;
    for (int t = 0; t < seconds; t += step) {
        const bool wandering =
            kind == Kind::Wandering || kind == Kind::Duplicates || kind == Kind::MultiDay;
        if (wandering && t % 600 == 0) {
            heading += std::uniform_real_distribution<double>(-2, 2)(random);
        }
        if (kind == Kind::ZigZag) {
            heading = 0.3 + ((t / ZIGZAG_LEG_SECONDS) % 2 ? ZIGZAG_TURN : -ZIGZAG_TURN);
        }
        if (kind == Kind::Triangle) {
            const int leg = (t / 3000) % 3;
            const double* to = corners[(leg + 1) % 3];
            heading = std::atan2(to[1] - east, to[0] - north);
        }
        if (kind == Kind::RidgeRun) {
            // Along the ridge and back, a little off it on each run.
            const double run = std::fmod(t * GROUND_SPEED_MS, 2 * RIDGE_M);
            north = (run < RIDGE_M ? run : 2 * RIDGE_M - run) + noise(random);
            east = 200 * std::sin(t / 700.0) + noise(random);
        } else if (kind == Kind::Disc) {
            const double angle = t * GROUND_SPEED_MS / DISC_RADIUS_M;
            north = DISC_RADIUS_M * std::cos(angle) + noise(random);
            east = DISC_RADIUS_M * std::sin(angle) + noise(random);
        } else {
            if (kind == Kind::NoisyGlides && t % GLIDE_SECONDS == 0) heading += 2.5;
            north += step * GROUND_SPEED_MS * std::cos(heading) + noise(random);
            east += step * GROUND_SPEED_MS * std::sin(heading) + noise(random);
        }
        IgcFix fix;
        fix.time = 36000 + t;
        const double lat = 46 + north / METRES_PER_DEGREE;
        const double lon = 7 + east / (METRES_PER_DEGREE * std::cos(lat * std::numbers::pi / 180));
        fix.latitudeMilliMinutes = std::int32_t(std::lround(lat * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.longitudeMilliMinutes = std::int32_t(std::lround(lon * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.gnssAltitude = fix.pressureAltitude = 1500;
        fix.valid = true;
        const int copies = kind == Kind::Duplicates ? 2 + int(random() % 2) : 1;
        for (int c = 0; c < copies; ++c) flight.fixes.push_back(fix);
    }
    return flight;
}

void BM_Score(benchmark::State& state) {
    const IgcFlight flight = GeneratedFlight(Kind(state.range(0)));
    ScoreOptions options;
    options.rules = ContestRules(state.range(1));
    options.maxSeconds = HARD_SHAPE_SECONDS;
    for (auto _ : state) {
        const FlightScore score = ScoreFlight(flight, options);
        if (!score.optimal) state.SkipWithError("not proven optimal");
        state.counters["points"] = score.best.score;
    }
}
BENCHMARK(BM_Score)
    ->ArgsProduct({{int(Kind::StraightGlide), int(Kind::Triangle), int(Kind::Wandering),
                    int(Kind::RidgeRun), int(Kind::Disc), int(Kind::NoisyGlides),
                    int(Kind::Duplicates), int(Kind::ZigZag), int(Kind::MultiDay)},
                   {int(ContestRules::XContest), int(ContestRules::Olc),
                    int(ContestRules::WeGlide)}})
    ->ArgNames({"kind", "rules"})
    ->Unit(benchmark::kMillisecond);

// The three rule sets of one flight in one go, as a pilot comparing the contests sees them.
void BM_ScoreAllRules(benchmark::State& state) {
    const IgcFlight flight = GeneratedFlight(Kind(state.range(0)));
    const std::vector<ContestRules> all{ContestRules::XContest, ContestRules::Olc,
                                        ContestRules::WeGlide};
    ScoreOptions options;
    options.maxSeconds = HARD_SHAPE_SECONDS;
    for (auto _ : state) {
        FlightScorer scorer(flight, options, all);
        for (const ContestRules rules : all) {
            const FlightScore score = scorer.Score(rules);
            if (!score.optimal) state.SkipWithError("not proven optimal");
            state.counters[ContestRulesName(rules)] = score.best.score;
        }
    }
}
BENCHMARK(BM_ScoreAllRules)
    ->DenseRange(int(Kind::StraightGlide), int(Kind::MultiDay))
    ->ArgName("kind")
    ->Unit(benchmark::kMillisecond);

}  // namespace
