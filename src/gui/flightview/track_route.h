#pragma once
// The contest route drawn over a flight's track: the scorer's best shape in the track's metres,
// its points named, and the caption of its score.

#include <QString>
#include <optional>
#include <vector>

#include "core/flights/flight_track.h"
#include "core/scoring/contest_score.h"

// A contest route over the track: its points as ShapeScore::turnpoints, in the track's metres.
struct TrackRoute {
    std::vector<TrackMark> points;
    std::vector<QString> names;  // "C1", ...: a declared task's names are its own
    bool closed = false;         // the points are the closing gap's ends around the corners
    QString caption;             // the shape and its points
};

// None when the shape was not flown.
std::optional<TrackRoute> MakeTrackRoute(const FlightTrack& track, const FlightScore& score);
// "closed FAI triangle 32.6 km × 1.6 = 52.1 points (xcontest)", and whether it is proven the best.
QString ScoreCaption(const FlightScore& score);
