#pragma once
// The flight as one picture: title and seal badge, the track above, the barogram below. What
// `vtm igc-plot` writes; the dialog shows the same parts in panes of their own.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include "core/flights/flight_track.h"
#include "gui/flightview/track_painter.h"

class QPainter;

inline constexpr QSize DEFAULT_PICTURE_SIZE(1200, 900);

struct SealBadge {
    QString text;
    QColor background;
};

SealBadge SealBadgeOf(SealResult seal);

// The height of the barogram in a picture of `size`, below the title and the track: high enough
// for its time labels in `axisFont` while the track keeps half.
int PictureBarogramHeight(QSize size, const QFont& axisFont);

// Needs a QApplication (the chart is a graphics widget); the offscreen platform will do.
// `route`, when given, is drawn over the track.
QImage RenderFlightPicture(const FlightViewData& data, QSize size,
                           const TrackRoute* route = nullptr);
