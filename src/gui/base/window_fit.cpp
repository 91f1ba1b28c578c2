#include "gui/base/window_fit.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The window icon, the close, maximise and minimise buttons and the gaps between them.
constexpr int TITLE_BAR_CONTROLS_PX = 160;

}  // namespace

QRect FitToScreen(const QRect& available, const QSize& wanted, const QSize& minimum,
                  const QMargins& frame) {
    const QRect inside = available.marginsRemoved(frame);
    const QSize size = wanted.boundedTo(inside.size()).expandedTo(minimum);
    QRect placed(QPoint(), size);
    placed.moveCenter(inside.center());
    placed.moveTopLeft(QPoint(std::max(placed.left(), inside.left()),
                              std::max(placed.top(), inside.top())));
    return placed;
}

int CaptionWidth(const QWidget& window) {
    QFont font = window.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + TITLE_BAR_CONTROLS_PX;
}

namespace {

// Watches the window's platform window until its first expose with a frame.
class FrameFitter : public QObject {
public:
    explicit FrameFitter(QWidget& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) Fit(watched);
        return false;
    }

private:
    void Fit(QObject* watched) {
        const QRect frame = window_.frameGeometry();
        const QRect inner = window_.geometry();
        if (frame == inner) return;  // not framed yet, or never (no window manager)
        watched->removeEventFilter(this);
        deleteLater();
        const QScreen* shownOn = window_.screen();
        if (!shownOn || shownOn->availableGeometry().contains(frame)) return;
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                               frame.right() - inner.right(), frame.bottom() - inner.bottom());
        window_.setGeometry(FitToScreen(shownOn->availableGeometry(), window_.size(),
                                        window_.minimumSizeHint(), margins));
    }

    QWidget& window_;
};

}  // namespace

void FitFrameOnceFramed(QWidget& window) {
    // The window manager frames the window after it is shown; its frame is known by the time
    // the window is first exposed.
    if (QWindow* handle = window.windowHandle()) handle->installEventFilter(new FrameFitter(window));
}
