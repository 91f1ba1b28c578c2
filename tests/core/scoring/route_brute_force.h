#pragma once
// The best routes by trying every combination of fixes: the reference the searches must meet on
// small tracks (tests and fuzzing).

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/scoring/route_search.h"

// Every pair of fixes for every leg: the longest route of `legs` legs ending at each fix.
inline double BrutePath(const RouteGeometry& g, int legs) {
    const std::size_t n = g.Size();
    std::vector<double> best(n, 0.0);
    for (int k = 0; k < legs; ++k) {
        std::vector<double> next(n, 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t i = 0; i <= j; ++i) {
                next[j] = std::max(next[j], best[i] + g.Geodesic(i, j));
            }
        }
        best = next;
    }
    return *std::max_element(best.begin(), best.end());
}

inline double BruteClosed(const RouteGeometry& g, const ClosedShape& shape, bool& found) {
    const std::size_t n = g.Size();
    std::vector<std::vector<double>> metres(n, std::vector<double>(n));
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) metres[a][b] = g.Geodesic(a, b);
    }
    // gap[a][b]: the nearest pair of a fix at or before a and one at or after b.
    std::vector<std::vector<double>> gap = metres;
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = n; b-- > 0;) {
            if (a > 0) gap[a][b] = std::min(gap[a][b], gap[a - 1][b]);
            if (b + 1 < n) gap[a][b] = std::min(gap[a][b], gap[a][b + 1]);
        }
    }
    double best = 0;
    found = false;
    const auto consider = [&](const std::vector<std::size_t>& corners) {
        std::vector<double> legs;
        for (std::size_t c = 0; c < corners.size(); ++c) {
            legs.push_back(metres[corners[c]][corners[(c + 1) % corners.size()]]);
        }
        const double closing = gap[corners.front()][corners.back()];
        if (!ShapeHolds(shape, legs, closing)) return;
        if (!found || ShapeObjective(legs, closing) > best) best = ShapeObjective(legs, closing);
        found = true;
    };
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a; b < n; ++b) {
            if (shape.corners == 2) {
                consider({a, b});
                continue;
            }
            for (std::size_t c = b; c < n; ++c) consider({a, b, c});
        }
    }
    return best;
}
