/*
 * Draws a zone's sectors or its line from a task point, using the geometry ComputeZoneViewer gives
 * for the target size. paintEvent only passes the widget's slot and size to the static Paint,
 * which itself needs no widget.
 */
#include "gui/editing/obs_zone_viewer.h"

#include <QPainter>

#include "core/editing/obs_zone_rules.h"

namespace {

// About 218 by 140 dialog units of the system font.
constexpr int VIEWER_MIN_WIDTH = 327;
constexpr int VIEWER_MIN_HEIGHT = 228;
constexpr int DEGREE = 16;  // QPainter angles are sixteenths of a degree

}  // namespace

CObsZoneViewer::CObsZoneViewer(QWidget* parent) : QWidget(parent) {
    setMinimumSize(VIEWER_MIN_WIDTH, VIEWER_MIN_HEIGHT);
    // Qt then skips erasing the widget, so Paint has to fill the whole area before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CObsZoneViewer::Paint(QPainter& painter, const sTaskPoint* point, int width, int height) {
    painter.fillRect(0, 0, width, height, QColor(ZONE_BACKGROUND));
    if (!point) return;
    const ZoneViewerGeometry g = ComputeZoneViewer(point->zone, width, height);
    painter.setPen(QPen(Qt::black, 1));
    if (g.lineOnly) {
        painter.drawLine(g.cx - g.outerRadius, g.cy, g.cx + g.outerRadius, g.cy);
    } else {
        painter.setBrush(QColor(ZONE_FILL));
        // Qt counts angles counterclockwise from three o'clock, so 270 is straight down: a half
        // angle of 45 starts at 225 and spans 90, ending at 315.
        for (const ZoneSector& s : g.sectors) {
            // From 270 - a, counterclockwise over 2a: the sector opens downwards.
            painter.drawPie(QRect(g.cx - s.radius, g.cy - s.radius, 2 * s.radius, 2 * s.radius),
                            (270 - s.halfAngle) * DEGREE, 2 * s.halfAngle * DEGREE);
        }
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawLine(g.cx, g.cy, g.cx, 0);
}

void CObsZoneViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, point_, width(), height());
}
