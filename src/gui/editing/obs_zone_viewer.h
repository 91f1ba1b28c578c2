#pragma once
// The observation zone schematic: the zone's sectors, or its line, around the point with the
// leg pointing straight up. It paints from the point slot each time it is repainted.

#include <QWidget>

#include "core/records/declaration.h"

inline constexpr QRgb ZONE_BACKGROUND = qRgb(45, 255, 130);
inline constexpr QRgb ZONE_FILL = qRgb(55, 155, 255);

class CObsZoneViewer : public QWidget {
    Q_OBJECT
public:
    explicit CObsZoneViewer(QWidget* parent = nullptr);

    // Null until the editor gives it the slot: only the background is painted then.
    void SetPoint(const sTaskPoint* point) { point_ = point; }

    // Paints the schematic of the slot into a device of width x height pixels.
    static void Paint(QPainter& painter, const sTaskPoint* point, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const sTaskPoint* point_ = nullptr;
};
