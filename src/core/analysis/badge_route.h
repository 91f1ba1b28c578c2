#pragma once
// The longest distance a badge flight holds over turn points chosen after the flight: from the
// start point through up to three turn points, each a fix of the flight in time order, to the
// finish point; geodesics on the WGS84 ellipsoid, the longest found to within a metre.

#include <cstddef>
#include <vector>

struct BadgePlace {
    double latitude = 0;
    double longitude = 0;
};

struct BadgeRoute {
    double metres = 0;
    // Indices into the places: the start (0), the turn points, the finish (the last place). A
    // turn point that would add nothing is left out.
    std::vector<std::size_t> points;
};

// `places` in time order: the start point first, the finish point last.
BadgeRoute LongestBadgeRoute(const std::vector<BadgePlace>& places, std::size_t turnPoints = 3);
