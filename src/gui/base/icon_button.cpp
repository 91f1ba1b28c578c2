/*
 * Builds a tool button from an icon resource, with the id in its object name so that it can be
 * found by that name.
 */
#include "gui/base/icon_button.h"

#include <QIcon>
#include <QToolButton>

namespace {
constexpr int ICON_SIZE = 16;
}

QToolButton* MakeIconButton(QWidget* parent, int id, const char* icon, const QString& toolTip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("control%1").arg(id));
    button->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(icon)));
    button->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(false);
    // Takes the focus by Tab and by click.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}
