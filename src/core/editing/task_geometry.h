#pragma once
// Leg distances and courses between task points, and the length of a whole task, worked out
// step by step in single precision so that every host shows the same figures.

#include <cstddef>

#include "records/declaration.h"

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

// The turn points the editors show and change: count, at most twelve, so that every point the
// record holds lies within its sixteen slots whatever count a file or the recorder gave.
std::size_t ListedTurnPoints(const sDecl& decl);

// Metres from the start over the turn points to the finish and on to the landing; legs with
// an end without position are left out, the take-off to start leg never counts.
double TaskDistance(const sDecl& decl);
