#pragma once
// Leg distances and courses between task points, and the length of a whole task, worked out
// step by step in single precision so that every host shows the same figures.

#include <cstddef>
#include <span>
#include <vector>

#include "core/records/declaration.h"

// Earth's diameter in metres (radius 6 371 000 m).
inline constexpr float EARTH_DIAMETER_M = 12742000.0f;

struct LegFigures {
    float distance;  // metres along the great circle
    float course;    // initial course in degrees, [0, 360)
};

// From the earlier point of a task to the next.
LegFigures LegDistanceAndCourse(const sTaskPoint& from, const sTaskPoint& to);

// Latitude and longitude both exactly 0: the point has no position.
bool CoordinatesUnset(const sTaskPoint& point);

// A point the task's legs run through: one with a name and a position. Empty slots and points
// without a position are passed over, so a task measures the same with its empty slots as
// after they have been dropped (the store and an upload drop them).
bool OnCourse(const sTaskPoint& point);

struct CourseLeg {
    std::size_t from;  // positions in the points measured
    std::size_t to;
    LegFigures figures;
};

// The legs joining each point on course to the next point on course.
std::vector<CourseLeg> CourseLegs(std::span<const sTaskPoint> points);

// The turn points the editors show and change: count, at most twelve, so that every point the
// record holds lies within its sixteen slots whatever count a file or the recorder gave.
std::size_t ListedTurnPoints(const sDecl& decl);

// The legs from the start over the turn points to the finish and on to the landing, with slot
// numbers as their ends; the take-off never counts.
std::vector<CourseLeg> TaskLegs(const sDecl& decl);

// Metres along TaskLegs: the one task distance every list, page and command shows.
double TaskDistance(const sDecl& decl);
