/*
 * Turns controller and transfer reports into what the pilot sees, mostly by handing them to the
 * page concerned. Incoming data enters through Dispatch, and the controller's handling calls back
 * into the event methods here before it returns. The dispatching_ flag marks that span, so that
 * ShowFailure can put off a modal box until the handler is done. Records go to their pages, a
 * declaration also into the application's copy, and connection changes go to the window through
 * states_.
 */
#include "gui/app/recorder_view.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <cstring>

#include "core/link/connection_controller.h"
#include "gui/app/options_dlg.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/editing/opt_page_task_a.h"
#include "gui/logbook/logbook_dlg.h"
#include "gui/pages/opt_page_debuging.h"
#include "gui/pages/opt_page_flight_list.h"
#include "gui/pages/opt_page_fr_status.h"
#include "gui/pages/opt_page_settings.h"

namespace {

constexpr int STATUS_GREY = 220;
constexpr char FACTORY_RESET_CLOSING[] =
    "The recorder was reset to its factory settings. VTMConnect will now close.";

// Latin-1 maps every byte to one character, so no byte is lost or rejected as it could be when
// read as UTF-8.
QString FromCore(const std::string& text) {
    // Core texts carry the recorder's single-byte texts as they came.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace

RecorderView::RecorderView(QMainWindow& window, COptionsDlg& sheet, CVtmConnectApp& app,
                           DialogInterface& dialogs, WindowStates states)
    : window_(window), sheet_(sheet), app_(app), dialogs_(dialogs), states_(std::move(states)) {
    QStatusBar* bar = window_.statusBar();
    // Long texts are cut, never widen the window.
    bar->setSizeGripEnabled(false);
    bar->setStyleSheet(
        QStringLiteral("QStatusBar { background-color: rgb(%1, %1, %1); }").arg(STATUS_GREY));
    // A reference to the pointer, so that the new label is stored in panes_ and not in a copy. The
    // index is the StatusTopic value.
    for (QLabel*& pane : panes_) {
        pane = new QLabel(bar);
        // Ignored makes the layout disregard the text's width, which is what keeps a long text
        // from widening the window.
        pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bar->addWidget(pane, 1);  // equal stretch: pane 0 takes half the width
    }
    SetPaneText(StatusTopic::Connection, QStringLiteral("Ventamira VTMConnect application "));
}

QString RecorderView::PaneText(StatusTopic topic) const {
    return panes_[int(topic)]->text();
}

void RecorderView::SetPaneText(StatusTopic topic, const QString& text) {
    panes_[int(topic)]->setText(text);
}

bool RecorderView::Dispatch(ConnectionController& controller) {
    // Event methods called from within OnDataArrived see the flag set. It is cleared before the
    // return, so a box asked for later opens at once.
    dispatching_ = true;
    const bool more = controller.OnDataArrived();
    dispatching_ = false;
    // Done once per dispatch, after the trace lines of that pass have been added, instead of for
    // each line.
    if (COptPage_Utils* page = sheet_.DebugPage()) page->SelectLastLine();
    return more;
}

void RecorderView::ShowFailure(const QString& text, const QString& reason) {
    // Captures copies of both texts, because a queued call runs after the caller's strings are
    // gone.
    const auto show = [this, text, reason] {
        if (reason.isEmpty())
            dialogs_.ShowWarning(&window_, text);
        else
            dialogs_.ShowWarning(&window_, text, reason);
    };
    if (!dispatching_) {
        show();
        return;
    }
    // Runs from the window's event loop once control is back there. With the window as context, Qt
    // drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(&window_, show, Qt::QueuedConnection);
}

void RecorderView::Status(StatusTopic topic, const std::string& text) {
    QLabel* pane = panes_[int(topic)];
    pane->setText(FromCore(text));
    // A request may block next; the pilot sees the text before the wait, not after it.
    pane->repaint();
}

void RecorderView::Error(const std::string& text, const std::string& reason) {
    ShowFailure(FromCore(text), FromCore(reason));
}

void RecorderView::Begin(std::uint32_t total) {
    sheet_.FlightsPage()->BeginProgress(total);
}

void RecorderView::Advance(std::uint32_t done, const std::string& text) {
    sheet_.FlightsPage()->AdvanceProgress(done, text);
}

void RecorderView::End() {
    sheet_.FlightsPage()->EndProgress();
}

void RecorderView::Trace(const std::string& line) {
    // Without the debug page the line is dropped.
    if (COptPage_Utils* page = sheet_.DebugPage()) page->AddLine(FromCore(line));
}

// Asks the Flights page for its current state on each call, so a cancel request is seen the next
// time the running work checks.
bool RecorderView::IsCancelled() const {
    return sheet_.FlightsPage()->IsCancelRequested();
}

void RecorderView::Connected(std::uint16_t) {
    states_.enter(true);
}

void RecorderView::ConnectFailed(const std::string& text, const std::string& reason) {
    dialogs_.Beep();
    // While a frame is being dispatched the beep sounds at once and the box follows later.
    Error(text, reason);
}

void RecorderView::Disconnected(DisconnectCause cause) {
    // The window leaves the connected state first, then the device's details and flight list are
    // cleared, so nothing of the old recorder stays on view behind a message box.
    states_.enter(false);
    sheet_.StatusPage()->Fill(nullptr);
    sheet_.FlightsPage()->ClearList();
    sheet_.SetActivePage(PAGE_STATUS);
    if (cause != DisconnectCause::FactoryReset) return;
    // The pilot learns why the window goes before it goes.
    dialogs_.ShowMessage(&window_, QString::fromLatin1(FACTORY_RESET_CLOSING));
    // Comes last because it ends the window, which the message above still needs as its parent.
    states_.closeWithoutSaving();
}

void RecorderView::DeviceInfoReceived(const sDeviceInfo& info) {
    sheet_.StatusPage()->Fill(&info);
    sheet_.SetActivePage(PAGE_STATUS);
}

void RecorderView::SettingsReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) {
    sheet_.SettingsPage()->ReadBack().Arrived(record);
    sheet_.SettingsPage()->ReceiveConfig(record);
}

void RecorderView::DeclarationReceived(char letter,
                                       std::span<const std::uint8_t, DECLARATION_SIZE> record) {
    // TaskPage gives the Task A page for any letter but 'B'.
    sheet_.TaskPage(letter)->ReadBack().Arrived(record);
    // The span's fixed extent guarantees DECLARATION_SIZE bytes to read. The copy overwrites the
    // application's record in place, and the page is refreshed only afterwards, with the new
    // contents already there.
    std::memcpy(&app_.Declaration(letter), record.data(), DECLARATION_SIZE);
    sheet_.TaskPage(letter)->Refresh();
}

void RecorderView::DeclarationIncomplete(char letter) {
    sheet_.TaskPage(letter)->ReadBack().Incomplete();
}

void RecorderView::FlightListStarted() {
    sheet_.FlightsPage()->ListStarted();
}

void RecorderView::FlightListEntry(const sFileEntry& entry) {
    sheet_.FlightsPage()->AddEntry(entry);
}

void RecorderView::FileEnded(const std::string&, const std::string& path,
                             TransferOutcome outcome) {
    // The pilot hears each file that came to its end: checked, or kept short.
    if (outcome == TransferOutcome::Validated || outcome == TransferOutcome::SealFailed ||
        outcome == TransferOutcome::Incomplete)
        dialogs_.Beep();
    sheet_.FlightsPage()->FileEnded(outcome);
    // A kept flight joins the logbook at once, whatever its seal says.
    if (!path.empty() &&
        (outcome == TransferOutcome::Validated || outcome == TransferOutcome::SealFailed)) {
        // A non-empty answer is the reason the flight could not be added. ShowFailure defers the
        // box if this report came during a dispatch.
        const QString why = AddFlightToLogbook(app_.Folders(), app_.Store().waypoints, path);
        if (!why.isEmpty()) ShowFailure(why, {});
    }
}
