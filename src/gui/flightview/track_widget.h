#pragma once
// The track pane: the track fitted to the pane, zoomed with the wheel or + and -, panned by
// dragging or with the arrow keys; 0 or a double click shows the whole flight again.

#include <QPoint>
#include <QWidget>
#include <optional>

#include "gui/flightview/airspace_layer.h"
#include "gui/flightview/task_overlay.h"
#include "gui/flightview/track_painter.h"

class CTrackWidget : public QWidget {
    Q_OBJECT
public:
    CTrackWidget(const FlightTrack& track, QWidget* parent = nullptr);

    const FlightTrack& Shown() const { return track_; }
    const TrackViewState& View() const { return view_; }
    // The point marked for the barogram's cursor; none hides the mark.
    void SetCursorPoint(std::optional<std::size_t> point);
    std::optional<std::size_t> CursorPoint() const { return cursor_; }
    // The contest route drawn over the track; none hides it.
    void SetRoute(std::optional<TrackRoute> route);
    const std::optional<TrackRoute>& Route() const { return route_; }
    // Where the track and the boxes over it go at the pane's size.
    TrackLayout Layout() const;
    // The task's zones and the route achieved through them, drawn over the track.
    void SetTaskOverlay(TaskOverlay overlay);
    const TaskOverlay& Overlay() const { return overlay_; }
    // The airspaces drawn under the track.
    void SetAirspaces(TrackAirspaces airspaces);
    const TrackAirspaces& Airspaces() const { return airspaces_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ZoomAt(QPointF pixel, double factor);
    void PanBy(QPointF pixels);
    // The whole flight in view again.
    void FitWhole();

    const FlightTrack& track_;
    TrackViewState view_;
    std::optional<std::size_t> cursor_;
    std::optional<TrackRoute> route_;
    TaskOverlay overlay_;
    TrackAirspaces airspaces_;
    std::optional<QPointF> dragFrom_;
};
