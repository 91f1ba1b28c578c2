#pragma once
// The airspaces near a flight drawn under its track: each outlined and lightly filled in its
// class's colour, the ones the flight infringed in red with a heavier line and their name.

#include <QColor>
#include <QPolygonF>
#include <QString>
#include <vector>

#include "gui/base/flight_airspace.h"
#include "gui/flightview/track_painter.h"

// Airspaces further than this beyond the track's bounds are left out.
inline constexpr double AIRSPACE_NEAR_TRACK_M = 20000;
inline constexpr QColor INFRINGED_AIRSPACE_COLOUR(220, 0, 0);

struct TrackAirspace {
    std::vector<TrackMark> boundary;  // in the track's metres
    QString name;
    QColor colour;
    bool infringed = false;
};

using TrackAirspaces = std::vector<TrackAirspace>;

QColor AirspaceClassColour(const std::string& airspaceClass);
// The airspaces of `check` near the track, the infringed ones last so that they are drawn on top.
TrackAirspaces MakeTrackAirspaces(const FlightTrack& track, const FlightAirspaceCheck& check);
void PaintAirspaces(QPainter& painter, const TrackMapping& mapping, const TrackAirspaces& shapes);
