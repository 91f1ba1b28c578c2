/*
 * Lays a declared task out in the track's own metres and paints it through the mapping to pixels.
 * MakeTaskOverlay projects the task's points, draws each zone around its point and gathers the
 * route flown; PaintTaskOverlay only maps and draws the result. As the overlay holds no pixels,
 * one overlay serves every zoom and pan, but it belongs to the track that projected it.
 */
#include "gui/flightview/task_overlay.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "gui/flightview/track_painter.h"

namespace {

const QColor ZONE_COLOUR(120, 40, 160);  // the declared course's
const QColor ZONE_FILL(120, 40, 160, 28);
const QColor ACHIEVED_COLOUR(215, 105, 0);
constexpr double ACHIEVED_WIDTH_PX = 2.5;
constexpr double REACHED_DOT_PX = 3.5;
// Outline points of a whole circle; a sector takes its share.
constexpr int CIRCLE_STEPS = 72;

// The point `metres` from `centre` in the compass direction `degrees`.
QPointF Towards(QPointF centre, double degrees, double metres) {
    // Compass degrees run clockwise from north, so the sine gives x and the cosine y: 90 degrees
    // lands on the +x side.
    const double a = degrees * std::numbers::pi / 180;
    return centre + QPointF(std::sin(a), std::cos(a)) * metres;
}

// The sector reaches halfAngle to each side of the axis, so 180 is a whole circle. A half angle of
// 45 takes 18 steps of 5 degrees. A part sector begins and ends at the centre to draw its straight
// sides; a circle leaves the centre out, or a radius would show.
QPolygonF SectorOutline(QPointF centre, double axis, const ZoneSector& sector) {
    QPolygonF outline;
    const bool whole = sector.halfAngle >= 180;
    // Two steps at the least, so a very narrow sector still has a point on its axis.
    const int steps = std::max(2, int(std::ceil(CIRCLE_STEPS * sector.halfAngle / 180)));
    if (!whole) outline << centre;
    for (int i = 0; i <= steps; ++i) {
        const double degrees = axis - sector.halfAngle + 2 * sector.halfAngle * i / steps;
        outline << Towards(centre, degrees, sector.radius);
    }
    if (!whole) outline << centre;
    return outline;
}

QPointF Metres(const FlightTrack& track, double latitude, double longitude) {
    const TrackMark mark = track.Project(latitude, longitude);
    return {mark.x, mark.y};
}

}  // namespace

TaskOverlay MakeTaskOverlay(const FlightTrack& track, const TaskDebrief& debrief) {
    TaskOverlay overlay;
    // The empty overlay paints nothing, so a caller need not test for a task.
    if (!debrief.task || track.Size() == 0) return overlay;
    const CheckTask& task = *debrief.task;
    for (std::size_t k = 0; k < task.points.size(); ++k) {
        const CheckPoint& point = task.points[k];
        const QPointF centre = Metres(track, point.latitude, point.longitude);
        const double axis = ZoneAxisOf(task, k, EarthModel::Wgs84);
        // The line stands square to the axis and reaches the radius to each side, so it is twice
        // the radius long.
        if (point.zone.line) {
            overlay.lines.push_back(QPolygonF{Towards(centre, axis - 90, point.zone.outer.radius),
                                              Towards(centre, axis + 90, point.zone.outer.radius)});
            continue;
        }
        // A radius of zero means the zone lacks that part.
        for (const ZoneSector& sector : {point.zone.outer, point.zone.inner}) {
            if (sector.radius > 0) overlay.areas.push_back(SectorOutline(centre, axis, sector));
        }
    }
    // The route runs through the places where the flight reached the points, not through the
    // zones' centres.
    for (const ReachedPoint& reached : debrief.result.reached)
        overlay.achieved << Metres(track, reached.latitude, reached.longitude);
    if (!debrief.result.completed && debrief.result.ended)
        overlay.achieved << Metres(track, debrief.result.ended->latitude,
                                   debrief.result.ended->longitude);
    return overlay;
}

void PaintTaskOverlay(QPainter& painter, const TrackMapping& mapping, const TaskOverlay& overlay) {
    const auto toPixels = [&](const QPolygonF& metres) {
        QPolygonF pixels;
        for (const QPointF& p : metres) pixels << mapping.ToPixels(float(p.x()), float(p.y()));
        return pixels;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Points are mapped before they are drawn, so pen widths are in pixels and do not grow with
    // the zoom.
    painter.setPen(QPen(ZONE_COLOUR, 1.5));
    painter.setBrush(ZONE_FILL);
    for (const QPolygonF& area : overlay.areas) painter.drawPolygon(toPixels(area));
    // Flat caps end the line at its true ends; Qt's default cap would run past them.
    painter.setPen(QPen(ZONE_COLOUR, 3, Qt::SolidLine, Qt::FlatCap));
    for (const QPolygonF& line : overlay.lines) painter.drawPolyline(toPixels(line));
    const QPolygonF achieved = toPixels(overlay.achieved);
    painter.setPen(
        QPen(ACHIEVED_COLOUR, ACHIEVED_WIDTH_PX, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(achieved);
    painter.setBrush(ACHIEVED_COLOUR);
    // A single reached point makes no line, and its dot alone shows it.
    for (const QPointF& p : achieved) painter.drawEllipse(p, REACHED_DOT_PX, REACHED_DOT_PX);
    painter.restore();
}
