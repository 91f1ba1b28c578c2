/*
 * Turns a scored contest shape into what the track painter draws: the turnpoints in the track's
 * metres, their names and a caption. A shape that was not flown, or has no turnpoints, gives no
 * route at all.
 */
#include "gui/flightview/track_route.h"

#include <string>

QString ScoreCaption(const FlightScore& score) {
    QString caption =
        QStringLiteral("%1 (%2)").arg(QString::fromStdString(ScoreBreakdown(score)),
                                      QString::fromLatin1(ContestRulesName(score.rules)));
    if (!score.optimal) caption += QStringLiteral(", not proven");
    return caption;
}

std::optional<TrackRoute> MakeTrackRoute(const FlightTrack& track, const FlightScore& score) {
    const ShapeScore& shape = score.best;
    if (!shape.flown || shape.turnpoints.empty()) return std::nullopt;
    TrackRoute route;
    route.closed = shape.closed;
    // Projected by the track itself, so the route and the track share one metre grid.
    for (const RoutePoint& point : shape.turnpoints)
        route.points.push_back(track.Project(point.latitude, point.longitude));
    for (const std::string& name : RoutePointNames(shape))
        route.names.push_back(QString::fromStdString(name));
    route.caption = ScoreCaption(score);
    return route;
}
