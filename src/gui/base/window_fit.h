#pragma once
// Where a window first stands on a screen.

#include <QMargins>
#include <QRect>
#include <QSize>

// The window's geometry (without its frame) in `available`, the screen less its panels: the
// `wanted` size where it fits with its `frame` (the window manager's title bar and borders),
// else as much as the screen has but never less than `minimum`; centred, and never reaching
// above or left of `available`, so that the title bar and the menu stay in reach.
QRect FitToScreen(const QRect& available, const QSize& wanted, const QSize& minimum,
                  const QMargins& frame = {});

class QWidget;

// The width at which a title bar shows the window's caption whole beside its icon and buttons,
// in a bold font as window managers draw it; a small dialog is made at least this wide.
int CaptionWidth(const QWidget& window);

// Once the window manager has framed `window` (after it is first shown), fits the frame too to
// the screen, once.
void FitFrameOnceFramed(QWidget& window);
