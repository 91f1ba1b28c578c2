/*
 * Turns a zone's shape and a piece of flight into the moments at which the zone is entered, left
 * or crossed. A placed zone projects positions onto a plane in metres, with its own point at the
 * origin, x to the east and y to the north; the tests then work on that plane and answer with a
 * fraction from 0 to 1 of the way between two projected positions. Both positions must come from
 * the same zone's projection, since each zone has its own origin. Distances, courses and chords
 * are computed apart from that plane, on the chosen earth model.
 */
#include "core/analysis/task_zones.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/scoring/route_geometry.h"

namespace {

constexpr double DEGREE = std::numbers::pi / 180.0;
constexpr double TENTHS_PER_DEGREE = 10.0;
// Zone edges are met within this many metres: rounding in the plane, not a tolerance of the rules.
constexpr double EDGE_SLACK_M = 1e-6;

// The sphere is an ellipsoid with zero flattening, so one set of geodesic formulas serves both
// models. The returned references stay valid for the whole run.
const GeographicLib::Geodesic& Geodesic(EarthModel earth) {
    static const GeographicLib::Geodesic sphere(FAI_SPHERE_RADIUS_M, 0);
    return earth == EarthModel::Sphere ? sphere : GeographicLib::Geodesic::WGS84();
}

const GeographicLib::AzimuthalEquidistant& Projection(EarthModel earth) {
    static const GeographicLib::AzimuthalEquidistant wgs84(Geodesic(EarthModel::Wgs84));
    static const GeographicLib::AzimuthalEquidistant sphere(Geodesic(EarthModel::Sphere));
    return earth == EarthModel::Sphere ? sphere : wgs84;
}

// The signed difference a - b in degrees, in (-180, 180].
double AngleBetween(double a, double b) {
    // The remainder lies between -360 and 360, so one turn added or taken away is enough: 350 - 10
    // gives 340 and becomes -20.
    double d = std::fmod(a - b, 360.0);
    if (d <= -180) d += 360;
    if (d > 180) d -= 360;
    return d;
}

// The arguments are x before y on purpose: this gives a compass bearing, clockwise from north, so
// a point due east is at 90.
double Bearing(PlacedZone::Plane p) {
    return std::atan2(p.x, p.y) / DEGREE;
}

// The angle is tested to either side of the axis, so a half angle of 45 opens 90° in all. A radius
// of zero or less makes an empty sector.
bool InSector(const ZoneSector& sector, double axis, PlacedZone::Plane p) {
    if (sector.radius <= 0) return false;
    if (std::hypot(p.x, p.y) > sector.radius + EDGE_SLACK_M) return false;
    if (sector.halfAngle >= 180) return true;
    return std::fabs(AngleBetween(Bearing(p), axis)) <= sector.halfAngle + 1e-9;
}

PlacedZone::Plane At(PlacedZone::Plane a, PlacedZone::Plane b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

// Fractions in [0, 1] at which the way from a to b meets the sector's edge at a point of the
// sector.
void SectorEdgeMeetings(const ZoneSector& sector, double axis, PlacedZone::Plane a,
                        PlacedZone::Plane b, std::vector<double>& out) {
    if (sector.radius <= 0) return;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double qa = dx * dx + dy * dy;
    if (qa == 0) return;
    const double qb = 2 * (a.x * dx + a.y * dy);
    const double qc = a.x * a.x + a.y * a.y - sector.radius * sector.radius;
    const double disc = qb * qb - 4 * qa * qc;
    // The roots are where the way's straight line cuts the full circle. With a radius of 500,
    // going from x = -1000 to x = 1000 through the centre gives 0.25 and 0.75. A negative value
    // means the circle is missed.
    if (disc >= 0) {
        const double root = std::sqrt(disc);
        for (const double f : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)}) {
            // A cut of the circle outside the sector's opening is no edge of the sector and is
            // dropped.
            if (f >= 0 && f <= 1 && InSector(sector, axis, At(a, b, f))) out.push_back(f);
        }
    }
    if (sector.halfAngle >= 180) return;
    // The two straight edges run from the centre to the arc; f is the place on the way and s the
    // distance from the centre along the edge.
    for (const double side : {-1.0, 1.0}) {
        const double direction = (axis + side * sector.halfAngle) * DEGREE;
        const double ux = std::sin(direction), uy = std::cos(direction);
        // a + f (b - a) = s u, 0 <= s <= radius
        const double det = dx * (-uy) - dy * (-ux);
        // The way runs parallel to this edge, so there is no single meeting point to solve for.
        if (det == 0) continue;
        const double f = ((-a.x) * (-uy) - (-a.y) * (-ux)) / det;
        const double s = (dx * (-a.y) - dy * (-a.x)) / det;
        if (f >= 0 && f <= 1 && s >= 0 && s <= sector.radius + EDGE_SLACK_M) out.push_back(f);
    }
}

}  // namespace

double EarthDistance(EarthModel earth, double lat1, double lon1, double lat2, double lon2) {
    double metres = 0;
    Geodesic(earth).Inverse(lat1, lon1, lat2, lon2, metres);
    return metres;
}

double EarthCourse(EarthModel earth, double lat1, double lon1, double lat2, double lon2) {
    double azi1 = 0, azi2 = 0;
    Geodesic(earth).Inverse(lat1, lon1, lat2, lon2, azi1, azi2);
    // The library gives azimuths from -180 to 180; west, -90, becomes 270.
    return azi1 < 0 ? azi1 + 360 : azi1;
}

SpacePoint ToSpace(EarthModel earth, double latitude, double longitude) {
    SpacePoint p;
    if (earth == EarthModel::Wgs84) {
        GeographicLib::Geocentric::WGS84().Forward(latitude, longitude, 0, p.x, p.y, p.z);
        return p;
    }
    const double phi = latitude * DEGREE, lambda = longitude * DEGREE;
    p.x = FAI_SPHERE_RADIUS_M * std::cos(phi) * std::cos(lambda);
    p.y = FAI_SPHERE_RADIUS_M * std::cos(phi) * std::sin(lambda);
    p.z = FAI_SPHERE_RADIUS_M * std::sin(phi);
    return p;
}

double Chord(const SpacePoint& a, const SpacePoint& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

double LongestGeodesic(EarthModel earth, double chord) {
    if (earth == EarthModel::Wgs84) return GeodesicUpperBound(chord);
    // On the sphere the arc over a chord is the geodesic itself; a hair more covers rounding.
    const double half = std::min(1.0, chord / (2 * FAI_SPHERE_RADIUS_M));
    // The cap at 1 keeps the arcsine defined when rounding makes the chord slightly longer than
    // the diameter.
    return 2 * FAI_SPHERE_RADIUS_M * std::asin(half) * (1 + 1e-12) + 1e-6;
}

// The radius holds half the length, because a crossing is measured from the line's centre: 1000 m
// allows 500 m to each side.
ZoneShape ZoneShape::Line(double length) {
    ZoneShape shape;
    shape.line = true;
    shape.outer = {length / 2, 180};
    return shape;
}

ZoneShape ZoneShape::Cylinder(double radius) {
    ZoneShape shape;
    shape.outer = {radius, 180};
    return shape;
}

ZoneShape ZoneShape::FaiSector(double radius) {
    ZoneShape shape;
    shape.outer = {radius, 45};
    return shape;
}

// The zone is the union of both parts, so the small full circle also counts behind the 90° sector.
ZoneShape ZoneShape::Keyhole() {
    ZoneShape shape;
    shape.outer = {10000, 45};
    shape.inner = {500, 180};
    return shape;
}

ZoneShape ShapeFromObsZone(const sObsZone& zone) {
    ZoneShape shape;
    shape.line = zone.LineOnly();
    shape.outer = {double(zone.R1()), zone.A1() / TENTHS_PER_DEGREE};
    // An inner part needs both a radius and an angle, and a line gets none. Angles arrive in
    // tenths of a degree, so 450 becomes 45.
    if (!shape.line && zone.R2() != 0 && zone.A2() != 0)
        shape.inner = {double(zone.R2()), zone.A2() / TENTHS_PER_DEGREE};
    switch (zone.Style()) {
        case ZONE_FIXED:
            shape.axis = ZoneAxis::Fixed;
            shape.fixedAxis = zone.A12() / TENTHS_PER_DEGREE;
            break;
        case ZONE_TO_NEXT:
            shape.axis = ZoneAxis::AwayFromNext;
            break;
        case ZONE_TO_PREVIOUS:
            shape.axis = ZoneAxis::AwayFromPrevious;
            break;
        case ZONE_TO_START:
            shape.axis = ZoneAxis::AwayFromStart;
            break;
        default:
            shape.axis = ZoneAxis::Symmetric;
            break;
    }
    return shape;
}

// The axis arrives already worked out in degrees; the tests use it and do not look at the shape's
// own axis rule.
PlacedZone::PlacedZone(EarthModel earth, double latitude, double longitude, const ZoneShape& shape,
                       double axis)
    : earth_(earth), latitude_(latitude), longitude_(longitude), shape_(shape), axis_(axis) {}

PlacedZone::Plane PlacedZone::Project(double latitude, double longitude) const {
    Plane p;
    double azimuth = 0, scale = 0;
    Projection(earth_).Forward(latitude_, longitude_, latitude, longitude, p.x, p.y, azimuth,
                               scale);
    return p;
}

bool PlacedZone::Inside(Plane p) const {
    if (shape_.line) return false;
    return InSector(shape_.outer, axis_, p) || InSector(shape_.inner, axis_, p);
}

std::optional<double> PlacedZone::Entry(Plane a, Plane b) const {
    if (shape_.line) return std::nullopt;
    // A start inside must be settled first, as the edge meetings alone would report the way out as
    // an entry.
    if (Inside(a)) return 0.0;
    std::vector<double> meetings;
    SectorEdgeMeetings(shape_.outer, axis_, a, b, meetings);
    SectorEdgeMeetings(shape_.inner, axis_, a, b, meetings);
    if (meetings.empty()) {
        // With the slack, b can count as inside while lying a hair short of the exact edge, where
        // no meeting is found; the entry is then at b itself.
        if (Inside(b)) return 1.0;
        return std::nullopt;
    }
    return *std::min_element(meetings.begin(), meetings.end());
}

// Walks the way backwards, so the first entry from b is the last exit from a: 0.25 backwards is
// 0.75 forwards. A way that starts outside and passes through the zone has an exit too.
std::optional<double> PlacedZone::Exit(Plane a, Plane b) const {
    if (Inside(b)) return std::nullopt;
    const std::optional<double> back = Entry(b, a);
    if (!back) return std::nullopt;
    return 1.0 - *back;
}

std::optional<double> PlacedZone::LineCrossing(Plane a, Plane b) const {
    if (!shape_.line) return std::nullopt;
    const double ux = std::sin(axis_ * DEGREE), uy = std::cos(axis_ * DEGREE);
    const double alongA = a.x * ux + a.y * uy, alongB = b.x * ux + b.y * uy;
    // Only a crossing in the axis direction counts. A position exactly on the line ends a crossing
    // but cannot begin one, so two successive pieces do not both report it. The test also keeps
    // the divisor below positive: from -30 to 10 the fraction is 30 / 40 = 0.75.
    if (!(alongA < 0 && alongB >= 0)) return std::nullopt;
    const double f = -alongA / (alongB - alongA);
    const Plane c = At(a, b, f);
    // The offset along the line from its centre, signed, which must stay within the half length.
    const double across = c.x * uy - c.y * ux;
    if (std::fabs(across) > shape_.outer.radius + EDGE_SLACK_M) return std::nullopt;
    return f;
}

// The farthest the zone extends from its point, slack aside; for a line this is its half length.
double PlacedZone::Reach() const {
    return std::max(shape_.outer.radius, shape_.inner.radius);
}
