#include "gui/flightview/flight_picture.h"

#include <QAbstractAxis>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "gui/flightview/barogram_chart.h"
#include "gui/flightview/track_painter.h"

namespace {

constexpr double TRACK_SHARE = 0.62;
// The chart gives its time axis at most 40 % of the height beside the legend and draws the
// axis's labels and title as "..." when they do not fit: a line of labels and one of title need
// about eight lines of chart, the legend and the margins four more.
constexpr int MIN_BAROGRAM_TEXT_LINES = 12;
constexpr int TITLE_HEIGHT_PX = 36;
constexpr int PADDING_PX = 8;
constexpr int BADGE_WIDTH_PX = 170;
constexpr int MIN_TITLE_FONT_PX = 9;

int PictureTitleHeight(QSize size) {
    return std::min(TITLE_HEIGHT_PX, size.height() / 8);
}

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
    // A narrow picture writes the title smaller rather than cut off its end, the registration
    // and the competition id.
    const QRect textArea = area.adjusted(PADDING_PX, 0, -BADGE_WIDTH_PX - 2 * PADDING_PX, 0);
    const QString title = QString::fromStdString(data.title);
    QFont titleFont = font;
    while (titleFont.pixelSize() > MIN_TITLE_FONT_PX &&
           QFontMetrics(titleFont).horizontalAdvance(title) > textArea.width())
        titleFont.setPixelSize(titleFont.pixelSize() - 1);
    painter.setFont(titleFont);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, textArea.width()));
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

int PictureBarogramHeight(QSize size, const QFont& axisFont) {
    const int rest = size.height() - PictureTitleHeight(size);
    const int forLabels = MIN_BAROGRAM_TEXT_LINES * QFontMetrics(axisFont).height();
    // The track keeps its share, or at least half when the labels need more.
    return std::max(rest - int(rest * TRACK_SHARE), std::min(forLabels, rest / 2));
}

QImage RenderFlightPicture(const FlightViewData& data, QSize size, const TrackRoute* route) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int title = PictureTitleHeight(size);
    PaintTitle(painter, QRect(0, 0, size.width(), title), data);
    QGraphicsScene scene;
    auto* chart = new BarogramChart(data.barogram);
    scene.addItem(chart);  // the scene owns it
    const int barogramHeight =
        PictureBarogramHeight(size, chart->axes(Qt::Horizontal).front()->labelsFont());
    const int trackHeight = size.height() - title - barogramHeight;
    PaintTrack(painter, QRectF(0, title, size.width(), trackHeight), data.track, {}, std::nullopt,
               route);

    const QRectF chartArea(0, title + trackHeight, size.width(), barogramHeight);
    chart->setGeometry(QRectF(QPointF(0, 0), chartArea.size()));
    scene.setSceneRect(chart->geometry());
    // The chart lays out its axes for the new size in posted events, as a window would.
    QCoreApplication::sendPostedEvents();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, chartArea, scene.sceneRect());
    return image;
}
