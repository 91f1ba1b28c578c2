#pragma once
// The fixes a contest route may use, placed for fast distance bounds: each fix as a point of the
// WGS84 ellipsoid in Earth-centred metres, and a tree of bounding boxes over runs of fixes.
//
// Route lengths are geodesics on the ellipsoid (GeographicLib). The searches bound them with the
// straight-line chord c between the same two points, which costs a few nanoseconds:
//   c <= geodesic <= 2 r asin(c / 2r),  r = b^2 / a (the smallest radius of curvature of WGS84).
// The left side holds because no path is shorter than the straight line. The right side: a
// geodesic's curvature as a space curve is its normal curvature, at most 1 / r; by Schur's
// comparison theorem a curve whose curvature never exceeds that of a circle of radius r spans a
// chord at least as long as the circle's arc of the same length. The upper bound exceeds the
// geodesic by about 1.4 cm on 100 km and 0.4 m on 300 km.
//
// Long legs get a tighter bound, the arc of the ellipse in which the plane through both points and
// the Earth's centre cuts the ellipsoid: a path on the surface, so no shorter than the geodesic,
// and longer by under 0.3 mm on 300 km and 1 cm on 900 km. It costs a fifth of a geodesic.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct GeoPoint {
    double x = 0, y = 0, z = 0;  // metres from the Earth's centre
};

struct GeoBox {
    GeoPoint low, high;
};

// Straight-line distance in metres.
double ChordMetres(const GeoPoint& a, const GeoPoint& b);
// The longest geodesic whose chord is `chord` metres long (the bound above).
double GeodesicUpperBound(double chord);
double MaxChord(const GeoBox& box, const GeoPoint& p);
double MaxChord(const GeoBox& a, const GeoBox& b);
double MinChord(const GeoBox& a, const GeoBox& b);

// The length of the central plane section's arc from a to b (the bound above), points on the
// ellipsoid; the shorter arc.
double SectionArcMetres(const GeoPoint& a, const GeoPoint& b);

// Geodesic distance in metres on WGS84.
double GeodesicMetres(double lat1, double lon1, double lat2, double lon2);

// Tells the searches when to stop. Every step of work (a node of a route search, a run of fixes
// opened, a pair of runs of a closing-gap search) is counted and the clock is looked at every
// few hundred steps, so that a time limit holds wherever the search is. Sticky once spent.
class SearchBudget {
public:
    explicit SearchBudget(std::function<bool()> expired) : expired_(std::move(expired)) {}
    bool Expired(std::size_t steps = 1) {
        if (spent_) return true;
        steps_ += steps;
        taken_ += steps;
        if (steps_ >= STEPS_PER_LOOK) {
            steps_ = 0;
            spent_ = expired_();
        }
        return spent_;
    }
    bool Spent() const { return spent_; }
    // The steps counted so far, for sharing the time between searches.
    std::size_t Taken() const { return taken_; }

private:
    // A few microseconds of the cheapest steps; the look itself costs tens of nanoseconds.
    static constexpr std::size_t STEPS_PER_LOOK = 256;
    std::function<bool()> expired_;
    std::size_t steps_ = 0, taken_ = 0;
    bool spent_ = false;
};

class RouteGeometry {
public:
    // Latitudes and longitudes in degrees, one pair per usable fix, in time order.
    RouteGeometry(std::vector<double> latitudes, std::vector<double> longitudes);

    std::size_t Size() const { return points_.size(); }
    const GeoPoint& Point(std::size_t i) const { return points_[i]; }
    double Geodesic(std::size_t i, std::size_t j) const;
    double Chord(std::size_t i, std::size_t j) const { return ChordMetres(points_[i], points_[j]); }
    // An upper bound of Geodesic(i, j) within a few millimetres, far cheaper than the geodesic.
    double GeodesicAtMost(std::size_t i, std::size_t j) const;

    // The boxes' frame: the points rotated so that the axes run along the flight, up and across.
    // A rotation keeps every chord, and the runs of a straight glide get thin boxes instead of
    // the axis-aligned boxes of a diagonal line, whose far corners would weaken every bound.
    const GeoPoint& FramePoint(std::size_t i) const { return framePoints_[i]; }
    // Level l holds the boxes, in the boxes' frame and a micrometre wider than their points, of
    // the runs [b * 2^l, (b + 1) * 2^l), cut at the last fix.
    int TopLevel() const { return int(boxes_.size()) - 1; }
    const GeoBox& Box(int level, std::size_t block) const { return boxes_[level][block]; }
    std::size_t Blocks(int level) const { return boxes_[level].size(); }

    // The shortest geodesic from a fix at or before `last` to a fix at or after `first` (which is
    // later), with the two fixes; `exact` false gives a lower bound from chords only. The pairs
    // of runs looked at count against the budget; a lower bound stops when it is spent, giving
    // the least the pairs left could hold.
    struct Gap {
        double metres = 0;
        std::size_t from = 0, to = 0;
    };
    Gap ClosingGap(std::size_t last, std::size_t first, bool exact,
                   SearchBudget* budget = nullptr) const;

private:
    // Writes the runs that tile the fixes first..last, each the largest that fits, in time order
    // (at most two a level), and returns how many.
    std::size_t TileRuns(std::size_t first, std::size_t last,
                         std::pair<int, std::size_t>* runs) const;

    std::vector<double> latitudes_, longitudes_;
    std::vector<GeoPoint> points_, framePoints_;
    std::vector<std::vector<GeoBox>> boxes_;
};
