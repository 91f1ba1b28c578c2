#include "app/window_fit.h"

#include <algorithm>

QRect FitToScreen(const QRect& available, const QSize& wanted, const QSize& minimum) {
    const QSize size = wanted.boundedTo(available.size()).expandedTo(minimum);
    QRect placed(QPoint(), size);
    placed.moveCenter(available.center());
    placed.moveTopLeft(QPoint(std::max(placed.left(), available.left()),
                              std::max(placed.top(), available.top())));
    return placed;
}
