// Contest scores of generated flights whose best route is known: the shapes, the limits of
// closing and leg shares on either side, and the rules' rounding and altitude choices.
#include "core/scoring/contest_score.h"

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/scoring/route_geometry.h"

namespace {

struct Corner {
    double lat = 46, lon = 7;
    int gnssAltitude = 1500, pressureAltitude = 1500;
};

Corner Toward(const Corner& from, double azimuth, double km) {
    Corner to = from;
    GeographicLib::Geodesic::WGS84().Direct(from.lat, from.lon, azimuth, km * 1000, to.lat, to.lon);
    return to;
}

struct Flown {
    IgcFlight flight;
    std::vector<std::size_t> cornerFixes;  // the fix of each corner

    double Km(std::size_t a, std::size_t b) const {
        const IgcFix &p = flight.fixes[cornerFixes[a]], &q = flight.fixes[cornerFixes[b]];
        return GeodesicMetres(p.Latitude(), p.Longitude(), q.Latitude(), q.Longitude()) / 1000;
    }
};

double Hundredths(double value) {
    return std::round(value * 100) / 100;
}

// The corners flown in order at 25 m/s, about `fixesPerLeg` fixes a leg, each corner a fix; the
// fixes between them off the straight line by up to `noiseM`, tapering to none at the corners.
Flown Fly(const std::vector<Corner>& corners, double noiseM = 0, int fixesPerLeg = 40) {
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, noiseM / 2);
    Flown out;
    std::int32_t time = 36000;
    const auto add = [&](double lat, double lon, double gnss, double pressure) {
        IgcFix fix;
        fix.time = time;
        fix.latitudeMilliMinutes = std::int32_t(std::lround(lat * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.longitudeMilliMinutes = std::int32_t(std::lround(lon * IGC_MILLI_MINUTES_PER_DEGREE));
        fix.gnssAltitude = std::int32_t(std::lround(gnss));
        fix.pressureAltitude = std::int32_t(std::lround(pressure));
        fix.valid = true;
        out.flight.fixes.push_back(fix);
    };
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const Corner& a = corners[c];
        out.cornerFixes.push_back(out.flight.fixes.size());
        if (c + 1 == corners.size()) {
            add(a.lat, a.lon, a.gnssAltitude, a.pressureAltitude);
            break;
        }
        const Corner& b = corners[c + 1];
        const double metres = GeodesicMetres(a.lat, a.lon, b.lat, b.lon);
        const int steps = std::max(1, std::min(fixesPerLeg, int(metres / 500)));
        const double cosLat = std::cos(a.lat * std::numbers::pi / 180);
        for (int s = 0; s < steps; ++s) {
            const double f = double(s) / steps, taper = std::sin(std::numbers::pi * f);
            add(a.lat + f * (b.lat - a.lat) + taper * noise(random) / 111195,
                a.lon + f * (b.lon - a.lon) + taper * noise(random) / (111195 * cosLat),
                a.gnssAltitude + f * (b.gnssAltitude - a.gnssAltitude),
                a.pressureAltitude + f * (b.pressureAltitude - a.pressureAltitude));
            time += std::max(20, int(metres / steps / 25));
        }
    }
    return out;
}

// A triangle of `km` whose legs AB, BC, CA take the given shares; the last leg stops `gapKm`
// short of A.
std::vector<Corner> Triangle(double km, double ab, double bc, double ca, double gapKm = 0) {
    const Corner a;
    const double angleA =
        std::acos((ab * ab + ca * ca - bc * bc) / (2 * ab * ca)) * 180 / std::numbers::pi;
    const Corner b = Toward(a, 90, ab * km), c = Toward(a, 90 - angleA, ca * km);
    return {a, b, c, Toward(a, 90 - angleA, gapKm)};
}

const ShapeScore& Shape(const FlightScore& score, const std::string& type) {
    const auto it = std::find_if(score.types.begin(), score.types.end(),
                                 [&](const ShapeScore& s) { return s.type == type; });
    EXPECT_NE(it, score.types.end()) << type;
    return *it;
}

FlightScore Score(const IgcFlight& flight, ContestRules rules, double index = 100) {
    ScoreOptions options;
    options.rules = rules;
    options.index = index;
    return ScoreFlight(flight, options);
}

// The legs of the corners (cyclic), each rounded to 0.01 km, summed.
double TriangleKm(const Flown& f) {
    return Hundredths(f.Km(0, 1)) + Hundredths(f.Km(1, 2)) + Hundredths(f.Km(2, 0));
}

TEST(ContestScore, KnownBestRoutes) {
    const Flown triangle = Fly(Triangle(90, 1.0 / 3, 1.0 / 3, 1.0 / 3), 40);
    const double triangleKm = TriangleKm(triangle);
    const Flown smallTriangle = Fly(Triangle(30, 1.0 / 3, 1.0 / 3, 1.0 / 3));
    const Flown straight = Fly({Corner{}, Toward(Corner{}, 20, 60)}, 30);
    const double straightKm = Hundredths(straight.Km(0, 1));
    const Flown shortGlide = Fly({Corner{}, Toward(Corner{}, 20, 45)});
    const double shortKm = Hundredths(shortGlide.Km(0, 1));
    // Out 40 km and back to the same point.
    const Flown outAndReturn = Fly({Corner{}, Toward(Corner{}, 300, 40), Corner{}});
    const double outKm = 2 * Hundredths(outAndReturn.Km(0, 1));
    struct Case {
        const char* name;
        const Flown& flown;
        ContestRules rules;
        double index;
        const char* type;
        double score;
    };
    const Case cases[] = {
        {"triangle", triangle, ContestRules::XContest, 100, "closed_fai_triangle",
         triangleKm * 1.6},
        {"triangle", triangle, ContestRules::Olc, 100, "plus", triangleKm * 1.3},
        {"triangle", triangle, ContestRules::WeGlide, 100, "free", triangleKm * 1.3},
        {"triangle index 125", triangle, ContestRules::Olc, 125, "plus", triangleKm * 1.3 * 0.8},
        {"straight", straight, ContestRules::XContest, 100, "free", straightKm},
        {"straight", straight, ContestRules::Olc, 100, "classic", straightKm},
        {"straight", straight, ContestRules::WeGlide, 100, "free", straightKm},
        // Out and back counts as a flat triangle closed within 5 %.
        {"out and return", outAndReturn, ContestRules::XContest, 100, "closed_flat_triangle",
         outKm * 1.4},
        {"out and return", outAndReturn, ContestRules::Olc, 100, "classic", outKm},
        {"out and return", outAndReturn, ContestRules::WeGlide, 100, "free", outKm * 1.2},
        // Below 50 points a weglide flight scores nothing; a lower index lifts it over.
        {"45 km", shortGlide, ContestRules::WeGlide, 100, "free", 0},
        {"30 km triangle", smallTriangle, ContestRules::WeGlide, 100, "free", 0},
        {"45 km index 80", shortGlide, ContestRules::WeGlide, 80, "free", shortKm * 1.25},
    };
    for (const Case& c : cases) {
        const FlightScore score = Score(c.flown.flight, c.rules, c.index);
        SCOPED_TRACE(std::string(c.name) + " " + ContestRulesName(c.rules));
        EXPECT_TRUE(score.optimal);
        EXPECT_EQ(score.best.type, c.type);
        // A noisy track may add a few metres over its corners.
        EXPECT_NEAR(score.best.score, Hundredths(c.score), 0.025);
        EXPECT_GE(score.bound + 1e-9, score.best.score);
    }
}

// Legs are rounded to 0.01 km one by one, then summed: an out-and-return leg of x.xx45 km
// counts 2 x x.xx, not the rounded sum x.xx9.
TEST(ContestScore, LegsAreRoundedBeforeTheyAreSummed) {
    Corner turn = Toward(Corner{}, 0, 30);
    Flown flown;
    for (int step = 0;; ++step) {
        flown = Fly({Corner{}, turn, Corner{}});
        const double metres = flown.Km(0, 1) * 1000;
        if (std::fmod(metres, 10) > 4 && std::fmod(metres, 10) < 5) break;
        ASSERT_LT(step, 100);
        turn.lat += 1.0 / IGC_MILLI_MINUTES_PER_DEGREE;
    }
    const double leg = Hundredths(flown.Km(0, 1));
    ASSERT_NE(2 * leg, Hundredths(2 * flown.Km(0, 1)));
    const FlightScore score = Score(flown.flight, ContestRules::Olc);
    const ShapeScore& classic = Shape(score, "classic");
    EXPECT_DOUBLE_EQ(classic.distanceKm, 2 * leg);
    EXPECT_DOUBLE_EQ(classic.score, 2 * leg);
    ASSERT_FALSE(classic.legsKm.empty());
    EXPECT_DOUBLE_EQ(*std::max_element(classic.legsKm.begin(), classic.legsKm.end()), leg);
}

// A zig-zag whose longest legs do not lie on the route a greedy choice of the farthest next
// point would take: the best four legs, found among the corners (between two corners a straight
// leg holds no better point).
TEST(ContestScore, ZigZagFindsTheBestCorners) {
    std::vector<Corner> corners{Corner{}};
    const double turns[][2] = {{70, 24}, {200, 9}, {60, 30}, {250, 12}, {80, 17}, {190, 26}};
    for (const auto& [azimuth, km] : turns) corners.push_back(Toward(corners.back(), azimuth, km));
    const Flown flown = Fly(corners, 20);
    double best = 0;
    const std::size_t n = corners.size();
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b)
            for (std::size_t c = b; c < n; ++c)
                for (std::size_t d = c; d < n; ++d)
                    for (std::size_t e = d; e < n; ++e) {
                        best = std::max(
                            best, Hundredths(flown.Km(a, b)) + Hundredths(flown.Km(b, c)) +
                                      Hundredths(flown.Km(c, d)) + Hundredths(flown.Km(d, e)));
                    }
    const FlightScore score = Score(flown.flight, ContestRules::XContest);
    EXPECT_NEAR(Shape(score, "free").score, best, 0.025);
    EXPECT_EQ(Shape(score, "free").turnpoints.size(), 5u);
}

// Each limit of closing and leg shares, flown just inside and just outside: inside, the shape's
// best route is the triangle (or out and back) as flown; outside, it is some other, shorter route
// or none.
TEST(ContestScore, ShapesHoldUpToTheirLimits) {
    struct Case {
        const char* name;
        std::vector<Corner> corners;
        ContestRules rules;
        const char* type;
        bool holds;
    };
    const double third = 1.0 / 3;
    const Corner home;
    const Case cases[] = {
        {"gap 19.5 %", Triangle(100, 0.3, 0.35, 0.35, 19.5), ContestRules::XContest,
         "flat_triangle", true},
        {"gap 20.5 %", Triangle(100, 0.3, 0.35, 0.35, 20.5), ContestRules::XContest,
         "flat_triangle", false},
        {"gap 4.8 %", Triangle(100, third, third, third, 4.8), ContestRules::XContest,
         "closed_fai_triangle", true},
        {"gap 5.2 %", Triangle(100, third, third, third, 5.2), ContestRules::XContest,
         "closed_fai_triangle", false},
        {"short leg 28.3 %", Triangle(100, 0.283, 0.3585, 0.3585), ContestRules::XContest,
         "fai_triangle", true},
        {"short leg 27.7 %", Triangle(100, 0.277, 0.3615, 0.3615), ContestRules::XContest,
         "fai_triangle", false},
        {"olc closed in 0.9 km", Triangle(60, third, third, third, 0.9), ContestRules::Olc,
         "fai_triangle", true},
        {"olc closed in 1.1 km", Triangle(60, third, third, third, 1.1), ContestRules::Olc,
         "fai_triangle", false},
        {"olc short leg 28.3 %", Triangle(100, 0.283, 0.3585, 0.3585), ContestRules::Olc,
         "fai_triangle", true},
        {"olc short leg 27.7 %", Triangle(100, 0.277, 0.3615, 0.3615), ContestRules::Olc,
         "fai_triangle", false},
        {"olc 600 km, 26 % and 44.5 %", Triangle(600, 0.26, 0.295, 0.445), ContestRules::Olc,
         "fai_triangle", true},
        {"olc 600 km, 24.5 %", Triangle(600, 0.245, 0.33, 0.425), ContestRules::Olc, "fai_triangle",
         false},
        {"olc 600 km, 45.5 %", Triangle(600, 0.26, 0.285, 0.455), ContestRules::Olc, "fai_triangle",
         false},
        {"olc 450 km, 26 %", Triangle(450, 0.26, 0.32, 0.42), ContestRules::Olc, "fai_triangle",
         false},
        {"back within 0.9 km",
         {home, Toward(home, 300, 40), Toward(home, 300, 0.9)},
         ContestRules::WeGlide,
         "out_and_return",
         true},
        {"back within 1.1 km",
         {home, Toward(home, 300, 40), Toward(home, 300, 1.1)},
         ContestRules::WeGlide,
         "out_and_return",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Flown flown = Fly(c.corners);
        // Legs of the shape as flown, and its closing: from the first corner to the last.
        const bool outAndBack = c.corners.size() == 3;
        const double km = outAndBack ? 2 * Hundredths(flown.Km(0, 1)) : TriangleKm(flown);
        const double closingKm = Hundredths(flown.Km(0, c.corners.size() - 1));
        const FlightScore score = Score(flown.flight, c.rules);
        const ShapeScore& shape = Shape(score, c.type);
        if (c.holds) {
            ASSERT_TRUE(shape.flown);
            EXPECT_NEAR(shape.distanceKm, km, 0.011);
            EXPECT_NEAR(shape.closingKm, closingKm, 0.011);
        } else {
            EXPECT_TRUE(!shape.flown || shape.distanceKm - shape.closingKm < km - closingKm - 0.1)
                << shape.distanceKm << " - " << shape.closingKm;
        }
    }
}

// olc compares the finish with the start 1000 m higher: GNSS altitude where the recorder gives
// one, pressure altitude otherwise. A 50 km glide losing 1200 m counts the 41.7 km of it that
// lose no more than 1000 m.
TEST(ContestScore, OlcClassicFinishesNoLowerThan1000MBelowTheStart) {
    struct Case {
        const char* name;
        int gnssFrom, gnssTo, pressureFrom, pressureTo;
        double km;
    };
    const Case cases[] = {
        {"GNSS loses 1200 m", 2000, 800, 1500, 1500, 50.0 * 1000 / 1200},
        {"pressure loses 1200 m, GNSS holds", 1500, 1500, 2000, 800, 50},
        {"no GNSS altitude, pressure loses 1200 m", 0, 0, 2000, 800, 50.0 * 1000 / 1200},
        {"GNSS loses 900 m", 2000, 1100, 1500, 1500, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corner from, to = Toward(Corner{}, 0, 50);
        from.gnssAltitude = c.gnssFrom;
        to.gnssAltitude = c.gnssTo;
        from.pressureAltitude = c.pressureFrom;
        to.pressureAltitude = c.pressureTo;
        const Flown flown = Fly({from, to}, 0, 100);
        const FlightScore score = Score(flown.flight, ContestRules::Olc);
        const ShapeScore& classic = Shape(score, "classic");
        EXPECT_TRUE(score.optimal);
        // Fixes every 500 m: the longest allowed route may end up to one fix short.
        EXPECT_LE(classic.distanceKm, c.km + 0.01);
        EXPECT_GE(classic.distanceKm, c.km - 0.51);
        const IgcFix& start = flown.flight.fixes[classic.turnpoints.front().fix];
        const IgcFix& finish = flown.flight.fixes[classic.turnpoints.back().fix];
        EXPECT_GE(ContestAltitude(finish), ContestAltitude(start) - 1000);
    }
}

// A search that runs out of time still reports a route, says it is not proven and bounds what
// a finished search could find.
TEST(ContestScore, TimeLimitGivesTheBestSoFar) {
    const Flown flown = Fly({Corner{}, Toward(Corner{}, 20, 300)}, 30, 2000);
    double now = 0;
    ScoreOptions options;
    options.maxSeconds = 0.5;
    options.clock = [&] { return now += 1; };
    const FlightScore score = ScoreFlight(flown.flight, options);
    EXPECT_FALSE(score.optimal);
    EXPECT_TRUE(score.best.flown);
    EXPECT_GE(score.bound, score.best.score);
    EXPECT_GT(score.best.score, 0);
}

// Scores under each rule set with a fake clock that moves `step` seconds a look, and hands each
// score and the real seconds it took to `check`.
template <typename Check>
void ScoreOnFakeClock(const IgcFlight& flight, double maxSeconds, double step, Check check) {
    for (const ContestRules rules :
         {ContestRules::XContest, ContestRules::Olc, ContestRules::WeGlide}) {
        SCOPED_TRACE(ContestRulesName(rules));
        double now = 0;
        ScoreOptions options;
        options.rules = rules;
        options.maxSeconds = maxSeconds;
        options.clock = [&] { return now += step; };
        const auto started = std::chrono::steady_clock::now();
        const FlightScore score = ScoreFlight(flight, options);
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(score.optimal);
        check(score, taken.count());
    }
}

// The clock is looked at every few hundred steps of any search, the closing gap's included:
// fixes strewn over one disc make every gap search long, and the scorer still stops at the
// limit, wherever it is. The fake clock moves a quarter second a look; the real time the scorer
// takes shows how much it searched between looks.
TEST(ContestScore, TimeLimitHoldsWhereverTheSearchIs) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> azimuth(0, 360), share(0, 1);
    std::vector<Corner> strewn;
    for (int i = 0; i < 3600; ++i) {
        strewn.push_back(Toward(Corner{}, azimuth(random), std::sqrt(share(random))));
    }
    ScoreOnFakeClock(Fly(strewn, 0, 1).flight, 50, 0.25,
                     [](const FlightScore& score, double taken) {
                         EXPECT_LE(score.seconds, 50.5);
                         // Two hundred looks of a few hundred steps each: milliseconds, where a
                         // search that looks too seldom takes seconds.
                         EXPECT_LT(taken, 1.0);
                     });
}

// The set-up is under the limit too: the free distance's programme and the closed searches'
// tables are not begun once the time is spent, so a long flight comes back at once with the
// best found. The fake clock is spent at its first look; the real time shows the work after it.
TEST(ContestScore, TimeLimitHoldsFromTheStart) {
    std::vector<Corner> circles;
    for (int i = 0; i < 60000; ++i) circles.push_back(Toward(Corner{}, i * 3.6, 10));
    double fastest = 1e9;
    ScoreOnFakeClock(Fly(circles, 0, 1).flight, 0.5, 1,
                     [&](const FlightScore& score, double taken) {
                         EXPECT_TRUE(score.best.flown);
                         EXPECT_GE(score.bound, score.best.score);
                         fastest = std::min(fastest, taken);
                     });
    // Tens of milliseconds to read the fixes, where a set-up that ignores the limit takes a
    // second; the fastest rule set, as the machine may be busy.
    EXPECT_LT(fastest, 0.3);
}

// One scorer for the three rule sets shares its searches; each result is the one the rule set
// gets alone, route and all.
TEST(ContestScore, ScorerOfAllRulesMatchesEachAlone) {
    const Flown triangle = Fly(Triangle(90, 0.3, 0.35, 0.35, 2), 40);
    const std::vector<ContestRules> all{ContestRules::WeGlide, ContestRules::XContest,
                                        ContestRules::Olc};
    FlightScorer scorer(triangle.flight, ScoreOptions{}, all);
    for (const ContestRules rules : all) {
        SCOPED_TRACE(ContestRulesName(rules));
        const FlightScore shared = scorer.Score(rules), alone = Score(triangle.flight, rules);
        EXPECT_TRUE(shared.optimal);
        ASSERT_EQ(shared.types.size(), alone.types.size());
        for (std::size_t t = 0; t < alone.types.size(); ++t) {
            const ShapeScore &a = shared.types[t], &b = alone.types[t];
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.score, b.score) << a.type;
            EXPECT_EQ(a.legsKm, b.legsKm) << a.type;
            EXPECT_EQ(a.turnpoints.size(), b.turnpoints.size()) << a.type;
        }
        EXPECT_EQ(shared.best.type, alone.best.type);
        EXPECT_EQ(shared.bound, alone.bound);
    }
}

// Each better route is handed over while the searches go on, not proven, each scoring more than
// the one before and none more than the result; weglide's is its free distance.
TEST(ContestScore, BetterRoutesAreHandedOverBeforeTheProof) {
    const Flown triangle = Fly(Triangle(90, 0.3, 0.35, 0.35, 2), 40);
    for (const ContestRules rules :
         {ContestRules::XContest, ContestRules::Olc, ContestRules::WeGlide}) {
        SCOPED_TRACE(ContestRulesName(rules));
        std::vector<FlightScore> found;
        ScoreOptions options;
        options.rules = rules;
        options.improved = [&](const FlightScore& score) { found.push_back(score); };
        const FlightScore result = ScoreFlight(triangle.flight, options);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front().best.type, rules == ContestRules::Olc ? "classic" : "free");
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_FALSE(found[i].optimal);
            EXPECT_EQ(found[i].rules, rules);
            EXPECT_FALSE(found[i].best.turnpoints.empty());
            EXPECT_LE(found[i].best.score, result.best.score);
            if (i > 0) {
                EXPECT_GT(found[i].best.score, found[i - 1].best.score);
            }
            if (rules == ContestRules::WeGlide) {
                EXPECT_EQ(found[i].best.type, "free");
            }
        }
        EXPECT_TRUE(result.optimal);
    }
}

TEST(ContestScore, FlightsWithoutARouteScoreNothing) {
    IgcFlight empty;
    IgcFlight standing = Fly({Corner{}, Corner{}}, 0).flight;
    IgcFlight invalid = Fly({Corner{}, Toward(Corner{}, 0, 20)}).flight;
    for (IgcFix& fix : invalid.fixes) fix.valid = false;
    for (const IgcFlight* flight : {&empty, &standing, &invalid}) {
        for (const ContestRules rules :
             {ContestRules::XContest, ContestRules::Olc, ContestRules::WeGlide}) {
            const FlightScore score = Score(*flight, rules);
            EXPECT_EQ(score.best.score, 0);
            EXPECT_TRUE(score.optimal);
        }
    }
}

}  // namespace

// The sum a pilot can redo from the shapes' own figures.
TEST(ContestScore, BreakdownSpellsOutTheScore) {
    const auto shape = [](const char* type, double km, double closingKm, double multiplier,
                          double score) {
        ShapeScore s;
        s.type = type;
        s.flown = km > 0;
        s.closed = closingKm >= 0;
        s.distanceKm = km;
        s.closingKm = std::max(closingKm, 0.0);
        s.multiplier = multiplier;
        s.score = score;
        return s;
    };
    const auto scored = [](ContestRules rules, std::vector<ShapeScore> types) {
        FlightScore score;
        score.rules = rules;
        score.types = std::move(types);
        score.best = score.types.front();
        return score;
    };
    const ShapeScore weglideFree = shape("free", 161.7, -1, 1, 191.4);
    const ShapeScore noTriangle = shape("fai_triangle", 0, 0, 0.3, 0);
    struct Case {
        FlightScore score;
        const char* text;
    };
    const Case cases[] = {
        {scored(ContestRules::XContest, {shape("closed_flat_triangle", 156.2, 2.2, 1.4, 215.6)}),
         "closed flat triangle 154.0 km \u00d7 1.4 = 215.6 points"},
        {scored(ContestRules::XContest, {shape("free", 80.31, -1, 1, 80.31)}),
         "free 80.3 km \u00d7 1 = 80.3 points"},
        {scored(ContestRules::WeGlide, {weglideFree, shape("fai_triangle", 50, 0.5, 0.3, 14.85),
                                        shape("out_and_return", 148.5, 0, 0.2, 29.7)}),
         "free 161.7 km + out-and-return bonus 29.7 = 191.4 points"},
        {scored(ContestRules::WeGlide, {shape("free", 161.7, -1, 100 / 110.0, 147.0), noTriangle,
                                        shape("out_and_return", 0, 0, 0.2, 0)}),
         "free 161.7 km \u00d7 0.9091 = 147.0 points"},
        {scored(ContestRules::WeGlide,
                {shape("free", 40, -1, 1, 0), noTriangle, shape("out_and_return", 20, 0, 0.2, 4)}),
         "free 40.0 km + out-and-return bonus 4.0 = 44.0, below 50: 0 points"},
        {scored(ContestRules::Olc,
                {shape("plus", 329.88, -1, 1, 329.88), shape("classic", 300, -1, 1, 300),
                 shape("fai_triangle", 100, 0.4, 1, 99.6)}),
         "classic 300.0 km + 0.3 \u00d7 FAI triangle 99.6 km = 329.9 points"},
        {scored(ContestRules::XContest, {shape("free", 0, -1, 1, 0)}), "no route"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScoreBreakdown(c.score), c.text);
}
