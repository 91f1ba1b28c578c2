#pragma once
// Draws a flight's track north up, fitted to a rectangle, with the climb colours, take-off and
// landing, the declared course and a contest route (track_route.h) over it. The dialog's pane
// and `vtm igc-plot` both draw with it.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/flights/flight_track.h"
#include "gui/flightview/track_route.h"

class QFontMetricsF;
class QPainter;

inline constexpr QColor TRACK_BACKGROUND(250, 250, 246);

QColor ClimbColour(ClimbClass climb);

// Zoom and pan over the fitted track: zoom 1 and no pan show the whole flight.
struct TrackViewState {
    double zoom = 1.0;
    QPointF pan;  // pixels
};

// From the track's metres to the pixels of one rectangle under one view state.
class TrackMapping {
public:
    // `area` is a TrackLayout's fit.
    TrackMapping(const FlightTrack& track, const QRectF& area, const TrackViewState& view);
    QPointF ToPixels(float x, float y) const;
    double PixelsPerMetre() const { return scale_; }
    // The view state that keeps the point under `pixel` in place while the zoom changes by
    // `factor`.
    static TrackViewState ZoomedAt(const TrackViewState& view, const QRectF& area, QPointF pixel,
                                   double factor);

private:
    QPointF origin_;
    double centreX_ = 0, centreY_ = 0, scale_ = 1;
};

// The boxes drawn over the track and the rectangle the whole flight is fitted into, clear of them:
// at zoom 1 neither the legend, the score nor the scale bar hides a part of the track.
struct TrackLayout {
    QRectF fit;                     // what TrackMapping fits the track to
    std::optional<QRectF> legend;   // none when the pane cannot spare the room
    std::optional<QRectF> caption;  // the score's, with a route
    QRectF scaleBar;                // the most the scale bar takes
};

TrackLayout LayOutTrack(const QFontMetricsF& metrics, const QRectF& area, const FlightTrack& track,
                        const TrackRoute* route);

// The names beside the marks: take-off, landing, the route's points and the course's. Names that
// would fall on one another make one label, each part in its own colour: "Landing / C5". A
// label whose mark is in `area` is kept whole inside it, at the pane's edge too.
struct TrackLabel {
    QRectF box;
    std::vector<std::pair<QString, QColor>> parts;
    bool growsLeft = false;  // right-aligned to its mark, as the take-off's

    QString Text() const;
};

std::vector<TrackLabel> TrackLabels(const QFontMetricsF& metrics, const TrackMapping& mapping,
                                    const FlightTrack& track, const TrackRoute* route,
                                    const QRectF& area);

// Drawn over the background and under the track (the airspaces).
using TrackUnderlay = std::function<void(QPainter&, const TrackMapping&)>;

// `cursor` marks one point of the track: the moment under the barogram's cursor.
void PaintTrack(QPainter& painter, const QRectF& area, const FlightTrack& track,
                const TrackViewState& view, std::optional<std::size_t> cursor = std::nullopt,
                const TrackRoute* route = nullptr, const TrackUnderlay& underlay = {});
