/*
 * Puts the main window together and routes its commands. Menu and toolbar both signal a command id
 * to OnCommand, which passes it to the connection controller, the shown page, the IGC file
 * commands, the exporter or a dialog. Bytes arriving at the window's own port come back through
 * OnDataArrived to the view, which dispatches them to the controller; the view in turn calls
 * EnterState when the connection changes. Construction order matters, since the parts hold
 * references to one another and the pages reach the controller through this window. Closing by the
 * window's frame saves the local files, whereas Exit does not.
 */
#include "gui/app/main_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cstring>

#include "core/flights/flight_transfer.h"
#include "core/records/debug_options.h"
#include "gui/app/about_dlg.h"
#include "gui/app/export_to_drive.h"
#include "gui/app/igc_files.h"
#include "gui/app/main_menu.h"
#include "gui/app/my_toolbar.h"
#include "gui/app/options_dlg.h"
#include "gui/app/port_choice.h"
#include "gui/app/recorder_view.h"
#include "gui/base/busy_cursor.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/file_picks.h"
#include "gui/base/flight_uploads.h"
#include "gui/base/open_or_tell.h"
#include "gui/base/owned_file_save.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/base/window_fit.h"
#include "gui/contest/upload_progress.h"
#include "gui/editing/opt_page_task_a.h"
#include "gui/editing/tasks_list.h"
#include "gui/editing/waypoints_dlg.h"
#include "gui/logbook/logbook_dlg.h"
#include "gui/pages/opt_page_debuging.h"
#include "gui/pages/opt_page_flight_list.h"
#include "gui/pages/opt_page_settings.h"
#include "serial/vtm_serial_connection.h"
#include "upload/contest_uploader.h"
#include "upload/secret_store.h"
#include "upload/upload_clock.h"

namespace {

constexpr int SHEET_X = 10;
// Counts only towards the first window height in BuildSheet; the layout's own top margin is
// SHEET_X.
constexpr int SHEET_Y = 50;
constexpr int MARGIN_RIGHT = 16;
constexpr int MARGIN_BOTTOM = 30;
constexpr int PORT_RELIST_MS = 2000;

}  // namespace

// A link or port missing from `binding` is replaced by the window's own. link_ may refer to
// *ownLink_, so ownLink_ must stay declared before it in the class: members are initialised in the
// order of declaration, whatever the order of this list.
CMainDlg::CMainDlg(CVtmConnectApp& app, DialogInterface& dialogs, LinkBinding binding,
                   UploadBinding uploadBinding)
    : app_(app),
      dialogs_(dialogs),
      port_(binding.port ? binding.port : &ownPort_),
      ownLink_(binding.link ? nullptr : std::make_unique<CVtmSerialConnection>()),
      link_(binding.link ? *binding.link : *ownLink_) {
    setWindowTitle(
        QStringLiteral("Ventamira VTMConnect application v %1").arg(CVtmConnectApp::VersionText()));
    menu_ = new MainMenu(*menuBar(), this);
    connect(menu_, &MainMenu::CommandTriggered, this, &CMainDlg::OnCommand);
    // Read before BuildSheet makes this window the pages' host, as SavedColumnWidths answers from
    // them.
    columnWidths_ = ReadColumnWidths(app_.Profile());
    toolbar_ = new CMyToolbar(this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    connect(toolbar_, &CMyToolbar::CommandTriggered, this, &CMainDlg::OnCommand);
    for (int position : {TB_DOWNLOAD, TB_UPLOAD, TB_DISCONNECT})
        toolbar_->EnableToolbarButton(position, false);

    portChoice_ = new PortChoice(*toolbar_->ComBox(), *toolbar_->BaudBox(), app_.Profile(),
                                 app_.ExtraPorts(), std::move(binding.listPorts), this);
    portWatch_.setInterval(PORT_RELIST_MS);
    connect(&portWatch_, &QTimer::timeout, this, &CMainDlg::RelistPorts);
    portWatch_.start();

    link_.SetPort(port_);
    // A port given in the binding gets neither connection: its events reach the window only when
    // something calls OnDataArrived and OnPortLost.
    if (port_ == &ownPort_) {
        // readyRead is also emitted inside a blocking wait; queued, the handler runs only after
        // the wait has returned, so a reply is never taken by two readers.
        connect(&ownPort_.Port(), &QSerialPort::readyRead, this, &CMainDlg::OnDataArrived,
                Qt::QueuedConnection);
        ownPort_.SetLostHandler([this] {
            QMetaObject::invokeMethod(this, &CMainDlg::OnPortLost, Qt::QueuedConnection);
        });
    }
    setWindowIcon(QIcon(QStringLiteral(":/icons/vtmconnect.svg")));

    auto* central = new QWidget(this);
    sheet_ = new COptionsDlg(central, app_.DebugMode());
    view_ = std::make_unique<RecorderView>(
        *this, *sheet_, app_, dialogs_,
        RecorderView::WindowStates{[this](bool connected) { EnterState(connected); },
                                   [this] {
                                       // closeEvent looks at this flag, so it must be set before
                                       // close().
                                       closingWithoutSaving_ = true;
                                       close();
                                   }});
    // The view serves the controller in two roles, hence twice, and must exist first. BuildSheet
    // has to follow: it visits the pages, and IsConnected() dereferences controller_.
    controller_ = std::make_unique<ConnectionController>(link_, *port_, *view_, *view_);
    BuildSheet(*central);
    igcFiles_ = std::make_unique<IgcFiles>(
        *this, app_, dialogs_, [this](const QString& text) { view_->ShowFailure(text, {}); });
    flightLink_ = std::make_unique<UartFlightLink>(link_);
    flightTransfer_ = std::make_unique<FlightTransfer>(
        *flightLink_, *view_, *view_, app_.Folders().igc,
        [this](const std::filesystem::path& path) { return igcFiles_->Validate(path); });
    // The controller gets a plain pointer and does not own the transfer; the destructor takes it
    // back.
    controller_->SetTransferHandler(flightTransfer_.get());
    sheet_->FlightsPage()->Attach(flightTransfer_.get());
    connect(sheet_->FlightsPage(), &COptPage_FlightList::FlightOpened, this, &CMainDlg::OpenFlight);
    BuildUploader(uploadBinding);
    sheet_->SettingsPage()->ReadSettings(app_.Folders().settings / SETTINGS_FILE_NAME);
    if (COptPage_Utils* debugPage = sheet_->DebugPage())
        debugPage->ReadDebugOptions(app_.Folders().debug / DEBUG_OPTIONS_FILE_NAME);
    exporter_ = std::make_unique<CExportToDrive>(*this, this, [this] { SaveLocalFiles(); });

    MenuAction(ID_DISCONNECT)->setEnabled(false);
    if (!app_.StoreWarning().isEmpty()) {
        // Once the window is up, so that the box has a window to stand over.
        QMetaObject::invokeMethod(
            this, [this] { dialogs_.ShowWarning(this, app_.StoreWarning()); },
            Qt::QueuedConnection);
    }
    // The pages scroll where the screen is too small for them; the window never outgrows it.
    if (const QScreen* shownOn = screen())
        setGeometry(FitToScreen(shownOn->availableGeometry(), size(), minimumSizeHint()));
}

// Members die in reverse order of declaration, so the transfer goes before the controller that
// points to it. A link from the binding outlives this window and must not keep a pointer to
// ownPort_.
CMainDlg::~CMainDlg() {
    controller_->SetTransferHandler(nullptr);
    link_.SetPort(nullptr);
}

// Runs after BuildSheet and after igcFiles_ is made, because both are handed the uploads at the
// end. Clock and secret store are replaced independently of each other; the window's own ones are
// declared before uploader_, so they outlive it.
void CMainDlg::BuildUploader(UploadBinding uploadBinding) {
    if (!uploadBinding.clock) {
        ownUploadClock_ = MakeSystemUploadClock();
        uploadBinding.clock = ownUploadClock_.get();
    }
    const UploadFiles files = UploadFilesIn(app_.Folders().data);
    if (!uploadBinding.secrets) {
        ownSecrets_ = MakeDesktopSecretStore(files.secrets);
        uploadBinding.secrets = ownSecrets_.get();
    }
    uploader_ = std::make_unique<ContestUploader>(files, *uploadBinding.secrets, *uploadBinding.clock);
    uploader_->SetWarningHandler(
        [this](const QString& text) { SetPaneText(StatusTopic::LastOperation, text); });
    uploads_ = new FlightUploads(
        *uploader_, dialogs_,
        [this](const std::filesystem::path& path) { return igcFiles_->Validate(path); }, this);
    uploadProgress_ = new UploadProgress(*statusBar(), *uploads_, [this](const QString& text) {
        SetPaneText(StatusTopic::LastOperation, text);
    });
    sheet_->FlightsPage()->AttachUploads(uploads_);
    igcFiles_->SetUploads(uploads_);
}

void CMainDlg::UploadToContest() {
    COptPage_FlightList* flights = sheet_->FlightsPage();
    // A selection counts only while the Flights page is the one shown; from another page the
    // command asks for a file even if flights are selected.
    if (sheet_->ActiveIndex() == PAGE_FLIGHTS && flights->HasSelection()) {
        flights->UploadSelected();
        return;
    }
    const QString path =
        PickFileOfKind(dialogs_, this, QStringLiteral("Upload to contest"), PickedFileKind::Igc,
                       QString::fromStdString(app_.Folders().igc.string()));
    if (!path.isEmpty()) uploads_->Start(this, {std::filesystem::path(path.toStdString())});
}

QAction* CMainDlg::MenuAction(int commandId) const {
    return menu_->Action(commandId);
}

QString CMainDlg::PaneText(StatusTopic topic) const {
    return view_->PaneText(topic);
}

void CMainDlg::RelistPorts() {
    // The timer keeps running while connected and simply does nothing, so the list does not change
    // under an open connection.
    if (!IsConnected()) portChoice_->Relist();
}

void CMainDlg::BuildSheet(QWidget& central) {
    sheet_->BindDeclarations(app_.Declaration('A'), app_.Declaration('B'));
    auto* layout = new QVBoxLayout(&central);
    layout->setContentsMargins(SHEET_X, SHEET_X, MARGIN_RIGHT, MARGIN_BOTTOM);
    layout->addWidget(sheet_);
    setCentralWidget(&central);
    // Each page needs its host before the visits below activate it.
    for (int i = 0; i < sheet_->PageCount(); ++i) sheet_->Page(i)->SetHost(this);
    for (const char letter : {'A', 'B'}) sheet_->TaskPage(letter)->TakeShownAsRead();
    connect(sheet_, &COptionsDlg::PageChanged, this,
            [this] { ApplyTransferButtons(IsConnected()); });
    // Visiting every page from the last to the first runs each one's activation once.
    for (int i = sheet_->PageCount() - 1; i >= 0; --i) sheet_->SetActivePage(i);
    // The larger of the two sizes wins in each direction. For a sheet hint of 600 x 400 the second
    // size is 10 + 600 + 16 = 626 by 50 + 400 + 30 = 480; with a window hint of 640 x 460 the
    // result is 640 x 480. The constructor fits this to the screen afterwards.
    resize(sizeHint().expandedTo(QSize(SHEET_X + sheet_->sizeHint().width() + MARGIN_RIGHT,
                                       SHEET_Y + sheet_->sizeHint().height() + MARGIN_BOTTOM)));
}

TransferButtons CMainDlg::ShownPageTransfers(bool connected) const {
    const int shown = sheet_->ActiveIndex();
    // A negative index means that no page is shown, and Page() must not be asked for it.
    if (!connected || shown < 0) return {};
    return sheet_->Page(shown)->OfferedTransfers();
}

// The state comes as an argument because EnterState passes on the one being entered, while a page
// change asks the controller. Button and menu item get the same value, so the two stay in step.
void CMainDlg::ApplyTransferButtons(bool connected) {
    const TransferButtons offered = ShownPageTransfers(connected);
    toolbar_->EnableToolbarButton(TB_DOWNLOAD, offered.download);
    toolbar_->EnableToolbarButton(TB_UPLOAD, offered.upload);
    MenuAction(ID_DOWNLOAD)->setEnabled(offered.download);
    MenuAction(ID_UPLOAD)->setEnabled(offered.upload);
}

// `error` is an errno value. Its message follows `text` directly, so the text must bring its own
// separator; strerror answers in the locale's encoding.
void CMainDlg::ShowWarning(const QString& text, int error) {
    dialogs_.ShowWarning(this, text + QString::fromLocal8Bit(std::strerror(error)));
}

void CMainDlg::EnableToolbarButton(int position, bool enable) {
    toolbar_->EnableToolbarButton(position, enable);
}

void CMainDlg::SetPaneText(StatusTopic topic, const QString& text) {
    view_->SetPaneText(topic, text);
}

void CMainDlg::EnableSheet(bool enabled, QWidget* stillUsable) {
    sheet_->EnableKeepingFocus(enabled, stillUsable);
}

std::vector<int> CMainDlg::SavedColumnWidths(int list) const {
    // `list` comes from a page as a plain number, so it is checked before it indexes the array;
    // outside the range the answer is an empty vector.
    if (list < 0 || list >= COLUMN_LIST_COUNT) return {};
    return {columnWidths_[list].begin(), columnWidths_[list].end()};
}

// The click on this button may be what started the command; queued, the change waits until control
// is back in the event loop.
void CMainDlg::PostDisableButton(int position) {
    QMetaObject::invokeMethod(
        this, [this, position] { toolbar_->EnableToolbarButton(position, false); },
        Qt::QueuedConnection);
}

void CMainDlg::SaveColumnWidths() {
    // Cleared first, so that columns a page does not report are stored as 0: a page with three
    // widths fills entries 0 to 2. Widths beyond MAX_LIST_COLUMNS are dropped.
    columnWidths_ = {};
    const std::pair<ColumnList, SheetPage> listsOnPages[] = {
        {LIST_TASK_A, PAGE_TASK_A}, {LIST_TASK_B, PAGE_TASK_B}, {LIST_FLIGHTS, PAGE_FLIGHTS}};
    for (const auto& [list, page] : listsOnPages) {
        const std::vector<int> widths = sheet_->Page(page)->ColumnWidths();
        for (std::size_t c = 0; c < widths.size() && c < MAX_LIST_COLUMNS; ++c)
            columnWidths_[list][c] = widths[c];
    }
    WriteColumnWidths(app_.Profile(), columnWidths_);
}

void CMainDlg::OnCommand(int commandId) {
    switch (commandId) {
        case ID_CONNECT:
            OnConnect();
            break;
        case ID_DISCONNECT: {
            // The braces end the busy cursor's life with this command.
            BusyCursor busy;
            controller_->Disconnect();
            break;
        }
        case ID_DOWNLOAD:
            // Asked again here, since this public slot can be called without an enabled button. A
            // true answer also proves that ActiveIndex() is not negative.
            if (ShownPageTransfers(IsConnected()).download)
                sheet_->Page(sheet_->ActiveIndex())->Download();
            break;
        case ID_UPLOAD:
            if (ShownPageTransfers(IsConnected()).upload)
                sheet_->Page(sheet_->ActiveIndex())->Upload();
            break;
        case ID_EXPORT:
            exporter_->Run();
            break;
        case ID_VALIDATE_IGC:
            igcFiles_->PickAndValidate();
            break;
        case ID_OPEN_IGC:
            igcFiles_->PickAndOpen();
            break;
        case ID_UPLOAD_CONTEST:
            UploadToContest();
            break;
        case ID_EXIT:
            OnExit();
            break;
        case ID_TASKS:
            OnTasks();
            break;
        case ID_WAYPOINTS:
            OnWaypoints();
            break;
        case ID_LOGBOOK:
            OnLogbook();
            break;
        case ID_SHOW_CONFIG_DIR:
            ShowFolderOrTell(dialogs_, this, QStringLiteral("Config directory"),
                             app_.ConfigFolder());
            break;
        case ID_ABOUT: {
            CAboutDlg about(this);
            about.exec();
            break;
        }
        default:
            break;
    }
}

void CMainDlg::OnConnect() {
    const QComboBox* box = toolbar_->ComBox();
    // With nothing selected the index is -1 and an empty port name goes to Connect.
    const std::string port = box->currentIndex() >= 0 ? box->currentText().toStdString() : "";
    BusyCursor busy;
    controller_->Connect(port, toolbar_->BaudBox()->currentText().toStdString());
}

void CMainDlg::OnDataArrived() {
    // Frames already in the ring bring no new readyRead. With three waiting, this slot runs three
    // times, Dispatch answering true, true and false, and other events get their turn in between.
    if (view_->Dispatch(*controller_)) {
        // Another frame waits in the ring: give it a notification of its own.
        QMetaObject::invokeMethod(this, &CMainDlg::OnDataArrived, Qt::QueuedConnection);
    }
}

void CMainDlg::OnPortLost() {
    controller_->ConnectionLost();
}

void CMainDlg::OnExit() {
    if (!dialogs_.AskYesNo(this, QString::fromLatin1(EXIT_QUESTION),
                           QString::fromLatin1(EXIT_CAPTION)))
        return;
    // Has to be done here: with the flag set, closeEvent accepts at once and neither disconnects
    // nor saves.
    controller_->Disconnect();
    closingWithoutSaving_ = true;
    close();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    if (closingWithoutSaving_) {
        event->accept();
        return;
    }
    if (!dialogs_.AskYesNo(this, QString::fromLatin1(EXIT_QUESTION),
                           QString::fromLatin1(EXIT_CAPTION))) {
        // Answering No keeps the window open and leaves the connection as it was.
        event->ignore();
        return;
    }
    controller_->Disconnect();
    SaveOnClose();
    event->accept();
}

void CMainDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A show event can come again, for instance after the window was hidden; the flag keeps the
    // fitting to the first.
    if (!frameFitted_) {
        frameFitted_ = true;
        FitFrameOnceFramed(*this);
    }
}

// These keys arrive here when the focused widget has not used them. Accepted, they end here
// without effect; Key_Enter is the one on the keypad.
void CMainDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QMainWindow::keyPressEvent(event);
    }
}

// The view calls this with the new state. On connecting, the port and baud boxes are locked and
// Disconnect is enabled at once, while the Connect button goes grey only through the queued call;
// disconnecting does the reverse.
void CMainDlg::EnterState(bool connected) {
    MenuAction(ID_DISCONNECT)->setEnabled(connected);
    MenuAction(ID_CONNECT)->setEnabled(!connected);
    ApplyTransferButtons(connected);
    for (int position : {TB_COM_BOX, TB_BAUD_BOX})
        toolbar_->EnableToolbarButton(position, !connected);
    if (connected)
        toolbar_->EnableToolbarButton(TB_DISCONNECT, true);
    else
        toolbar_->EnableToolbarButton(TB_CONNECT, true);
    PostDisableButton(connected ? TB_CONNECT : TB_DISCONNECT);
}

void CMainDlg::ReportSeal(const QString& path) {
    igcFiles_->ReportSeal(path);
}

void CMainDlg::OpenFlight(const QString& path) {
    igcFiles_->OpenFlight(path);
}

void CMainDlg::OnTasks() {
    CTasksList tasks(this, app_.Store(), dialogs_);
    // The dialog works on the store in memory; the file is written only after OK.
    if (tasks.exec() == QDialog::Accepted) SaveEditedStore();
}

void CMainDlg::OnLogbook() {
    const QDate today = QDate::currentDate();
    LogbookDlg logbook(this, app_.Folders(), app_.Store().waypoints, dialogs_,
                       IgcDate{today.year(), today.month(), today.day()});
    // Flights opened from the logbook take the same way as those from the File menu, seal check
    // included. The connection ends with the dialog, which lives on the stack until exec()
    // returns.
    connect(&logbook, &LogbookDlg::FlightOpened, this, &CMainDlg::OpenFlight);
    logbook.exec();
}

void CMainDlg::OnWaypoints() {
    CWaypointsDlg waypoints(this, app_.Store(), app_.StoreFile(), dialogs_);
    if (waypoints.exec() == QDialog::Accepted) SaveEditedStore();
}

void CMainDlg::SaveEditedStore() {
    SaveOwnedStore(this, dialogs_, app_.Store(), app_.StoreFile());
}

void CMainDlg::SaveLocalFiles() {
    // Failures are reported by the savers; closing and exporting go on.
    sheet_->SettingsPage()->SaveSettings();
    sheet_->TaskPage('A')->SaveDeclaration();
    sheet_->TaskPage('B')->SaveDeclaration();
}

// The exporter calls SaveLocalFiles alone, so the column widths are written only on this path.
void CMainDlg::SaveOnClose() {
    SaveLocalFiles();
    SaveColumnWidths();
}
