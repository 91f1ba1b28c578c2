/*
 * Checks a flight's fixes against a set of airspaces and gathers infringements and near misses.
 * The constructor prepares the airspaces once: a Shape holds the boundary as unit vectors and as a
 * flat polygon, with a padded box in degrees, and a Grid lists for each cell the shapes whose
 * boxes touch it. Check then takes the fixes in order, asks the grid for candidates, tests heights
 * before the dearer horizontal geometry, and folds fixes in contact into a Passage per airspace.
 * Shapes, airspaces and passages share one index, so an airspace that cannot be used still keeps
 * its place.
 */
#include "core/airspace/airspace_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <tuple>

#include "core/airspace/unit_sphere.h"

namespace {

constexpr double DEGREES = 180 / std::numbers::pi;
constexpr double INFINITE = std::numeric_limits<double>::infinity();
// WGS84's semi-major axis and first eccentricity squared.
constexpr double WGS84_A = 6378137;
constexpr double WGS84_E2 = 0.00669437999014;
// The grid's finest cell, and the most entries it may hold: large airspaces get coarser cells.
constexpr double FINEST_CELL_DEGREES = 0.05;
// 512 cells of 0.05 degrees span 25.6 degrees; over a wider area the number stays at 512 and the
// cells grow.
constexpr int MOST_CELLS_ALONG = 512;
constexpr std::size_t MOST_GRID_ENTRIES = 4000000;

// The ellipsoid's mean radius of curvature, sqrt(M N), at a latitude.
double MeanRadius(double latitudeRadians) {
    // Gives about 6356752 m at the equator and 6399594 m at the poles, where the ellipsoid is
    // flattest.
    const double s = std::sin(latitudeRadians);
    const double w = 1 - WGS84_E2 * s * s;
    return WGS84_A * std::sqrt(1 - WGS84_E2) / w;
}

// The height of a fix above a limit; none when the limit needs the terrain.
std::optional<double> HeightAbove(const AirspaceLimit& limit, double gnss, double pressure) {
    // The infinities are signed for the use Check makes of them: a floor on the ground is
    // infinitely far below the fix, and an unlimited ceiling, once Check has negated the result,
    // leaves infinite room above it. Neither then holds a fix outside.
    switch (limit.reference) {
        case LimitReference::Surface:
            return INFINITE;
        case LimitReference::Unlimited:
            return -INFINITE;
        case LimitReference::MeanSeaLevel:
            return gnss - limit.metres;
        case LimitReference::FlightLevel:
            return pressure - limit.metres;
        case LimitReference::AboveGround:
            return std::nullopt;
    }
    return std::nullopt;
}

// Turns the infinite gap of a ground floor or an unlimited ceiling into none, the form
// DeepestPoint uses for a limit with no distance to give.
std::optional<double> Finite(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

}  // namespace

struct AirspaceChecker::Shape {
    bool usable = false;
    UnitVector centre, east, north;
    std::vector<double> xs, ys;  // the boundary in the gnomonic plane
    std::vector<UnitVector> points;
    std::vector<UnitVector> normals;  // of each edge's great circle; zero for a repeated point
    double radius = 0;                // metres
    // Where a fix can be inside or within the margin, in degrees.
    double boxSouth = 0, boxNorth = 0, boxWest = 0, boxEast = 0;

    Shape(const Airspace& airspace, const AirspaceMargin& margin);
    bool Inside(const UnitVector& p) const;
    double MetresToBoundary(const UnitVector& p) const;
};

AirspaceChecker::Shape::Shape(const Airspace& airspace, const AirspaceMargin& margin) {
    const std::vector<AirspacePoint>& boundary = airspace.boundary;
    // An early return leaves usable false. The grid then gets no entry for the shape, so Check
    // does not come to it.
    if (boundary.size() < 3) return;
    UnitVector sum;
    double lowLat = 90, highLat = -90, lowLon = 180, highLon = -180;
    for (const AirspacePoint& b : boundary) {
        points.push_back(UnitVectorOf(b.latitude, b.longitude));
        sum = {sum.x + points.back().x, sum.y + points.back().y, sum.z + points.back().z};
        lowLat = std::min(lowLat, b.latitude);
        highLat = std::max(highLat, b.latitude);
        lowLon = std::min(lowLon, b.longitude);
        highLon = std::max(highLon, b.longitude);
    }
    // Points spread evenly round the globe cancel out, and a sum near zero has no direction to
    // serve as the middle.
    if (Norm(sum) < 1e-9) return;
    centre = Scaled(sum, 1 / Norm(sum));
    const UnitVector up{0, 0, 1};
    east = Cross(up, centre);
    // At a pole the cross product with the axis vanishes, so a fixed direction stands in for east;
    // the plane only needs two perpendicular axes, whichever way they are turned.
    east = Norm(east) < 1e-9 ? UnitVector{0, 1, 0} : Scaled(east, 1 / Norm(east));
    north = Cross(centre, east);
    double longestEdge = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const UnitVector& a = points[i];
        const UnitVector& b = points[(i + 1) % points.size()];
        // Cosine of the angle from the middle, and the divisor of the projection. The limit of 0.1
        // is about 84 degrees, short of the 90 where the projected point would run off to
        // infinity.
        const double d = Dot(a, centre);
        // Beyond a quarter of the globe from its middle the plane cannot hold the boundary.
        if (d < 0.1) return;
        xs.push_back(Dot(a, east) / d);
        ys.push_back(Dot(a, north) / d);
        const UnitVector n = Cross(a, b);
        const double length = Norm(n);
        normals.push_back(length > 1e-15 ? Scaled(n, 1 / length) : UnitVector{});
        longestEdge = std::max(longestEdge, Norm(Minus(a, b)));
    }
    radius = MeanRadius(std::asin(std::clamp(centre.z, -1.0, 1.0)));
    // A great circle between two points bends towards the pole past both: by less than a
    // quarter of the edge's angle squared times (1 + tan latitude).
    const double highest = std::min(std::max(std::abs(lowLat), std::abs(highLat)), 89.0);
    // The chord length stands for the edge's angle in radians. An edge of 0.01 (some 64 km) at
    // latitude 45 gives 0.0001 / 4 * 2 = 0.00005, or about 0.003 degrees of extra box.
    const double bend = longestEdge * longestEdge / 4 * (1 + std::tan(highest / DEGREES));
    const double pad = (margin.horizontalMetres / radius + bend) * DEGREES;
    boxSouth = std::max(lowLat - pad, -90.0);
    boxNorth = std::min(highLat + pad, 90.0);
    const double widest =
        std::cos(std::min(std::max(std::abs(boxSouth), std::abs(boxNorth)), 89.0) / DEGREES);
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees a pad of 0.01
    // has to become 0.02 to cover the same ground.
    const double lonPad = pad / widest;
    // Across the date line the box takes every longitude.
    if (highLon - lowLon > 180 || lonPad > 90) {
        boxWest = -180;
        boxEast = 180;
    } else {
        boxWest = lowLon - lonPad;
        boxEast = highLon + lonPad;
    }
    usable = true;
}

// Projects the point as the boundary was projected, then counts the edges crossed by a ray towards
// greater x; an odd count is inside. For a square with corners at plus and minus 1, the point (0,
// 0) crosses only the edge at x = 1, so it is inside.
bool AirspaceChecker::Shape::Inside(const UnitVector& p) const {
    const double d = Dot(p, centre);
    // A point on the far half of the globe would otherwise project to the mirror image of its
    // antipode and could land within the polygon.
    if (d <= 0) return false;
    const double x = Dot(p, east) / d, y = Dot(p, north) / d;
    bool inside = false;
    for (std::size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++) {
        // Comparing with > at both ends counts a corner shared by two edges consistently, and
        // drops edges level with the ray, so the division below has a divisor other than zero.
        if ((ys[i] > y) != (ys[j] > y) &&
            x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) {
            inside = !inside;
        }
    }
    return inside;
}

// The distance carries no sign: it is the same measure for a fix inside and one outside, and the
// caller has to know which from Inside.
double AirspaceChecker::Shape::MetresToBoundary(const UnitVector& p) const {
    // Squared chords compare as the angles do and stay exact for short distances.
    double best = INFINITE;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const UnitVector& a = points[i];
        const UnitVector& b = points[(i + 1) % points.size()];
        const UnitVector& n = normals[i];
        const UnitVector toA = Minus(p, a);
        best = std::min(best, Dot(toA, toA));
        // Signed distance from the plane of the edge's great circle; taking it off along the
        // normal leaves the point's shadow in that plane.
        const double s = Dot(p, n);
        const UnitVector q = Minus(p, Scaled(n, s));  // p in the edge's plane
        const double length = Norm(q);
        // The shadow, stretched to the sphere, is the nearest point of the great circle, but it
        // counts only when it falls between a and b. Elsewhere the nearest point of the edge is
        // one of its ends, already compared above.
        if (length > 0 && Dot(Cross(a, q), n) >= 0 && Dot(Cross(q, b), n) >= 0) {
            const UnitVector toFoot = Minus(p, Scaled(q, 1 / length));
            best = std::min(best, Dot(toFoot, toFoot));
        }
    }
    // A chord c spans the angle 2 asin(c / 2): a chord of 0.001 is 0.001 radians, about 6.4 km on
    // the ground. The minimum keeps rounding from pushing the argument past 1.
    return 2 * std::asin(std::min(std::sqrt(best) / 2, 1.0)) * radius;
}

// All cells share one members array: cell k owns the entries from start[k] up to start[k + 1].
// This takes two allocations in place of one per cell.
struct AirspaceChecker::Grid {
    double south = 0, west = 0, cellLat = 1, cellLon = 1;
    int rows = 0, cols = 0;
    std::vector<std::uint32_t> start;  // rows * cols + 1 offsets into members
    std::vector<std::uint32_t> members;

    std::span<const std::uint32_t> At(double lat, double lon) const {
        const double r = std::floor((lat - south) / cellLat);
        const double c = std::floor((lon - west) / cellLon);
        // The comparison is made on doubles, before the conversion, so a position far off the grid
        // cannot overflow an integer index. With no rows, as when no shape was usable, the answer
        // is empty too.
        if (rows == 0 || r < 0 || c < 0 || r >= rows || c >= cols) return {};
        const std::size_t cell = std::size_t(r) * cols + std::size_t(c);
        return {members.data() + start[cell], start[cell + 1] - start[cell]};
    }
};

AirspaceChecker::AirspaceChecker(std::vector<Airspace> airspaces, AirspaceMargin margin)
    : airspaces_(std::move(airspaces)), margin_(margin), grid_(std::make_unique<Grid>()) {
    shapes_.reserve(airspaces_.size());
    double south = 90, north = -90, west = 180, east = -180;
    for (const Airspace& airspace : airspaces_) {
        shapes_.emplace_back(airspace, margin_);
        const Shape& s = shapes_.back();
        if (!s.usable) continue;
        south = std::min(south, s.boxSouth);
        north = std::max(north, s.boxNorth);
        west = std::min(west, s.boxWest);
        east = std::max(east, s.boxEast);
    }
    Grid& grid = *grid_;
    // No usable shape has moved the starting values 90 and -90, so the grid keeps its zero rows
    // and At finds nothing.
    if (south > north) return;
    grid.south = south;
    grid.west = west;
    grid.rows =
        std::clamp(int(std::ceil((north - south) / FINEST_CELL_DEGREES)), 1, MOST_CELLS_ALONG);
    grid.cols =
        std::clamp(int(std::ceil((east - west) / FINEST_CELL_DEGREES)), 1, MOST_CELLS_ALONG);
    // Each airspace's range of cells, the grid coarsened until the entries fit.
    auto cellRange = [&](const Shape& s) {
        const auto row = [&](double lat) {
            return std::clamp(int(std::floor((lat - grid.south) / grid.cellLat)), 0, grid.rows - 1);
        };
        const auto col = [&](double lon) {
            return std::clamp(int(std::floor((lon - grid.west) / grid.cellLon)), 0, grid.cols - 1);
        };
        return std::array<int, 4>{row(s.boxSouth), row(s.boxNorth), col(s.boxWest), col(s.boxEast)};
    };
    std::size_t entries = 0;
    while (true) {
        // The cell size must be set anew before cellRange is called, since it reads it. The small
        // minimum keeps an area of no height or width from giving cells of size zero.
        grid.cellLat = std::max(north - south, 1e-9) / grid.rows;
        grid.cellLon = std::max(east - west, 1e-9) / grid.cols;
        entries = 0;
        for (const Shape& s : shapes_) {
            if (!s.usable) continue;
            const auto r = cellRange(s);
            entries += std::size_t(r[1] - r[0] + 1) * std::size_t(r[3] - r[2] + 1);
        }
        // At a single cell the entries are one per usable shape and cannot shrink further, so the
        // loop has to end there even above the limit.
        if (entries <= MOST_GRID_ENTRIES || (grid.rows == 1 && grid.cols == 1)) break;
        grid.rows = (grid.rows + 1) / 2;
        grid.cols = (grid.cols + 1) / 2;
    }
    grid.start.assign(std::size_t(grid.rows) * grid.cols + 1, 0);
    for (const Shape& s : shapes_) {
        if (!s.usable) continue;
        // Counts are stored one place late, so that the running sum turns them into offsets: cells
        // holding 2, 0 and 3 entries give 0, 2, 2, 5.
        const auto r = cellRange(s);
        for (int row = r[0]; row <= r[1]; ++row) {
            for (int col = r[2]; col <= r[3]; ++col)
                ++grid.start[std::size_t(row) * grid.cols + col + 1];
        }
    }
    for (std::size_t i = 1; i < grid.start.size(); ++i) grid.start[i] += grid.start[i - 1];
    grid.members.resize(entries);
    // A write position for each cell, copied so that start itself stays intact for At.
    std::vector<std::uint32_t> next(grid.start.begin(), grid.start.end() - 1);
    for (std::uint32_t a = 0; a < shapes_.size(); ++a) {
        if (!shapes_[a].usable) continue;
        const auto r = cellRange(shapes_[a]);
        for (int row = r[0]; row <= r[1]; ++row) {
            for (int col = r[2]; col <= r[3]; ++col) {
                grid.members[next[std::size_t(row) * grid.cols + col]++] = a;
            }
        }
    }
}

// Defined here because destroying the members needs the full Shape and Grid, which the header only
// declares.
AirspaceChecker::~AirspaceChecker() = default;

namespace {

enum class Contact { Away, Near, Inside };

// One airspace's passage under way: the fixes in contact (inside or within the margin) in a row.
struct Passage {
    bool open = false;
    std::size_t lastOrdinal = 0;  // of the valid fix last in contact
    // Stays true for the rest of the passage once a fix was inside, and so keeps the passage from
    // being reported as a near miss too.
    bool anyInside = false;
    // True while an infringement is being extended. It ends when a fix is only near, so a flight
    // that slips out into the margin and back in gives two infringements in one passage.
    bool insideOpen = false;
    Infringement infringement;
    double deepestScore = -INFINITE;
    NearMiss near;
    double nearScore = INFINITE;
};

}  // namespace

AirspaceReport AirspaceChecker::Check(const IgcFlight& flight) const {
    AirspaceReport report;
    bool anyValid = false, anyPressure = false;
    for (const IgcFix& fix : flight.fixes) {
        if (!fix.valid) continue;
        anyValid = true;
        anyPressure = anyPressure || fix.pressureAltitude != 0;
    }
    report.pressureFromGnss = anyValid && !anyPressure;

    std::vector<Passage> passages(shapes_.size());
    // Reports what the passage still holds and clears it for the next one. For a passage that is
    // not open it reports nothing, which lets the end of Check call it for every airspace.
    const auto close = [&](std::size_t a) {
        Passage& passage = passages[a];
        if (passage.insideOpen) report.infringements.push_back(passage.infringement);
        if (passage.open && !passage.anyInside) report.nearMisses.push_back(passage.near);
        passage = Passage();
    };
    const double hMargin = std::max(margin_.horizontalMetres, 0.0);
    const double vMargin = std::max(margin_.verticalMetres, 0.0);

    std::size_t ordinal = 0;
    for (std::size_t f = 0; f < flight.fixes.size(); ++f) {
        const IgcFix& fix = flight.fixes[f];
        if (!fix.valid) continue;
        // Numbers the valid fixes only, so one marked not valid does not break a passage: with fix
        // 6 invalid, fixes 5 and 7 still have neighbouring ordinals.
        ++ordinal;
        const double lat = fix.Latitude(), lon = fix.Longitude();
        const auto candidates = grid_->At(lat, lon);
        // Passages are not closed here. The gap in ordinals shows it at the next contact, and the
        // end of the flight closes the rest.
        if (candidates.empty()) continue;
        const UnitVector p = UnitVectorOf(lat, lon);
        const double gnss = fix.gnssAltitude;
        const double pressure = report.pressureFromGnss ? gnss : fix.pressureAltitude;
        for (const std::uint32_t a : candidates) {
            const Shape& shape = shapes_[a];
            if (lat < shape.boxSouth || lat > shape.boxNorth || lon < shape.boxWest ||
                lon > shape.boxEast) {
                continue;
            }
            const Airspace& airspace = airspaces_[a];
            const auto aboveFloor = HeightAbove(airspace.floor, gnss, pressure);
            auto belowCeiling = HeightAbove(airspace.ceiling, gnss, pressure);
            // Turned round so that positive means within the limit, as for the floor: 1200 m under
            // a ceiling of 1000 m gives -200.
            if (belowCeiling) belowCeiling = -*belowCeiling;
            const bool heightKnown = aboveFloor && belowCeiling;
            double vertical = 0;  // outside the limits that can be checked
            if (aboveFloor) vertical = std::max(vertical, -*aboveFloor);
            if (belowCeiling) vertical = std::max(vertical, -*belowCeiling);
            // With an unchecked limit the margin does not apply: such an airspace is followed only
            // while the fix is within the limit that can be checked.
            if (vertical > vMargin || (!heightKnown && vertical > 0)) continue;

            const bool inside = shape.Inside(p);
            Contact contact = Contact::Away;
            double horizontal = 0;
            if (inside && vertical == 0) {
                contact = Contact::Inside;
                horizontal = shape.MetresToBoundary(p);
            } else if (heightKnown && inside) {
                contact = Contact::Near;
            } else if (heightKnown && hMargin > 0) {
                horizontal = shape.MetresToBoundary(p);
                if (horizontal <= hMargin) contact = Contact::Near;
            }
            if (contact == Contact::Away) continue;

            Passage& passage = passages[a];
            // Contact was lost for at least one valid fix, so the earlier passage is reported
            // before this one starts.
            if (passage.open && passage.lastOrdinal + 1 != ordinal) close(a);
            passage.open = true;
            passage.lastOrdinal = ordinal;
            if (contact == Contact::Inside) {
                Infringement& infringement = passage.infringement;
                if (!passage.insideOpen) {
                    passage.insideOpen = passage.anyInside = true;
                    infringement = Infringement{a, f, f, {}, heightKnown};
                    passage.deepestScore = -INFINITE;
                }
                infringement.exitFix = f;
                const auto floorGap = Finite(aboveFloor), ceilingGap = Finite(belowCeiling);
                // The shortest way out decides: 800 m from the side, 150 m above the floor and 90
                // m below the ceiling score 90. The fix with the highest score is the deepest, and
                // on a tie the earlier one stays.
                double score = horizontal;
                if (floorGap) score = std::min(score, *floorGap);
                if (ceilingGap) score = std::min(score, *ceilingGap);
                if (score > passage.deepestScore) {
                    passage.deepestScore = score;
                    infringement.deepest = {f, horizontal, floorGap, ceilingGap};
                }
            } else {
                if (passage.insideOpen) {
                    report.infringements.push_back(passage.infringement);
                    passage.insideOpen = false;
                }
                // Closest as a share of each margin, both ways together.
                const double score = std::hypot(horizontal / std::max(hMargin, 1.0),
                                                vertical / std::max(vMargin, 1.0));
                // With margins of 100 m and 30 m, a fix 50 m aside and 15 m below scores
                // hypot(0.5, 0.5), about 0.71. The floor of 1 in the divisors covers a margin of
                // zero.
                if (!passage.anyInside && score < passage.nearScore) {
                    passage.nearScore = score;
                    passage.near = {a, f, horizontal, vertical};
                }
            }
        }
    }
    for (std::size_t a = 0; a < passages.size(); ++a) close(a);
    // Passages are reported as they end, so a long one comes after a short one that began later.
    // The airspace index settles equal entries and makes the order repeatable.
    std::sort(report.infringements.begin(), report.infringements.end(),
              [](const Infringement& x, const Infringement& y) {
                  return std::tie(x.entryFix, x.airspace) < std::tie(y.entryFix, y.airspace);
              });
    std::sort(report.nearMisses.begin(), report.nearMisses.end(),
              [](const NearMiss& x, const NearMiss& y) {
                  return std::tie(x.fix, x.airspace) < std::tie(y.fix, y.airspace);
              });
    return report;
}
