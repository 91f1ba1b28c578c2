/*
 * Centres a window in the screen area left inside its frame, shrunk to fit but not below its
 * minimum.
 */
#include "app/window_fit.h"

#include <algorithm>

QRect FitToScreen(const QRect& available, const QSize& wanted, const QSize& minimum,
                  const QMargins& frame) {
    const QRect inside = available.marginsRemoved(frame);
    const QSize size = wanted.boundedTo(inside.size()).expandedTo(minimum);
    QRect placed(QPoint(), size);
    placed.moveCenter(inside.center());
    // A minimum larger than the area would centre past its edges, so the top left corner is held
    // inside and the overflow goes right and down.
    placed.moveTopLeft(QPoint(std::max(placed.left(), inside.left()),
                              std::max(placed.top(), inside.top())));
    return placed;
}
