/*
 * Offers three recorder requests as buttons, enabled on activation only while a recorder is
 * connected. Every click handler checks the host and the connection again, and the two that delete
 * data ask first. The factory reset has two stages: the request goes out and the sheet is
 * disabled, then the controller finishes the job after a pause that delay_ runs.
 */
#include "gui/pages/opt_page_utilities.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "gui/base/dialog_interface.h"
#include "gui/base/page_host.h"
#include "gui/base/message_title.h"
#include "core/link/connection_controller.h"
#include "ui_opt_page_utilities.h"

COptPage_ObsZone::COptPage_ObsZone(QWidget* parent)
    : CSheetPage(QStringLiteral("Utilities"), parent),
      ui_(std::make_unique<Ui::UtilitiesPage>()),
      delay_([this](std::chrono::milliseconds delay, std::function<void()> then) {
          // With the page as context object, Qt drops the pending call if the page is destroyed
          // first.
          QTimer::singleShot(delay, this, std::move(then));
      }) {
    ui_->setupUi(this);
    connect(ui_->control1042, &QPushButton::clicked, this, &COptPage_ObsZone::OnFactoryReset);
    connect(ui_->control1043, &QPushButton::clicked, this, &COptPage_ObsZone::OnGenerateIgc);
    connect(ui_->control1044, &QPushButton::clicked, this, &COptPage_ObsZone::OnDeleteIgcFiles);
}

// Defined here because unique_ptr needs the complete Ui::UtilitiesPage to delete it.
COptPage_ObsZone::~COptPage_ObsZone() = default;

// Looks the button up by object name, 1042 giving "control1042"; null when no child has that name.
QPushButton* COptPage_ObsZone::Button(int id) const {
    return findChild<QPushButton*>(QStringLiteral("control%1").arg(id));
}

void COptPage_ObsZone::OnSetActive() {
    if (host_ == nullptr) return;
    const bool connected = host_->IsConnected();
    for (QPushButton* button : {ui_->control1042, ui_->control1043, ui_->control1044})
        button->setEnabled(connected);
}

// Uses host_ unchecked, so callers test it first.
bool COptPage_ObsZone::Ask(const char* question) {
    return host_->Dialogs().AskYesNo(this, QString::fromLatin1(question), MessageTitle());
}

void COptPage_ObsZone::OnFactoryReset() {
    // A recorder that went away since the page was shown gets nothing, and the program goes on.
    if (host_ == nullptr || !host_->IsConnected() || !Ask(FACTORY_RESET_QUESTION)) return;
    ConnectionController& controller = host_->Controller();
    controller.SendFactoryReset();
    // The recorder resets during the pause; the window keeps painting, but nothing more may be
    // asked of it.
    host_->EnableSheet(false, nullptr);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback captures the controller and not the page, so the controller must outlive the
    // pause. Override cursors stack in Qt, so the one set above needs exactly this one restore.
    delay_(std::chrono::milliseconds(FACTORY_RESET_PAUSE_MS), [&controller] {
        QApplication::restoreOverrideCursor();
        controller.FinishFactoryReset();
    });
}

void COptPage_ObsZone::OnGenerateIgc() {
    if (host_ == nullptr || !host_->IsConnected()) return;
    CUartConnection& link = host_->Controller().Link();
    link.Send(GENERATE_IGC, link.RecorderSerial(), GENERATE_IGC_P2, 0);
}

void COptPage_ObsZone::OnDeleteIgcFiles() {
    if (host_ == nullptr || !host_->IsConnected() || !Ask(DELETE_IGC_QUESTION)) return;
    CUartConnection& link = host_->Controller().Link();
    link.Send(DELETE_IGC_FILES, link.RecorderSerial(), 0, 0);
}
