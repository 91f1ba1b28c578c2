// The longest badge route against an exhaustive search of every choice of turn points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/analysis/badge_route.h"
#include "core/analysis/task_zones.h"

namespace {

// A glider wandering for `count` fixes: glides of a few kilometres in changing directions and
// circles, so that many fixes are near-equal turn points.
std::vector<BadgePlace> Wandering(unsigned seed, int count) {
    // A fixed seed repeats the path on one standard library; another may draw different numbers,
    // which does no harm since the expected length is searched from the same path.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> turn(-1.2, 1.2);
    std::vector<BadgePlace> places;
    double latitude = 47, longitude = 11, heading = 0;
    for (int i = 0; i < count; ++i) {
        // The heading changes every 12 fixes by up to 1.2 radians, and every 36 by up to 3.6,
        // enough to turn back.
        if (i % 12 == 0) heading += turn(random) * (i % 36 == 0 ? 3 : 1);
        latitude += 0.02 * std::cos(heading);
        longitude += 0.03 * std::sin(heading);
        places.push_back({latitude, longitude});
    }
    return places;
}

}  // namespace

TEST(BadgeRoute, LongestRouteMatchesTheExhaustiveSearch) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        const std::vector<BadgePlace> places = Wandering(seed, 90);
        const std::size_t n = places.size();
        std::vector<std::vector<double>> d(n, std::vector<double>(n));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                d[i][j] = EarthDistance(EarthModel::Wgs84, places[i].latitude, places[i].longitude,
                                        places[j].latitude, places[j].longitude);
        double longest = 0;
        // The turn points keep the order of flight. Equal indices add a leg of 0, so routes with
        // fewer than three turn points are covered too.
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a; b < n; ++b)
                for (std::size_t c = b; c < n; ++c)
                    longest = std::max(longest, d[0][a] + d[a][b] + d[b][c] + d[c][n - 1]);
        const BadgeRoute route = LongestBadgeRoute(places);
        // The search may miss the true longest by a metre, but the length it reports must match
        // its own points to a micrometre, as checked below.
        EXPECT_NEAR(route.metres, longest, 1.0) << seed;
        ASSERT_GE(route.points.size(), 2u);
        EXPECT_EQ(route.points.front(), 0u);
        EXPECT_EQ(route.points.back(), n - 1);
        double legs = 0;
        for (std::size_t k = 1; k < route.points.size(); ++k)
            legs += d[route.points[k - 1]][route.points[k]];
        EXPECT_NEAR(legs, route.metres, 1e-6) << seed;
    }
}
