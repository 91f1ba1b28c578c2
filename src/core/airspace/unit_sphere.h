/*
 * Turns latitude and longitude in degrees into x, y, z and gives the vector arithmetic to work on
 * them.
 */
#pragma once
// Points as unit vectors from the Earth's centre, for tests of inside and distance on the sphere.

#include <cmath>
#include <numbers>

// Nothing enforces length 1: Cross, Scaled and Minus return this type with other lengths.
struct UnitVector {
    double x = 0, y = 0, z = 0;
};

// Latitude 0, longitude 90 gives about (0, 1, 0); the north pole gives z = 1.
inline UnitVector UnitVectorOf(double latitudeDegrees, double longitudeDegrees) {
    const double lat = latitudeDegrees * std::numbers::pi / 180;
    const double lon = longitudeDegrees * std::numbers::pi / 180;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

inline double Dot(const UnitVector& a, const UnitVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// For unit inputs the length is the sine of the angle between them, so equal or opposite points
// give about zero and no usable direction.
inline UnitVector Cross(const UnitVector& a, const UnitVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double Norm(const UnitVector& a) {
    return std::sqrt(Dot(a, a));
}

inline UnitVector Scaled(const UnitVector& a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}

inline UnitVector Minus(const UnitVector& a, const UnitVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
