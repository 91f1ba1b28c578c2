/*
 * Turns wheel, mouse and keys into changes of one view state, view_, and repaints the pane from
 * it. Input ends in ZoomAt, PanBy or FitWhole, the only places that write view_; the setters store
 * what is drawn with the track and ask for a repaint. The flight is held by reference, so it must
 * outlive the widget.
 */
#include "gui/flightview/track_widget.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double WHEEL_STEP_FACTOR = 1.25;  // one notch of the wheel
constexpr double WHEEL_NOTCH = 120.0;
constexpr double KEY_PAN_PX = 40;
constexpr double MIN_ZOOM = 0.5;
constexpr double MAX_ZOOM = 2000;
constexpr QSize MINIMUM_SIZE(160, 120);

}  // namespace

CTrackWidget::CTrackWidget(const FlightTrack& track, QWidget* parent)
    : QWidget(parent), track_(track) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(MINIMUM_SIZE);
    setAccessibleName(QStringLiteral("Track"));
    setToolTip(QStringLiteral(
        "Track, north up: wheel or + and - to zoom, drag or arrow keys to move, 0 to fit"));
    setCursor(Qt::OpenHandCursor);
}

void CTrackWidget::SetCursorPoint(std::optional<std::size_t> point) {
    if (point == cursor_) return;
    cursor_ = point;
    update();
}

TrackLayout CTrackWidget::Layout() const {
    return LayOutTrack(QFontMetricsF(font()), rect(), track_, route_ ? &*route_ : nullptr);
}

void CTrackWidget::SetTaskOverlay(TaskOverlay overlay) {
    overlay_ = std::move(overlay);
    update();
}

void CTrackWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintTrack(painter, rect(), track_, view_, cursor_, route_ ? &*route_ : nullptr,
               [this](QPainter& under, const TrackMapping& mapping) {
                   PaintAirspaces(under, mapping, airspaces_);
               });
    // Built from the same fit that ZoomAt uses; with another rectangle the task's zones would not
    // lie where the track does.
    PaintTaskOverlay(painter, TrackMapping(track_, Layout().fit, view_), overlay_);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void CTrackWidget::ZoomAt(QPointF pixel, double factor) {
    // Clamped first, so the factor handed on is the one that really applies: at zoom 1900 a step
    // of 1.25 would reach 2375, is held at 2000, and ZoomedAt gets about 1.053.
    const double zoom = std::clamp(view_.zoom * factor, MIN_ZOOM, MAX_ZOOM);
    view_ = TrackMapping::ZoomedAt(view_, Layout().fit, pixel, zoom / view_.zoom);
    update();
}

void CTrackWidget::wheelEvent(QWheelEvent* event) {
    // A fine wheel or touchpad sends parts of a notch: 30 gives 0.25 and a factor of about 1.057,
    // and four of them make 1.25. A purely sideways turn gives 0 and leaves the view alone.
    const double notches = event->angleDelta().y() / WHEEL_NOTCH;
    if (notches != 0) ZoomAt(event->position(), std::pow(WHEEL_STEP_FACTOR, notches));
    event->accept();
}

void CTrackWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void CTrackWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) return QWidget::mouseMoveEvent(event);
    PanBy(event->position() - *dragFrom_);
    // Moved on with the mouse, so PanBy gets just the last step: from x 10 to 14 to 17 it adds 4
    // and 3, not 4 and 7.
    dragFrom_ = event->position();
}

void CTrackWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragFrom_.reset();
    setCursor(Qt::OpenHandCursor);
}

// The base class would handle this as a press; not calling it keeps a drag from starting.
void CTrackWidget::mouseDoubleClickEvent(QMouseEvent*) {
    FitWhole();
}

void CTrackWidget::PanBy(QPointF pixels) {
    view_.pan += pixels;
    update();
}

void CTrackWidget::FitWhole() {
    view_ = {};
    update();
}

void CTrackWidget::keyPressEvent(QKeyEvent* event) {
    const QPointF centre = QRectF(rect()).center();
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomAt(centre, WHEEL_STEP_FACTOR);
            break;
        case Qt::Key_Minus:
            ZoomAt(centre, 1 / WHEEL_STEP_FACTOR);
            break;
        case Qt::Key_0:
        case Qt::Key_Home:
            FitWhole();
            break;
        case Qt::Key_Left:
            // The arrows move the view, so the track goes the other way: Left shifts it 40 pixels
            // to the right.
            PanBy({KEY_PAN_PX, 0});
            break;
        case Qt::Key_Right:
            PanBy({-KEY_PAN_PX, 0});
            break;
        case Qt::Key_Up:
            PanBy({0, KEY_PAN_PX});
            break;
        case Qt::Key_Down:
            PanBy({0, -KEY_PAN_PX});
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CTrackWidget::SetRoute(std::optional<TrackRoute> route) {
    route_ = std::move(route);
    update();
}

void CTrackWidget::SetAirspaces(TrackAirspaces airspaces) {
    airspaces_ = std::move(airspaces);
    update();
}
