#include "gui/flightview/barogram_chart.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QGraphicsSceneResizeEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int SECONDS_PER_MINUTE = 60;
// Label steps in minutes; the first that leaves at most this many labels is taken. The axis
// spans at least a minute, so a one-minute step labels even a flight of a few seconds.
constexpr std::array<int, 9> LABEL_STEPS_MIN = {1, 2, 5, 10, 15, 30, 60, 120, 240};
const QColor PRESSURE_COLOUR(30, 80, 200);
const QColor GNSS_COLOUR(230, 120, 20);

QList<QPointF> Points(const std::vector<BarogramPoint>& line) {
    QList<QPointF> points;
    points.reserve(qsizetype(line.size()));
    for (const BarogramPoint& p : line) points.append(QPointF(p.time, p.altitude));
    return points;
}

QLineSeries* AddLine(QChart& chart, const QString& name, const QColor& colour,
                     const std::vector<BarogramPoint>& line) {
    auto* series = new QLineSeries(&chart);
    series->setName(name);
    series->setPen(QPen(colour, 1.5));
    series->replace(Points(line));
    chart.addSeries(series);
    return series;
}

// Times of day as labels, as many as the width holds; a flight past midnight counts its days on
// ("00:30 +1"), which also keeps every label distinct as the axis needs.
void FillTimeLabels(QCategoryAxis& axis, std::int32_t first, std::int32_t last, qreal width) {
    for (const QString& label : axis.categoriesLabels()) axis.remove(label);
    // As many labels as fit the widest one and a gap in the axis's own font, which follows the
    // screen's scale; past midnight the labels carry the day.
    const QFontMetricsF metrics(axis.labelsFont());
    const QString widest =
        last >= SECONDS_PER_DAY ? QStringLiteral("00:00 +1") : QStringLiteral("00:00");
    const qreal labelWidth =
        metrics.horizontalAdvance(widest) + 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    const int maxLabels = std::max(2, int(width / labelWidth));
    const int span = std::max(1, last - first);
    int step = LABEL_STEPS_MIN.back() * SECONDS_PER_MINUTE;
    for (int minutes : LABEL_STEPS_MIN) {
        if (span / (minutes * SECONDS_PER_MINUTE) <= maxLabels) {
            step = minutes * SECONDS_PER_MINUTE;
            break;
        }
    }
    for (std::int32_t t = (first + step - 1) / step * step; t <= last; t += step) {
        const int day = t / SECONDS_PER_DAY;
        QString label = QString::fromStdString(TimeOfDayText(t)).left(5);
        if (day > 0) label += QStringLiteral(" +%1").arg(day);
        axis.append(label, t);
    }
}

}  // namespace

BarogramChart::BarogramChart(const Barogram& barogram) {
    setMargins(QMargins(4, 4, 4, 4));
    legend()->setAlignment(Qt::AlignTop);
    pressure_ =
        AddLine(*this, QStringLiteral("Pressure altitude"), PRESSURE_COLOUR, barogram.pressure);
    QLineSeries* gnss = AddLine(*this, QStringLiteral("GNSS altitude"), GNSS_COLOUR, barogram.gnss);
    cursor_ = new QLineSeries(this);
    cursor_->setPen(QPen(Qt::black, 1, Qt::DashLine));
    addSeries(cursor_);
    // Empty until the cursor is set; a series shown later would bring its marker back.
    legend()->markers(cursor_).front()->setVisible(false);

    std::int32_t first = 0, last = 0;
    bool any = false;
    for (const auto* line : {&barogram.pressure, &barogram.gnss}) {
        for (const BarogramPoint& p : *line) {
            first = any ? std::min(first, p.time) : p.time;
            last = any ? std::max(last, p.time) : p.time;
            low_ = any ? std::min(low_, p.altitude) : p.altitude;
            high_ = any ? std::max(high_, p.altitude) : p.altitude;
            any = true;
        }
    }
    first_ = first;
    last_ = std::max(last, first + SECONDS_PER_MINUTE);
    timeAxis_ = new QCategoryAxis;
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    timeAxis_->setRange(first_, last_);
    timeAxis_->setTitleText(QStringLiteral("UTC"));
    FillTimeLabels(*timeAxis_, first_, last_, size().width());
    auto* altitudeAxis = new QValueAxis;
    altitudeAxis->setRange(std::min(0, low_), std::max(high_, low_ + 100));
    altitudeAxis->applyNiceNumbers();
    altitudeAxis->setLabelFormat(QStringLiteral("%d"));
    altitudeAxis->setTitleText(QStringLiteral("m"));
    low_ = int(altitudeAxis->min());
    high_ = int(altitudeAxis->max());
    addAxis(timeAxis_, Qt::AlignBottom);
    addAxis(altitudeAxis, Qt::AlignLeft);
    for (QLineSeries* series : {pressure_, gnss, cursor_}) {
        series->attachAxis(timeAxis_);
        series->attachAxis(altitudeAxis);
    }
}

void BarogramChart::resizeEvent(QGraphicsSceneResizeEvent* event) {
    QChart::resizeEvent(event);
    FillTimeLabels(*timeAxis_, first_, last_, event->newSize().width());
}

std::optional<std::int32_t> BarogramChart::TimeAt(QPointF position) {
    if (!plotArea().contains(position)) return std::nullopt;
    return std::int32_t(std::lround(mapToValue(position, pressure_).x()));
}

void BarogramChart::SetCursor(std::int32_t time) {
    cursor_->replace(QList<QPointF>{QPointF(time, low_), QPointF(time, high_)});
}
