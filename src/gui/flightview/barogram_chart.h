#pragma once
// The barogram: pressure and GNSS altitude against UTC time, with a cursor line at one moment.
// The dialog shows it in a chart view; `vtm igc-plot` renders the same chart into its picture.

#include <QChart>
#include <cstdint>

#include "core/flights/flight_track.h"

class QCategoryAxis;
class QLineSeries;

// Enough points for the widest screen; the outline of a long flight stays as drawn in full.
inline constexpr std::size_t BAROGRAM_BUCKETS = 2000;

class BarogramChart : public QChart {
    Q_OBJECT
public:
    explicit BarogramChart(const Barogram& barogram);

    // The moment under a position in the chart's own coordinates; none outside the plot.
    std::optional<std::int32_t> TimeAt(QPointF position);
    void SetCursor(std::int32_t time);
    std::int32_t FirstTime() const { return first_; }

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    QCategoryAxis* timeAxis_ = nullptr;
    QLineSeries* pressure_ = nullptr;
    QLineSeries* cursor_ = nullptr;
    std::int32_t first_ = 0, last_ = 0;  // the time axis's range
    std::int32_t low_ = 0, high_ = 0;  // altitudes the cursor line spans
};
