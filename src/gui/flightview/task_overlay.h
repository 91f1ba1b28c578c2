#pragma once
// The declared task over the track: each point's observation zone and the route the flight made
// through them, from the start it took to the last point it reached (or where the task ended).

#include <QPolygonF>
#include <vector>

#include "core/flights/flight_track.h"
#include "gui/flightview/task_pane.h"

class QPainter;
class TrackMapping;

struct TaskOverlay {
    // In the track's metres: zone areas closed, start and finish lines open.
    std::vector<QPolygonF> areas;
    std::vector<QPolygonF> lines;
    QPolygonF achieved;
};

// Empty when the flight declares no task.
TaskOverlay MakeTaskOverlay(const FlightTrack& track, const TaskDebrief& debrief);

void PaintTaskOverlay(QPainter& painter, const TrackMapping& mapping, const TaskOverlay& overlay);
