/*
 * Builds the bar in one pass over positions 0 to 12: a button where the table has a row, one of
 * the two boxes, or a separator for the rest. The resulting action is stored under its position,
 * so enabling, querying and command lookup all use that same number. A triggered button leaves as
 * CommandTriggered with its row's command id; the boxes send no command from here, and their users
 * connect to the combo boxes themselves.
 */
#include "gui/app/my_toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>

#include "core/link/connection_controller.h"

namespace {

struct ButtonSpec {
    int position;
    int commandId;
    const char* icon;
    const char* toolTip;
};

constexpr ButtonSpec BUTTONS[] = {
    {TB_DOWNLOAD, ID_DOWNLOAD, ":/icons/download.svg", "Download from FR"},
    {TB_UPLOAD, ID_UPLOAD, ":/icons/upload.svg", "Upload to FR"},
    {TB_CONNECT, ID_CONNECT, ":/icons/connect.svg", "Connect FR"},
    {TB_DISCONNECT, ID_DISCONNECT, ":/icons/disconnect.svg", "Disconnect FR"},
    {TB_EXPORT, ID_EXPORT, ":/icons/export.svg",
     "Export declarations & settings to FR CFG drive or PenDrive"},
    {TB_LOGBOOK, ID_LOGBOOK, ":/icons/logbook.svg", "Logbook"},
};

// Pixels, not rows: AddBox divides it by the font height, so a 16-pixel font gives 150 / 16 = 9
// visible rows.
constexpr int BOX_LIST_HEIGHT = 150;

// Null means no button is there, which the constructor and CommandAt both rely on to tell boxes
// and separators from buttons.
const ButtonSpec* ButtonAtPosition(int position) {
    for (const ButtonSpec& b : BUTTONS)
        if (b.position == position) return &b;
    return nullptr;
}

}  // namespace

CMyToolbar::CMyToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE));

    for (int position = 0; position < TB_POSITION_COUNT; ++position) {
        if (const ButtonSpec* spec = ButtonAtPosition(position)) {
            QAction* action = addAction(QIcon(QString::fromLatin1(spec->icon)),
                                        QString::fromLatin1(spec->toolTip));
            action->setToolTip(QString::fromLatin1(spec->toolTip));
            // Icon-only: reached with Tab, and named for screen readers by its tooltip.
            QWidget* button = widgetForAction(action);
            button->setFocusPolicy(Qt::TabFocus);
            button->setAccessibleName(action->toolTip());
            // Copied by value into the lambda, which runs long after this loop pass has ended.
            const int id = spec->commandId;
            connect(action, &QAction::triggered, this, [this, id] { emit CommandTriggered(id); });
            actions_[position] = action;
        } else if (position == TB_COM_BOX) {
            comBox_ = AddBox(position, QStringLiteral("Select COM port"));
        } else if (position == TB_BAUD_BOX) {
            baudBox_ = AddBox(position, QStringLiteral("Select baud rate"));
            // A string_view need not end in a zero byte, so the length goes along with the
            // pointer.
            for (std::string_view rate : BAUD_RATE_TEXTS)
                baudBox_->addItem(QString::fromLatin1(rate.data(), qsizetype(rate.size())));
        } else {
            // Positions 2, 5, 8, 9 and 11 come here, so 8 and 9 make two separators side by side.
            actions_[position] = addSeparator();
        }
    }
}

QComboBox* CMyToolbar::AddBox(int position, const QString& toolTip) {
    auto* box = new QComboBox(this);
    box->setFixedWidth(TOOLBAR_BOX_WIDTH);
    box->setToolTip(toolTip);
    box->setAccessibleName(toolTip);
    box->setFrame(false);
    box->setMaxVisibleItems(BOX_LIST_HEIGHT / box->fontMetrics().height());
    // addWidget returns an action wrapping the box. It fills the slot so that ButtonAt works here
    // too, but the enabled state is set and read on the box itself.
    actions_[position] = addWidget(box);
    return box;
}

// A position outside 0 to 12 is ignored. The boxes are tested first because CommandAt gives them a
// nonzero id too, and would send them down the button branch.
void CMyToolbar::EnableToolbarButton(int position, bool enable) {
    if (position < 0 || position >= TB_POSITION_COUNT) return;
    if (position == TB_COM_BOX)
        comBox_->setEnabled(enable);
    else if (position == TB_BAUD_BOX)
        baudBox_->setEnabled(enable);
    else if (CommandAt(position) != 0)
        actions_[position]->setEnabled(enable);
}

bool CMyToolbar::IsButtonEnabled(int position) const {
    if (position == TB_COM_BOX) return comBox_->isEnabled();
    if (position == TB_BAUD_BOX) return baudBox_->isEnabled();
    // An out-of-range position has command 0, so the && stops before actions_ is indexed with it.
    return CommandAt(position) != 0 && actions_[position]->isEnabled();
}

int CMyToolbar::CommandAt(int position) const {
    if (position == TB_COM_BOX) return ID_COM_BOX;
    if (position == TB_BAUD_BOX) return ID_BAUD_BOX;
    const ButtonSpec* spec = ButtonAtPosition(position);
    return spec ? spec->commandId : 0;
}
