#include "flightview/flight_picture.h"

#include <QCoreApplication>
#include <QFont>
#include <QGraphicsScene>
#include <QPainter>
#include <memory>

#include "flightview/barogram_chart.h"
#include "flightview/track_painter.h"

namespace {

constexpr double TRACK_SHARE = 0.62;
constexpr int TITLE_HEIGHT_PX = 36;
constexpr int PADDING_PX = 8;
constexpr int BADGE_WIDTH_PX = 170;

void PaintTitle(QPainter& painter, const QRect& area, const FlightViewData& data) {
    painter.save();
    painter.fillRect(area, Qt::white);
    QFont font = painter.font();
    font.setPixelSize(area.height() / 2);
    painter.setFont(font);
    const SealBadge badge = SealBadgeOf(data.seal.result);
    const QRect badgeArea(area.right() - BADGE_WIDTH_PX - PADDING_PX, area.top() + 4,
                          BADGE_WIDTH_PX, area.height() - 8);
    painter.setPen(Qt::black);
    painter.drawText(area.adjusted(PADDING_PX, 0, -BADGE_WIDTH_PX - 2 * PADDING_PX, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(data.title));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.background);
    painter.drawRoundedRect(badgeArea, 6, 6);
    painter.setPen(Qt::white);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(badgeArea, Qt::AlignCenter, badge.text);
    painter.restore();
}

}  // namespace

SealBadge SealBadgeOf(SealResult seal) {
    if (seal == SealResult::Validated)
        return {QStringLiteral("Seal validated"), QColor(30, 130, 50)};
    return {QStringLiteral("Seal FAILED"), QColor(190, 30, 30)};
}

QImage RenderFlightPicture(const FlightViewData& data, QSize size, const TrackRoute* route) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int title = std::min(TITLE_HEIGHT_PX, size.height() / 8);
    PaintTitle(painter, QRect(0, 0, size.width(), title), data);
    const int trackHeight = int((size.height() - title) * TRACK_SHARE);
    PaintTrack(painter, QRectF(0, title, size.width(), trackHeight), data.track, {}, std::nullopt,
               route);

    QGraphicsScene scene;
    auto* chart = new BarogramChart(data.barogram);
    scene.addItem(chart);  // the scene owns it
    const QRectF chartArea(0, title + trackHeight, size.width(),
                           size.height() - title - trackHeight);
    chart->setGeometry(QRectF(QPointF(0, 0), chartArea.size()));
    scene.setSceneRect(chart->geometry());
    // The chart lays out its axes for the new size in posted events, as a window would.
    QCoreApplication::sendPostedEvents();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, chartArea, scene.sceneRect());
    return image;
}
