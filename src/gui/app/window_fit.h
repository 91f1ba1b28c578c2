#pragma once
// Where a window first stands on a screen.

#include <QRect>
#include <QSize>

// The window's first geometry in `available` (the screen less its panels): the `wanted` size
// where it fits, else as much as the screen has but never less than `minimum`; centred, and
// never reaching above or left of `available`, so the title bar and menu stay in reach.
QRect FitToScreen(const QRect& available, const QSize& wanted, const QSize& minimum);
