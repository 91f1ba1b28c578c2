#pragma once
// Exact searches for the longest contest routes through the fixes of a RouteGeometry.
//
// The searches prove their result: every route they leave unexamined is bounded from above
// (chord bounds of RouteGeometry, the triangle inequality of the geodesic), and the result
// is the best route up to ROUTE_TOLERANCE_M; `bound` is the proven upper bound. When the budget
// runs out they finish at once with the best route so far and a larger bound.

#include <cstddef>
#include <vector>

#include "core/scoring/route_geometry.h"

// How close to the proven bound a route must come to count as the best: a hundredth of the
// contests' 10 m rounding step. Searching closer only splits ties among equal routes.
inline constexpr double ROUTE_TOLERANCE_M = 0.1;

struct FoundRoute {
    std::vector<std::size_t> points;  // fix positions in the geometry, in time order
    double metres = 0;                // the objective of the route, exact
    double bound = 0;                 // no route of the shape scores above this
    bool found = false;               // false when no route has the shape
    RouteGeometry::Gap gap;           // closed shapes: the closing gap
};

// A start, legs - 1 turn points and a finish, any of them coinciding; maximises the sum of the
// legs. Empty masks allow every fix as start or finish. One search gives the best route of each
// number of legs up to `legs` (element k - 1 has k legs): the programme passes through them.
std::vector<FoundRoute> LongestPaths(const RouteGeometry& geometry, int legs,
                                     const std::vector<char>& startAllowed,
                                     const std::vector<char>& finishAllowed, SearchBudget& budget);

struct ClosedShape {
    bool operator==(const ClosedShape&) const = default;

    int corners = 3;            // 3: triangle; 2: out and return (the leg flown twice)
    double gapShare = 0;        // the closing gap allowed as a share of the distance, or
    double gapMetres = 0;       // in metres
    bool fai = false;           // every leg at least 28 % of the distance
    bool faiFrom500Km = false;  // or, from 500 km, every leg 25 % to 45 %
};

// Maximises the distance less the closing gap. The corners in time order; the closing gap runs from
// a fix at or before the first corner to one at or after the last. `known` holds routes found
// for other shapes: the search starts from the best of them that has this shape (a route closed
// within 5 % is one closed within 20 %), so that it prunes from the start.
FoundRoute BestClosedRoute(const RouteGeometry& geometry, const ClosedShape& shape,
                           const std::vector<FoundRoute>& known, SearchBudget& budget);

// Whether the corners' legs (in metres, cyclic) and gap meet the shape, and its objective.
bool ShapeHolds(const ClosedShape& shape, const std::vector<double>& legs, double gap);
double ShapeObjective(const std::vector<double>& legs, double gap);
