#include "core/scoring/route_geometry.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_F = 1 / 298.257223563;
constexpr double WGS84_B = WGS84_A * (1 - WGS84_F);
constexpr double SMALLEST_CURVATURE_RADIUS = WGS84_B * WGS84_B / WGS84_A;
// Half the meridian: no geodesic is longer.
constexpr double LONGEST_GEODESIC = 20003931.46;
// Covers the rounding of the Earth-centred coordinates (nanometres) many times over.
constexpr double ROUNDING_MARGIN = 1e-6;
// Below this chord the circle's bound exceeds the geodesic by under 2 mm and costs less.
constexpr double SECTION_ARC_FROM_M = 50000;
// Widens each box beyond the rounding of the rotation into the boxes' frame (nanometres).
constexpr double BOX_MARGIN_M = 1e-6;

GeoPoint EarthCentred(double latitude, double longitude) {
    constexpr double e2 = WGS84_F * (2 - WGS84_F);
    const double phi = latitude * std::numbers::pi / 180,
                 lambda = longitude * std::numbers::pi / 180;
    const double n = WGS84_A / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    return {n * std::cos(phi) * std::cos(lambda), n * std::cos(phi) * std::sin(lambda),
            n * (1 - e2) * std::sin(phi)};
}

double Far(double v, double low, double high) {
    return std::max(std::abs(v - low), std::abs(v - high));
}

double Dot(const GeoPoint& a, const GeoPoint& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

GeoPoint Cross(const GeoPoint& a, const GeoPoint& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

GeoPoint Unit(const GeoPoint& p) {
    const double norm = std::sqrt(Dot(p, p));
    return {p.x / norm, p.y / norm, p.z / norm};
}

// The axes of the boxes' frame: along the flight (from the first fix to the last, level at the
// first fix), up, and across. Points must not be empty.
std::array<GeoPoint, 3> FlightAxes(const std::vector<GeoPoint>& points) {
    const GeoPoint &first = points.front(), &last = points.back();
    const GeoPoint up = Unit(first);
    GeoPoint along{last.x - first.x, last.y - first.y, last.z - first.z};
    const double rise = Dot(along, up);
    along = {along.x - rise * up.x, along.y - rise * up.y, along.z - rise * up.z};
    // A flight that ends where it started: any level direction will do.
    if (Dot(along, along) < 1) {
        along = Cross(up, std::abs(up.z) < 0.9 ? GeoPoint{0, 0, 1} : GeoPoint{1, 0, 0});
    }
    along = Unit(along);
    return {along, up, Cross(along, up)};
}

GeoBox Merge(const GeoBox& a, const GeoBox& b) {
    return {
        {std::min(a.low.x, b.low.x), std::min(a.low.y, b.low.y), std::min(a.low.z, b.low.z)},
        {std::max(a.high.x, b.high.x), std::max(a.high.y, b.high.y), std::max(a.high.z, b.high.z)}};
}

}  // namespace

double ChordMetres(const GeoPoint& a, const GeoPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double GeodesicUpperBound(double chord) {
    constexpr double PER_CHORD = 1 / (2 * SMALLEST_CURVATURE_RADIUS);
    const double half = chord * PER_CHORD;
    if (half >= 1) return LONGEST_GEODESIC;
    // asin x / x = 1 + x^2 / 6 + 3 x^4 / 40 + the rest, whose coefficients fall from 5 / 112
    // on, so the rest is at most 5 / 112 x^6 / (1 - x^2), and below x = 1/4 at most
    // 5 / 112 x 16 / 15 x^6: an upper bound without the asin, which the searches ask for
    // millions of times.
    double arcPerChord;
    if (half < 0.25) {
        const double x2 = half * half;
        arcPerChord = 1 + x2 * (1.0 / 6 + x2 * (3.0 / 40 + x2 * (5.0 / 112 * 16 / 15)));
    } else {
        arcPerChord = std::asin(half) / half;
    }
    return std::min(LONGEST_GEODESIC, chord * arcPerChord * (1 + 1e-12) + ROUNDING_MARGIN);
}

double MaxChord(const GeoBox& box, const GeoPoint& p) {
    const double dx = Far(p.x, box.low.x, box.high.x), dy = Far(p.y, box.low.y, box.high.y),
                 dz = Far(p.z, box.low.z, box.high.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double MaxChord(const GeoBox& a, const GeoBox& b) {
    const double dx = std::max(a.high.x - b.low.x, b.high.x - a.low.x),
                 dy = std::max(a.high.y - b.low.y, b.high.y - a.low.y),
                 dz = std::max(a.high.z - b.low.z, b.high.z - a.low.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double MinChord(const GeoBox& a, const GeoBox& b) {
    const double dx = std::max({0.0, a.low.x - b.high.x, b.low.x - a.high.x}),
                 dy = std::max({0.0, a.low.y - b.high.y, b.low.y - a.high.y}),
                 dz = std::max({0.0, a.low.z - b.high.z, b.low.z - a.high.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double SectionArcMetres(const GeoPoint& a, const GeoPoint& b) {
    // The section is an ellipse of semi-axes WGS84_A along u (horizontal, in the plane) and
    // minor along v = n x u; a point at angle t is A cos t u + minor sin t v, and the arc element
    // is A sqrt(1 - k2 cos^2 t) dt with k2 = 1 - minor^2 / A^2. The series of that square root
    // has only negative terms after the first, so cutting it after the cos^6 term keeps an upper
    // bound (the rest is below 0.1 mm on 1000 km).
    double nx = a.y * b.z - a.z * b.y, ny = a.z * b.x - a.x * b.z, nz = a.x * b.y - a.y * b.x;
    const double norm = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (norm == 0) return ChordMetres(a, b) == 0 ? 0 : LONGEST_GEODESIC;
    nx /= norm, ny /= norm, nz /= norm;
    double ux = ny, uy = -nx;
    const double horizontal = std::sqrt(ux * ux + uy * uy);
    if (horizontal < 1e-12) {  // the equator's plane
        ux = 1, uy = 0;
    } else {
        ux /= horizontal, uy /= horizontal;
    }
    const double vx = -nz * uy, vy = nz * ux, vz = nx * uy - ny * ux;
    const double minor =
        1 / std::sqrt((vx * vx + vy * vy) / (WGS84_A * WGS84_A) + vz * vz / (WGS84_B * WGS84_B));
    const double k2 = 1 - minor * minor / (WGS84_A * WGS84_A);
    // cos t and sin t of each point (off the unit circle by rounding only, which moves the arc
    // by picometres).
    const auto angle = [&](const GeoPoint& p) {
        return std::pair{(p.x * ux + p.y * uy) / WGS84_A, (p.x * vx + p.y * vy + p.z * vz) / minor};
    };
    const auto [c1, s1] = angle(a);
    const auto [c2, s2] = angle(b);
    const double sine = c1 * s2 - s1 * c2, cosine = c1 * c2 + s1 * s2;
    // Up to 0.15 rad (960 km) the span's arc tangent is its series cut after a positive term, which
    // stays above it by under 0.1 nanoradian (half a millimetre) at a third of atan2's cost; the
    // arc grows with the span, so it stays an upper bound.
    double span;
    if (cosine > 0 && std::abs(sine) <= 0.15 * cosine) {
        const double t = std::abs(sine) / cosine, t2 = t * t;
        span = t * (1 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 / 9))));
    } else {
        span = std::abs(std::atan2(sine, cosine));
    }
    // The integrals of cos^2, cos^4, cos^6 from t1 to t2 are t-linear terms plus multiples of
    // sin 2t, sin 4t, sin 6t; the direction of travel decides the sign of the sine terms.
    const auto sines = [](double c, double s) {
        const double sin2 = 2 * s * c, cos2 = c * c - s * s;
        const double sin4 = 2 * sin2 * cos2, cos4 = 2 * cos2 * cos2 - 1;
        return std::array<double, 3>{sin2, sin4, sin4 * cos2 + cos4 * sin2};
    };
    const std::array<double, 3> from = sines(c1, s1), to = sines(c2, s2);
    const double direction = sine >= 0 ? 1 : -1;
    const double d2 = direction * (to[0] - from[0]), d4 = direction * (to[1] - from[1]),
                 d6 = direction * (to[2] - from[2]);
    const double cos2 = span / 2 + d2 / 4, cos4 = 3 * span / 8 + d2 / 4 + d4 / 32,
                 cos6 = 5 * span / 16 + 15 * d2 / 64 + 3 * d4 / 64 + d6 / 192;
    const double arc =
        WGS84_A * (span - k2 / 2 * cos2 - k2 * k2 / 8 * cos4 - k2 * k2 * k2 / 16 * cos6);
    return std::min(LONGEST_GEODESIC, arc * (1 + 1e-12) + ROUNDING_MARGIN);
}

double GeodesicMetres(double lat1, double lon1, double lat2, double lon2) {
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres);
    return metres;
}

RouteGeometry::RouteGeometry(std::vector<double> latitudes, std::vector<double> longitudes)
    : latitudes_(std::move(latitudes)), longitudes_(std::move(longitudes)) {
    points_.reserve(latitudes_.size());
    for (std::size_t i = 0; i < latitudes_.size(); ++i) {
        points_.push_back(EarthCentred(latitudes_[i], longitudes_[i]));
    }
    std::vector<GeoBox> level;
    if (!points_.empty()) {
        const std::array<GeoPoint, 3> axes = FlightAxes(points_);
        framePoints_.reserve(points_.size());
        for (const GeoPoint& p : points_) {
            const GeoPoint q{Dot(p, axes[0]), Dot(p, axes[1]), Dot(p, axes[2])};
            framePoints_.push_back(q);
            level.push_back({{q.x - BOX_MARGIN_M, q.y - BOX_MARGIN_M, q.z - BOX_MARGIN_M},
                             {q.x + BOX_MARGIN_M, q.y + BOX_MARGIN_M, q.z + BOX_MARGIN_M}});
        }
    }
    boxes_.push_back(std::move(level));
    while (boxes_.back().size() > 1) {
        const std::vector<GeoBox>& below = boxes_.back();
        std::vector<GeoBox> above;
        for (std::size_t b = 0; b < below.size(); b += 2) {
            above.push_back(b + 1 < below.size() ? Merge(below[b], below[b + 1]) : below[b]);
        }
        boxes_.push_back(std::move(above));
    }
}

double RouteGeometry::Geodesic(std::size_t i, std::size_t j) const {
    if (i == j) return 0;
    return GeodesicMetres(latitudes_[i], longitudes_[i], latitudes_[j], longitudes_[j]);
}

double RouteGeometry::GeodesicAtMost(std::size_t i, std::size_t j) const {
    const double chord = Chord(i, j);
    return chord < SECTION_ARC_FROM_M ? GeodesicUpperBound(chord)
                                      : SectionArcMetres(points_[i], points_[j]);
}

std::size_t RouteGeometry::TileRuns(std::size_t first, std::size_t last,
                                    std::pair<int, std::size_t>* runs) const {
    std::size_t count = 0;
    for (std::size_t lo = first; lo <= last;) {
        // The largest run that starts at lo and ends by last.
        const int level = std::min({lo == 0 ? TopLevel() : std::countr_zero(lo),
                                    int(std::bit_width(last - lo + 1)) - 1, TopLevel()});
        runs[count++] = {level, lo >> level};
        lo += std::size_t(1) << level;
    }
    return count;
}

RouteGeometry::Gap RouteGeometry::ClosingGap(std::size_t last, std::size_t first, bool exact,
                                             SearchBudget* budget) const {
    Gap best{exact ? Geodesic(last, first) : Chord(last, first), last, first};
    if (first <= last) return {0, first, first};
    // Pairs of runs, one inside [0, last] and one inside [first, end), nearest first. The stack
    // is kept between calls: the closed searches ask for gaps a hundred thousand times.
    struct Pair {
        int levelA, levelB;
        std::size_t a, b;
        double bound;
    };
    thread_local std::vector<Pair> stack;
    stack.clear();
    // Runs that lie wholly inside the prefix or the suffix, largest first.
    std::array<std::pair<int, std::size_t>, 2 * 64> prefix, suffix;
    const std::size_t prefixRuns = TileRuns(0, last, prefix.data());
    const std::size_t suffixRuns = TileRuns(first, Size() - 1, suffix.data());
    // A run that lies too far from the whole other side pairs with none of its runs.
    GeoBox prefixBox = boxes_[prefix[0].first][prefix[0].second];
    for (std::size_t p = 1; p < prefixRuns; ++p) {
        prefixBox = Merge(prefixBox, boxes_[prefix[p].first][prefix[p].second]);
    }
    GeoBox suffixBox = boxes_[suffix[0].first][suffix[0].second];
    std::size_t nearSuffixRuns = 0;
    for (std::size_t r = 0; r < suffixRuns; ++r) {
        const GeoBox& box = boxes_[suffix[r].first][suffix[r].second];
        suffixBox = Merge(suffixBox, box);
        if (MinChord(box, prefixBox) < best.metres) suffix[nearSuffixRuns++] = suffix[r];
    }
    for (std::size_t p = 0; p < prefixRuns; ++p) {
        const auto [la, a] = prefix[p];
        if (MinChord(boxes_[la][a], suffixBox) >= best.metres) continue;
        for (std::size_t r = 0; r < nearSuffixRuns; ++r) {
            const auto [lb, b] = suffix[r];
            const double bound = MinChord(boxes_[la][a], boxes_[lb][b]);
            if (bound < best.metres) stack.push_back({la, lb, a, b, bound});
        }
    }
    // The nearest pair on top: the gap it gives prunes the others.
    std::sort(stack.begin(), stack.end(),
              [](const Pair& x, const Pair& y) { return x.bound > y.bound; });
    while (!stack.empty()) {
        if (budget && budget->Expired() && !exact) {
            for (const Pair& left : stack) best.metres = std::min(best.metres, left.bound);
            return best;
        }
        const Pair pair = stack.back();
        stack.pop_back();
        if (pair.bound >= best.metres) continue;
        if (pair.levelA == 0 && pair.levelB == 0) {
            const double chord = Chord(pair.a, pair.b);
            if (chord >= best.metres) continue;
            const double metres = exact ? Geodesic(pair.a, pair.b) : chord;
            if (metres < best.metres) best = {metres, pair.a, pair.b};
            continue;
        }
        // Split the larger run; the nearer half goes on top of the stack.
        const bool splitA = pair.levelA >= pair.levelB;
        const int level = (splitA ? pair.levelA : pair.levelB) - 1;
        const std::size_t block = splitA ? pair.a : pair.b;
        std::array<Pair, 2> halves;
        int count = 0;
        for (std::size_t child = 2 * block; child <= 2 * block + 1 && child < Blocks(level);
             ++child) {
            const int la = splitA ? level : pair.levelA, lb = splitA ? pair.levelB : level;
            const std::size_t a = splitA ? child : pair.a, b = splitA ? pair.b : child;
            const double bound = MinChord(boxes_[la][a], boxes_[lb][b]);
            if (bound < best.metres) halves[count++] = {la, lb, a, b, bound};
        }
        if (count == 2 && halves[0].bound < halves[1].bound) std::swap(halves[0], halves[1]);
        stack.insert(stack.end(), halves.begin(), halves.begin() + count);
    }
    return best;
}
