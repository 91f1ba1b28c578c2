#pragma once
// The shapes of a task's observation zones on the ground, and where a track enters, leaves or
// crosses them. Each zone is measured in an azimuthal equidistant plane around its point: there a
// fix's distance and bearing from the point are the geodesic ones, so circles and sector edges
// are exact, and the short segment between two fixes is taken as straight.

#include <optional>
#include <string>
#include <vector>

#include "core/records/declaration.h"

enum class EarthModel { Wgs84, Sphere };
// The FAI sphere that some competitions' rules measure on.
inline constexpr double FAI_SPHERE_RADIUS_M = 6371000.0;

// Geodesic distance in metres and initial course in degrees [0, 360) on the chosen earth.
double EarthDistance(EarthModel earth, double lat1, double lon1, double lat2, double lon2);
double EarthCourse(EarthModel earth, double lat1, double lon1, double lat2, double lon2);

// A point of the earth's surface in metres from its centre. The straight chord between two such
// points is no longer than their geodesic, and LongestGeodesic of it no shorter.
struct SpacePoint {
    double x = 0, y = 0, z = 0;
};
SpacePoint ToSpace(EarthModel earth, double latitude, double longitude);
double Chord(const SpacePoint& a, const SpacePoint& b);
double LongestGeodesic(EarthModel earth, double chord);

// How a zone's axis is found: the direction from the point in which its sectors lie.
enum class ZoneAxis { Symmetric, AwayFromNext, AwayFromPrevious, AwayFromStart, Fixed };

struct ZoneSector {
    double radius = 0;       // metres; 0: no sector
    double halfAngle = 180;  // degrees each side of the axis; 180 is a whole circle
};

struct ZoneShape {
    bool line = false;  // a line across the leg, `outer.radius` each side of the point
    ZoneSector outer;
    ZoneSector inner;  // a keyhole's cylinder, or none
    ZoneAxis axis = ZoneAxis::Symmetric;
    double fixedAxis = 0;  // degrees, for ZoneAxis::Fixed

    static ZoneShape Line(double length);
    static ZoneShape Cylinder(double radius);
    // The FAI sector: 90° about the bisector, pointing away from the course.
    static ZoneShape FaiSector(double radius);
    // 500 m cylinder and a 90° sector of 10 km.
    static ZoneShape Keyhole();
};

// The recorder's zone (the store's tasks, task files and CUP tasks come to it).
ZoneShape ShapeFromObsZone(const sObsZone& zone);

// A zone placed on its point, its axis resolved from the course.
class PlacedZone {
public:
    PlacedZone(EarthModel earth, double latitude, double longitude, const ZoneShape& shape,
               double axis);

    struct Plane {
        double x = 0, y = 0;  // metres east and north of the point
    };
    Plane Project(double latitude, double longitude) const;
    bool Inside(Plane p) const;
    // The first fraction of the way from a to b that lies in the zone (0 when a does).
    std::optional<double> Entry(Plane a, Plane b) const;
    // The fraction at which the way from a to b leaves the zone for the last time.
    std::optional<double> Exit(Plane a, Plane b) const;
    // The fraction at which the way crosses the line in the axis' direction.
    std::optional<double> LineCrossing(Plane a, Plane b) const;
    // Metres from the point beyond which nothing of the zone lies.
    double Reach() const;
    const ZoneShape& Shape() const { return shape_; }
    double Latitude() const { return latitude_; }
    double Longitude() const { return longitude_; }

private:
    EarthModel earth_;
    double latitude_, longitude_;
    ZoneShape shape_;
    double axis_;  // degrees; for a line the direction in which it is to be crossed
};
