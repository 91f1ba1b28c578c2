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
    const std::vector<std::string> names = RoutePointNames(shape);
    const std::size_t last = shape.turnpoints.size() - 1;
    // A closed route's gap ends are drawn without a mark or a name.
    const auto marked = [&](std::size_t p) { return !shape.closed || (p != 0 && p != last); };
    std::size_t labelled = 0;  // the marked point that names the fix of the point before
    for (std::size_t p = 0; p <= last; ++p) {
        const RoutePoint& point = shape.turnpoints[p];
        route.points.push_back(track.Project(point.latitude, point.longitude));
        route.names.push_back(QString::fromStdString(names[p]));
        // Points on one fix (a leg of nothing) share one name, which would otherwise be drawn
        // over the other: "TP3, finish".
        if (p > 0 && marked(p) && marked(p - 1) && point.fix == shape.turnpoints[p - 1].fix) {
            route.names[labelled] += QStringLiteral(", ") + route.names.back();
            route.names.back().clear();
        } else {
            labelled = p;
        }
    }
    route.caption = ScoreCaption(score);
    return route;
}
