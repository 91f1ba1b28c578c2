// The route searches against every combination of fixes on small random tracks.
#include "core/scoring/route_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/scoring/route_brute_force.h"

namespace {

SearchBudget Unlimited() {
    return SearchBudget([] { return false; });
}

// A wandering track: steps of up to `step` degrees, some tracks folding back on
// themselves.
RouteGeometry RandomTrack(unsigned seed, std::size_t fixes, double step) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> move(-step, step);
    std::vector<double> lat{46.5}, lon{7.5};
    double headingLat = move(random), headingLon = move(random);
    while (lat.size() < fixes) {
        if (random() % 8 == 0) {
            headingLat = move(random);
            headingLon = move(random);
        }
        lat.push_back(lat.back() + headingLat + move(random) * 0.3);
        lon.push_back(lon.back() + headingLon + move(random) * 0.3);
    }
    return RouteGeometry(lat, lon);
}

TEST(RouteSearch, LongestPathMatchesEveryCombination) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const RouteGeometry g = RandomTrack(seed, 40 + seed * 3, 0.01 * seed);
        // One programme gives the route of each number of legs up to its own.
        for (const int legs : {1, 2, 4, 6}) {
            SearchBudget budget = Unlimited();
            const std::vector<FoundRoute> routes = LongestPaths(g, legs, {}, {}, budget);
            for (int k = 1; k <= legs; ++k) {
                const FoundRoute& route = routes[k - 1];
                const double brute = BrutePath(g, k);
                ASSERT_TRUE(route.found);
                ASSERT_EQ(route.points.size(), std::size_t(k + 1));
                EXPECT_NEAR(route.metres, brute, ROUTE_TOLERANCE_M)
                    << "seed " << seed << " legs " << k << " of " << legs;
                EXPECT_GE(route.bound + 1e-6, brute);
            }
        }
    }
}

// Laps of one circle with a little noise: every fix has a near copy on each lap, and the
// longest paths tie across the laps.
RouteGeometry CirclingTrack(std::size_t fixes, std::size_t fixesALap, double radiusDegrees) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, radiusDegrees * 3e-4);
    std::vector<double> lat, lon;
    for (std::size_t t = 0; t < fixes; ++t) {
        const double angle = 2 * std::numbers::pi * double(t) / double(fixesALap);
        lat.push_back(46.5 + radiusDegrees * std::cos(angle) + noise(random));
        lon.push_back(7.5 + 1.45 * radiusDegrees * std::sin(angle) + noise(random));
    }
    return RouteGeometry(lat, lon);
}

// The runs of fixes in time order open every lap; the search must still be exact, and prove
// its route with little work.
TEST(RouteSearch, LongestPathOverManyLapsOfOneCircle) {
    const RouteGeometry g = CirclingTrack(1500, 10, 0.05);
    constexpr int LEGS = 2;
    SearchBudget budget = Unlimited();
    const FoundRoute route = LongestPaths(g, LEGS, {}, {}, budget).back();
    const double brute = BrutePath(g, LEGS);
    EXPECT_NEAR(route.metres, brute, ROUTE_TOLERANCE_M);
    EXPECT_GE(route.bound + 1e-6, brute);
    EXPECT_LE(route.bound - route.metres, ROUTE_TOLERANCE_M);
    // Runs of fixes alone take some 1,700,000 steps here; the cells of places under 700,000.
    EXPECT_LT(budget.Taken(), 1000000u);
}

std::vector<ClosedShape> ClosedShapes() {
    ClosedShape flat;
    flat.gapShare = 0.2;
    ClosedShape fai = flat;
    fai.fai = true;
    ClosedShape closedFai = fai;
    closedFai.gapShare = 0.05;
    ClosedShape outAndReturn;
    outAndReturn.corners = 2;
    outAndReturn.gapMetres = 1000;
    ClosedShape faiWithin1Km;
    faiWithin1Km.gapMetres = 1000;
    faiWithin1Km.fai = true;
    faiWithin1Km.faiFrom500Km = true;
    return {flat, fai, closedFai, outAndReturn, faiWithin1Km};
}

void ExpectBruteForceRoute(const RouteGeometry& g, const ClosedShape& shape,
                           const FoundRoute& route) {
    bool found = false;
    const double brute = BruteClosed(g, shape, found);
    // Routes no longer than the tolerance are not worth a search.
    if (found && brute > ROUTE_TOLERANCE_M) {
        ASSERT_TRUE(route.found);
        EXPECT_NEAR(route.metres, brute, ROUTE_TOLERANCE_M);
    } else {
        EXPECT_LE(route.metres, ROUTE_TOLERANCE_M);
    }
    EXPECT_GE(route.bound + 1e-6, brute);
}

TEST(RouteSearch, ClosedRoutesMatchEveryCombination) {
    const std::vector<ClosedShape> shapes = ClosedShapes();
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const RouteGeometry g = RandomTrack(seed * 7, 30 + seed * 3, 0.004 * seed);
        // Each shape alone, then started from the routes of the others, which a
        // search must take only where they have its shape.
        std::vector<FoundRoute> alone;
        for (const bool started : {false, true}) {
            for (std::size_t s = 0; s < shapes.size(); ++s) {
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << " shape " << s << (started ? " started" : ""));
                std::vector<FoundRoute> known;
                for (std::size_t other = 0; started && other < shapes.size(); ++other) {
                    if (other != s) known.push_back(alone[other]);
                }
                SearchBudget budget = Unlimited();
                const FoundRoute route = BestClosedRoute(g, shapes[s], known, budget);
                if (!started) alone.push_back(route);
                ExpectBruteForceRoute(g, shapes[s], route);
            }
        }
    }
}

// Tracks of `fixes` steps of `stepDegrees`, the step's heading (radians from
// north) given by fix, with noise of `noiseShare` of a step.
template <typename Heading>
RouteGeometry SteeredTrack(int fixes, double stepDegrees, double noiseShare, unsigned seed,
                           Heading heading) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, stepDegrees * noiseShare);
    std::vector<double> lat{46.5}, lon{7.5};
    for (int fix = 1; fix < fixes; ++fix) {
        lat.push_back(lat.back() + stepDegrees * std::cos(heading(fix)) + noise(random));
        lon.push_back(lon.back() + stepDegrees * std::sin(heading(fix)) + noise(random));
    }
    return RouteGeometry(lat, lon);
}

// A glide that never comes back holds no closed route, which the search shows
// without splitting its runs; one that turns back, by any angle, holds routes
// it must still find, and so does a zig-zag across a slow drift, whose every
// fix gets further along the drift.
TEST(RouteSearch, ClosedRoutesOfGlidesThatTurnBack) {
    std::vector<RouteGeometry> tracks;
    for (const double turnDegrees : {0, 20, 45, 70, 100, 135, 155, 170}) {
        for (const double stepDegrees : {0.0005, 0.003, 0.005}) {
            tracks.push_back(
                SteeredTrack(50, stepDegrees, 0.1, unsigned(turnDegrees) + 1, [&](int fix) {
                    return fix < 35 ? 0.3 : 0.3 + turnDegrees * std::numbers::pi / 180;
                }));
        }
    }
    // Two steps east, two west, drifting north: flat triangles close within 20 %
    // while the drift is under a quarter of a step (in degrees a sixth of a step
    // east at 46.5 degrees north), FAI triangles need a drift of more than 0.39
    // of a step.
    for (const double drift : {0.1, 0.17, 0.3, 0.52}) {
        for (const double stepDegrees : {0.001, 0.003}) {
            tracks.push_back(SteeredTrack(57, stepDegrees, 0.01, 3, [&](int fix) {
                return std::atan2((fix / 2) % 2 ? -1 : 1, drift);
            }));
        }
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        for (const ClosedShape& shape : ClosedShapes()) {
            SCOPED_TRACE(testing::Message() << "track " << t << " corners " << shape.corners
                                            << " share " << shape.gapShare << " fai " << shape.fai);
            SearchBudget budget = Unlimited();
            ExpectBruteForceRoute(tracks[t], shape, BestClosedRoute(tracks[t], shape, {}, budget));
        }
    }
}

TEST(RouteGeometry, ChordBoundsHoldTheGeodesic) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> lat(-89.9, 89.9), lon(-180, 180), near(-3, 3);
    for (int i = 0; i < 20000; ++i) {
        const double lat1 = lat(random), lon1 = lon(random);
        const double lat2 = i % 2 ? lat(random) : std::clamp(lat1 + near(random), -89.9, 89.9);
        const double lon2 = i % 2 ? lon(random) : lon1 + near(random);
        const RouteGeometry g({lat1, lat2}, {lon1, lon2});
        const double geodesic = g.Geodesic(0, 1), chord = g.Chord(0, 1);
        EXPECT_LE(chord, geodesic + 1e-6);
        EXPECT_GE(GeodesicUpperBound(chord), geodesic);
        const double arc = SectionArcMetres(g.Point(0), g.Point(1));
        EXPECT_GE(arc, geodesic);
        // Up to 300 km apart the section's arc is the geodesic to a millimetre.
        if (i % 2 == 0) {
            EXPECT_LE(arc, geodesic + 1e-3) << lat1 << " " << lon1 << " " << lat2;
        }
    }
    // The equator's plane, a meridian's, and one point twice.
    for (const auto& [lat1, lon1, lat2, lon2] : std::vector<std::array<double, 4>>{
             {0, 7, 0, 12}, {40, 7, 47, 7}, {-3, 7, 4, 7}, {46, 7, 46, 7}}) {
        const RouteGeometry g({lat1, lat2}, {lon1, lon2});
        EXPECT_GE(SectionArcMetres(g.Point(0), g.Point(1)), g.Geodesic(0, 1));
        EXPECT_LE(SectionArcMetres(g.Point(0), g.Point(1)), g.Geodesic(0, 1) + 1e-3);
    }
}

}  // namespace
