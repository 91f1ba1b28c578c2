/*
 * Turns task points into legs: the haversine formula gives a leg's length, the spherical bearing
 * formula its initial course. TaskLegs cuts out the part of a record that counts, CourseLegs joins
 * the usable points in it, and TaskDistance adds up the lengths. No state is kept. Values are
 * rounded to float at fixed steps, so reordering or widening an expression can change the figures
 * shown.
 */
#include "core/editing/task_geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
constexpr double DEGREES_PER_RADIAN = 57.2957795131;

float Radians(float degrees) {
    return static_cast<float>(degrees * RADIANS_PER_DEGREE);
}

// Trigonometry in double precision, rounded to single: the figures the recorder's own
// arithmetic gives.
float Sin(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float Cos(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

}  // namespace

LegFigures LegDistanceAndCourse(const sTaskPoint& from, const sTaskPoint& to) {
    const float lat1 = Radians(from.latitude);
    const float lat2 = Radians(to.latitude);
    const float lon1 = Radians(from.longitude);
    const float lon2 = Radians(to.longitude);
    const float dLon = lon2 - lon1;

    const float cosLat1 = Cos(lat1);
    const float cosLat2 = Cos(lat2);
    const float sinHalfLon = Sin(dLon * 0.5f);
    const float sinHalfLat = Sin((lat2 - lat1) * 0.5f);
    float a = cosLat1 * cosLat2 * sinHalfLon * sinHalfLon + sinHalfLat * sinHalfLat;
    // Rounding can push a just over 1 for nearly opposite points, and the square root of 1 - a
    // would then be NaN.
    a = std::clamp(a, 0.0f, 1.0f);
    // This is half the central angle, hence the diameter below: one degree of latitude gives
    // 0.0087266 * 12742000, about 111195 m.
    const float angle = static_cast<float>(
        std::atan2(static_cast<double>(std::sqrt(a)), static_cast<double>(std::sqrt(1.0f - a))));
    const float distance = angle * EARTH_DIAMETER_M;

    const float y = Sin(dLon) * cosLat2;
    const float x = Sin(lat2) * cosLat1 - Sin(lat1) * cosLat2 * Cos(dLon);
    // Two points at one position have no direction between them; the course is set to 0.
    if (x == 0.0f && y == 0.0f) return {distance, 0.0f};
    // atan2 gives -180 to 180 degrees, so a leg due west comes out as -90 and is turned into 270
    // below.
    double course = static_cast<double>(static_cast<float>(
                        std::atan2(static_cast<double>(y), static_cast<double>(x)))) *
                    DEGREES_PER_RADIAN;
    if (course > 1000.0) course = 360.0;
    if (course < -1000.0) course = -360.0;
    while (course >= 360.0) course -= 360.0;
    while (course < 0.0) course += 360.0;
    // A hair below 360 rounds to 360 in single precision, and a course straight north may come
    // out as -0; both are shown as 000.
    const float rounded = static_cast<float>(course) + 0.0f;
    return {distance, rounded >= 360.0f ? 0.0f : rounded};
}

bool CoordinatesUnset(const sTaskPoint& point) {
    return point.latitude == 0.0f && point.longitude == 0.0f;
}

std::size_t ListedTurnPoints(const sDecl& decl) {
    return std::min<std::size_t>(decl.count, MAX_TURN_POINTS);
}

bool OnCourse(const sTaskPoint& point) {
    return point.name[0] != '\0' && !CoordinatesUnset(point);
}

std::vector<CourseLeg> CourseLegs(std::span<const sTaskPoint> points) {
    std::vector<CourseLeg> legs;
    std::optional<std::size_t> from;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!OnCourse(points[i])) continue;
        if (from) legs.push_back({*from, i, LegDistanceAndCourse(points[*from], points[i])});
        // Moves on only from an accepted point, so a gap is bridged: with points 0 and 2 on course
        // and 1 empty, the one leg is 0 to 2.
        from = i;
    }
    return legs;
}

std::vector<CourseLeg> TaskLegs(const sDecl& decl) {
    constexpr std::size_t START = 1;
    // Start, turn points, finish and landing: 2 turn points give 5 points, slots 1 to 5, and the
    // largest count, 12, ends at slot 15, the last one.
    const std::size_t landing = ListedTurnPoints(decl) + 3;
    std::vector<CourseLeg> legs =
        CourseLegs(std::span<const sTaskPoint>(decl.points).subspan(START, landing));
    // CourseLegs counts from the beginning of the subspan, so the skipped take-off slot is added
    // back.
    for (CourseLeg& leg : legs) {
        leg.from += START;
        leg.to += START;
    }
    return legs;
}

double TaskDistance(const sDecl& decl) {
    double total = 0.0;
    for (const CourseLeg& leg : TaskLegs(decl)) total += leg.figures.distance;
    return total;
}
