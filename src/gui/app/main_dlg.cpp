#include "app/main_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <span>

#include "app/about_dlg.h"
#include "app/busy_cursor.h"
#include "app/dialogs.h"
#include "app/export_to_drive.h"
#include "app/my_toolbar.h"
#include "app/options_dlg.h"
#include "app/owned_file_save.h"
#include "app/sheet_page.h"
#include "app/vtm_connect_app.h"
#include "app/window_fit.h"
#include "editing/opt_page_task_a.h"
#include "editing/tasks_list.h"
#include "editing/waypoints_dlg.h"
#include "flights/flight_transfer.h"
#include "flights/opt_page_flight_list.h"
#include "flights/opt_page_fr_status.h"
#include "flights/opt_page_settings.h"
#include "flights/opt_page_utils.h"
#include "flights/seal.h"
#include "flightview/flight_view_dlg.h"
#include "records/debug_options.h"
#include "serial/vtm_serial_connection.h"

namespace {

constexpr int SHEET_X = 10;
constexpr int SHEET_Y = 50;
constexpr int MARGIN_RIGHT = 16;
constexpr int MARGIN_BOTTOM = 30;
constexpr int STATUS_GREY = 220;
constexpr int PORT_RELIST_MS = 2000;
constexpr int COLUMN_VALUE_BYTES = MAX_LIST_COLUMNS * 4;
constexpr char IGC_FILE_FILTER[] = "IGC files (*.igc *.IGC);;All files (*)";

QString FromCore(const std::string& text) {
    // Core texts carry the recorder's single-byte texts as they came.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString SettingKey(const char* entry) {
    return QString::fromLatin1(PROFILE_SECTION) + QLatin1Char('/') + QLatin1String(entry);
}

// Selects the item saved under `entry`; when there is no such item, selects `fallback` and
// stores its text.
void SelectSavedItem(QComboBox& box, QSettings& profile, const char* entry, int fallback) {
    const int saved = box.findText(profile.value(SettingKey(entry)).toString(), Qt::MatchExactly);
    if (saved >= 0) {
        box.setCurrentIndex(saved);
        return;
    }
    box.setCurrentIndex(fallback);
    profile.setValue(SettingKey(entry), box.currentText());
}

}  // namespace

CMainDlg::CMainDlg(CVtmConnectApp& app, DialogInterface& dialogs, LinkBinding binding)
    : app_(app),
      dialogs_(dialogs),
      port_(binding.port ? binding.port : &ownPort_),
      link_(binding.link ? *binding.link : theLink),
      listPorts_(std::move(binding.listPorts)),
      controller_(link_, *port_, *this) {
    setWindowTitle(
        QStringLiteral("Ventamira VTMConnect application v %1").arg(CVtmConnectApp::VersionText()));
    BuildMenu();
    BuildStatusBar();

    LoadColumnWidths();
    toolbar_ = new CMyToolbar(this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    connect(toolbar_, &CMyToolbar::CommandTriggered, this, &CMainDlg::OnCommand);
    for (int position : {TB_DOWNLOAD, TB_UPLOAD, TB_DISCONNECT})
        toolbar_->EnableToolbarButton(position, false);

    FillPortBox();
    SelectBaudRate();
    connect(toolbar_->ComBox(), &QComboBox::textActivated, this, [this](const QString& text) {
        portChosen_ = true;
        app_.Profile().setValue(SettingKey(PROFILE_COM_PORT), text);
    });
    portWatch_.setInterval(PORT_RELIST_MS);
    connect(&portWatch_, &QTimer::timeout, this, &CMainDlg::RelistPorts);
    portWatch_.start();
    connect(toolbar_->BaudBox(), &QComboBox::textActivated, this, [this](const QString& text) {
        app_.Profile().setValue(SettingKey(PROFILE_BAUD_RATE), text);
    });

    link_.SetPort(port_);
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

    BuildSheet();
    flightTransfer_ = std::make_unique<FlightTransfer>(
        controller_, *sheet_->FlightsPage(), app_.Folders().igc,
        [this](const std::filesystem::path& path) { return ValidateDownload(path); });
    controller_.SetTransferHandler(flightTransfer_.get());
    sheet_->FlightsPage()->Attach(flightTransfer_.get());
    connect(sheet_->FlightsPage(), &COptPage_FlightList::FlightOpened, this, &CMainDlg::OpenFlight);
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

CMainDlg::~CMainDlg() {
    controller_.SetTransferHandler(nullptr);
    link_.SetPort(nullptr);
}

void CMainDlg::BuildMenu() {
    struct Item {
        const char* menu;
        int id;
        const char* text;
    };
    static constexpr Item ITEMS[] = {
        {"&File", ID_CONNECT, "Connect FR ..."},
        {"&File", ID_DISCONNECT, "Disconnect"},
        {"&File", ID_VALIDATE_IGC, "Validate IGC file ..."},
        {"&File", ID_OPEN_IGC, "Open IGC file ..."},
        {"&File", ID_EXIT, "Exit"},
        {"&Edit", ID_WAYPOINTS, "Waypoints"},
        {"&Edit", ID_TASKS, "Tasks"},
        {"&Edit", ID_SHOW_CONFIG_DIR, "Show config directory ..."},
        {"&Program", ID_ABOUT, "About..."},
    };
    QMenu* menu = nullptr;
    const char* menuName = nullptr;
    for (const Item& item : ITEMS) {
        if (!menuName || std::strcmp(menuName, item.menu) != 0) {
            menuName = item.menu;
            menu = menuBar()->addMenu(QString::fromLatin1(item.menu));
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        menuActions_.emplace_back(id, action);
    }
}

QAction* CMainDlg::MenuAction(int commandId) const {
    for (const auto& [id, action] : menuActions_)
        if (id == commandId) return action;
    return nullptr;
}

void CMainDlg::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    // Long texts are cut, never widen the window.
    bar->setSizeGripEnabled(false);
    bar->setStyleSheet(
        QStringLiteral("QStatusBar { background-color: rgb(%1, %1, %1); }").arg(STATUS_GREY));
    for (QLabel*& pane : panes_) {
        pane = new QLabel(bar);
        pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bar->addWidget(pane, 1);  // equal stretch: pane 0 takes half the width
    }
    panes_[PANE_CONNECTION]->setText(QStringLiteral("Ventamira VTMConnect application "));
}

QString CMainDlg::PaneText(StatusPane pane) const {
    return panes_[pane]->text();
}

QStringList CMainDlg::PortsToList() const {
    QStringList ports;
    for (const std::string& name : listPorts_()) ports.append(QString::fromStdString(name));
    for (const QString& path : app_.ExtraPorts())
        if (!ports.contains(path)) ports.append(path);
    return ports;
}

void CMainDlg::FillPortBox() {
    QComboBox* box = toolbar_->ComBox();
    box->addItems(PortsToList());
    if (box->count() == 0) return;
    if (!app_.ExtraPorts().isEmpty()) {
        // A port named on the command line is the one meant for this run; it is not stored.
        box->setCurrentIndex(box->findText(app_.ExtraPorts().front(), Qt::MatchExactly));
        portChosen_ = true;
        return;
    }

    portChosen_ = box->findText(app_.Profile().value(SettingKey(PROFILE_COM_PORT)).toString(),
                                Qt::MatchExactly) >= 0;
    SelectSavedItem(*box, app_.Profile(), PROFILE_COM_PORT, 0);
}

void CMainDlg::RelistPorts() {
    if (IsConnected()) return;
    QComboBox* box = toolbar_->ComBox();
    QStringList listed;
    for (int i = 0; i < box->count(); ++i) listed.append(box->itemText(i));
    QStringList ports = PortsToList();
    const QString current = box->currentText();
    if (portChosen_ && !current.isEmpty() && !ports.contains(current)) ports.append(current);
    if (ports == listed) return;

    QString selected = portChosen_ ? current : QString();
    if (!portChosen_) {
        for (const QString& port : ports)
            if (!listed.contains(port)) {
                selected = port;
                break;
            }
        if (selected.isEmpty() && ports.contains(current)) selected = current;
        if (selected.isEmpty() && !ports.isEmpty()) selected = ports.front();
    }
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(ports);
    box->setCurrentIndex(box->findText(selected, Qt::MatchExactly));
    if (!portChosen_ && !selected.isEmpty())
        app_.Profile().setValue(SettingKey(PROFILE_COM_PORT), selected);
}

void CMainDlg::SelectBaudRate() {
    QComboBox* box = toolbar_->BaudBox();
    SelectSavedItem(*box, app_.Profile(), PROFILE_BAUD_RATE,
                    box->findText(QString::fromLatin1(DEFAULT_BAUD_RATE_TEXT.data(),
                                                      DEFAULT_BAUD_RATE_TEXT.size())));
}

void CMainDlg::BuildSheet() {
    auto* central = new QWidget(this);
    sheet_ = new COptionsDlg(central, app_.DebugMode());
    sheet_->BindDeclarations(app_.Declaration('A'), app_.Declaration('B'));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(SHEET_X, SHEET_X, MARGIN_RIGHT, MARGIN_BOTTOM);
    layout->addWidget(sheet_);
    setCentralWidget(central);
    for (int i = 0; i < sheet_->PageCount(); ++i) sheet_->Page(i)->SetHost(this);
    for (const char letter : {'A', 'B'}) sheet_->TaskPage(letter)->TakeShownAsRead();
    connect(sheet_, &COptionsDlg::PageChanged, this,
            [this] { ApplyTransferButtons(IsConnected()); });
    // Visiting every page from the last to the first runs each one's activation once.
    for (int i = sheet_->PageCount() - 1; i >= 0; --i) sheet_->SetActivePage(i);
    resize(sizeHint().expandedTo(QSize(SHEET_X + sheet_->sizeHint().width() + MARGIN_RIGHT,
                                       SHEET_Y + sheet_->sizeHint().height() + MARGIN_BOTTOM)));
}

TransferButtons CMainDlg::ShownPageTransfers(bool connected) const {
    const int shown = sheet_->ActiveIndex();
    if (!connected || shown < 0) return {};
    return sheet_->Page(shown)->OfferedTransfers();
}

void CMainDlg::ApplyTransferButtons(bool connected) {
    const TransferButtons offered = ShownPageTransfers(connected);
    toolbar_->EnableToolbarButton(TB_DOWNLOAD, offered.download);
    toolbar_->EnableToolbarButton(TB_UPLOAD, offered.upload);
}

void CMainDlg::ShowWarning(const QString& text, int error) {
    dialogs_.ShowWarning(this, text + QString::fromLocal8Bit(std::strerror(error)));
}

void CMainDlg::EnableToolbarButton(int position, bool enable) {
    toolbar_->EnableToolbarButton(position, enable);
}

void CMainDlg::SetPaneText(StatusPane pane, const QString& text) {
    panes_[pane]->setText(text);
}

void CMainDlg::EnableSheet(bool enabled) {
    if (!enabled && sheet_->isEnabled()) {
        QWidget* focus = QApplication::focusWidget();
        focusInSheet_ = focus && sheet_->isAncestorOf(focus) ? focus : nullptr;
    }
    sheet_->setEnabled(enabled);
    if (!enabled) {
        focusMovedTo_ = QApplication::focusWidget();
        return;
    }
    // Disabling the sheet (while a list or file comes in) took the focus from, say, the page
    // list; the keyboard user finds it there again unless they moved it meanwhile.
    if (focusInSheet_ && QApplication::focusWidget() == focusMovedTo_ &&
        focusInSheet_->isVisible())
        focusInSheet_->setFocus(Qt::OtherFocusReason);
    focusInSheet_ = nullptr;
    focusMovedTo_ = nullptr;
}

std::vector<int> CMainDlg::SavedColumnWidths(int list) const {
    if (list < 0 || list >= COLUMN_LIST_COUNT) return {};
    return {columnWidths_[list].begin(), columnWidths_[list].end()};
}

void CMainDlg::PostDisableButton(int position) {
    QMetaObject::invokeMethod(
        this, [this, position] { toolbar_->EnableToolbarButton(position, false); },
        Qt::QueuedConnection);
}

void CMainDlg::LoadColumnWidths() {
    columnWidths_ = {};
    QSettings& profile = app_.Profile();
    profile.beginGroup(QLatin1String(COLUMN_WIDTHS_GROUP));
    for (int list = 0; list < COLUMN_LIST_COUNT; ++list) {
        const QByteArray bytes =
            profile.value(QLatin1String(COLUMN_LIST_NAMES[list])).toByteArray();
        const int columns = int(std::min<qsizetype>(bytes.size(), COLUMN_VALUE_BYTES) / 4);
        for (int c = 0; c < columns; ++c) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 4 * c;
            columnWidths_[list][c] =
                std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                             std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
        }
    }
    profile.endGroup();
}

void CMainDlg::SaveColumnWidths() {
    columnWidths_ = {};
    const std::pair<ColumnList, SheetPage> listsOnPages[] = {
        {LIST_TASK_A, PAGE_TASK_A}, {LIST_TASK_B, PAGE_TASK_B}, {LIST_FLIGHTS, PAGE_FLIGHTS}};
    for (const auto& [list, page] : listsOnPages) {
        const std::vector<int> widths = sheet_->Page(page)->ColumnWidths();
        for (std::size_t c = 0; c < widths.size() && c < MAX_LIST_COLUMNS; ++c)
            columnWidths_[list][c] = widths[c];
    }
    QSettings& profile = app_.Profile();
    profile.beginGroup(QLatin1String(COLUMN_WIDTHS_GROUP));
    for (int list = 0; list < COLUMN_LIST_COUNT; ++list) {
        QByteArray bytes(COLUMN_VALUE_BYTES, '\0');
        for (int c = 0; c < MAX_LIST_COLUMNS; ++c) {
            const auto v = std::uint32_t(columnWidths_[list][c]);
            for (int k = 0; k < 4; ++k) bytes[4 * c + k] = char((v >> (8 * k)) & 0xFF);
        }
        profile.setValue(QLatin1String(COLUMN_LIST_NAMES[list]), bytes);
    }
    profile.endGroup();
    profile.sync();
}

void CMainDlg::OnCommand(int commandId) {
    switch (commandId) {
        case ID_CONNECT:
            OnConnect();
            break;
        case ID_DISCONNECT: {
            BusyCursor busy;
            controller_.Disconnect();
            break;
        }
        case ID_DOWNLOAD:
            if (ShownPageTransfers(IsConnected()).download)
                controller_.Download(SheetPage(sheet_->ActiveIndex()));
            break;
        case ID_UPLOAD:
            if (ShownPageTransfers(IsConnected()).upload) OnUpload();
            break;
        case ID_EXPORT:
            exporter_->Run();
            break;
        case ID_VALIDATE_IGC:
            OnValidateIgcFile();
            break;
        case ID_OPEN_IGC: {
            const QString path = dialogs_.PickFileToOpen(
                this, QStringLiteral("Open IGC file"), QString::fromLatin1(IGC_FILE_FILTER),
                QString::fromStdString(app_.Folders().igc.string()));
            if (!path.isEmpty()) OpenFlight(path);
            break;
        }
        case ID_EXIT:
            OnExit();
            break;
        case ID_TASKS:
            OnTasks();
            break;
        case ID_WAYPOINTS:
            OnWaypoints();
            break;
        case ID_SHOW_CONFIG_DIR:
            // Without a file manager the pilot still learns where the files are.
            if (!dialogs_.OpenUrl(QStringLiteral("file://") + app_.ConfigFolder()))
                dialogs_.ShowMessage(this,
                                     QStringLiteral("Config directory:\n\n") + app_.ConfigFolder());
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
    const std::string port = box->currentIndex() >= 0 ? box->currentText().toStdString() : "";
    BusyCursor busy;
    controller_.Connect(port, toolbar_->BaudBox()->currentText().toStdString());
}

void CMainDlg::OnDataArrived() {
    dispatching_ = true;
    const bool more = controller_.OnDataArrived();
    dispatching_ = false;
    if (more) {
        // Another frame waits in the ring: give it a notification of its own.
        QMetaObject::invokeMethod(this, &CMainDlg::OnDataArrived, Qt::QueuedConnection);
    }
}

void CMainDlg::OnPortLost() {
    controller_.ConnectionLost();
}

void CMainDlg::OnExit() {
    if (!dialogs_.AskYesNo(this, QString::fromLatin1(EXIT_QUESTION),
                           QString::fromLatin1(EXIT_CAPTION)))
        return;
    controller_.Disconnect();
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
        event->ignore();
        return;
    }
    controller_.Disconnect();
    SaveOnClose();
    event->accept();
}

void CMainDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window manager frames the window after it is shown; its frame is known by the time
    // the window is first exposed.
    if (!frameFitted_ && windowHandle()) windowHandle()->installEventFilter(this);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && !frameFitted_)
        FitFrameToScreen();
    return QMainWindow::eventFilter(watched, event);
}

void CMainDlg::FitFrameToScreen() {
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    if (frame == inner) return;  // not framed yet, or never (no window manager)
    frameFitted_ = true;
    windowHandle()->removeEventFilter(this);
    const QScreen* shownOn = screen();
    if (!shownOn || shownOn->availableGeometry().contains(frame)) return;
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    setGeometry(FitToScreen(shownOn->availableGeometry(), size(), minimumSizeHint(), margins));
}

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

void CMainDlg::ShowStatus(StatusPane pane, const std::string& text) {
    panes_[pane]->setText(FromCore(text));
    // A request may block next; the pilot sees the text before the wait, not after it.
    panes_[pane]->repaint();
}

void CMainDlg::AddDebugLine(const std::string& line) {
    if (COptPage_Utils* page = sheet_->DebugPage()) page->AddLine(FromCore(line));
}

void CMainDlg::SelectLastDebugLine() {
    if (COptPage_Utils* page = sheet_->DebugPage()) page->SelectLastLine();
}

void CMainDlg::ShowMessageBox(const std::string& text) {
    ShowMessageText(FromCore(text));
}

void CMainDlg::ShowFailureBox(const std::string& text, const std::string& reason) {
    ShowWhenNotDispatching([this, text = FromCore(text), reason = FromCore(reason)] {
        dialogs_.ShowWarning(this, text, reason);
    });
}

void CMainDlg::ShowMessageText(const QString& text) {
    ShowWhenNotDispatching([this, text] { dialogs_.ShowWarning(this, text); });
}

void CMainDlg::ShowWhenNotDispatching(const std::function<void()>& show) {
    if (!dispatching_) {
        show();
        return;
    }
    QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void CMainDlg::Beep() {
    dialogs_.Beep();
}

void CMainDlg::EnterConnectedState() {
    MenuAction(ID_DISCONNECT)->setEnabled(true);
    MenuAction(ID_CONNECT)->setEnabled(false);
    ApplyTransferButtons(true);
    toolbar_->EnableToolbarButton(TB_DISCONNECT, true);
    toolbar_->EnableToolbarButton(TB_COM_BOX, false);
    toolbar_->EnableToolbarButton(TB_BAUD_BOX, false);
    PostDisableButton(TB_CONNECT);
}

void CMainDlg::EnterDisconnectedState(bool wasConnected) {
    ApplyTransferButtons(false);
    for (int position : {TB_COM_BOX, TB_BAUD_BOX, TB_CONNECT})
        toolbar_->EnableToolbarButton(position, true);
    MenuAction(ID_DISCONNECT)->setEnabled(false);
    MenuAction(ID_CONNECT)->setEnabled(true);
    if (wasConnected) PostDisableButton(TB_DISCONNECT);
}

void CMainDlg::ShowDeviceInfo(const sDeviceInfo* info) {
    sheet_->StatusPage()->Fill(info);
}

void CMainDlg::SwitchToStatusPage() {
    sheet_->SetActivePage(PAGE_STATUS);
}

void CMainDlg::CloseApplication() {
    closingWithoutSaving_ = true;
    close();
}

void CMainDlg::OnUpload() {
    switch (sheet_->ActiveIndex()) {
        case PAGE_SETTINGS: {
            if (!sheet_->SettingsPage()->Collect()) break;
            const VtmConfig& config = sheet_->SettingsPage()->Config();
            controller_.UploadSettings(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE>(
                reinterpret_cast<const std::uint8_t*>(&config), DEVICE_CONFIG_SIZE));
            break;
        }
        case PAGE_TASK_A:
        case PAGE_TASK_B: {
            const char letter = sheet_->ActiveIndex() == PAGE_TASK_A ? 'A' : 'B';
            COptPage_TaskA* page = sheet_->TaskPage(letter);
            page->StoreHeader();
            if (!page->CheckValues()) break;
            page->CompactPoints();
            controller_.UploadDeclaration(
                letter, std::span<const std::uint8_t, DECLARATION_SIZE>(
                            reinterpret_cast<const std::uint8_t*>(&app_.Declaration(letter)),
                            DECLARATION_SIZE));
            break;
        }
        default:
            break;
    }
}

void CMainDlg::OnValidateIgcFile() {
    const QString path =
        dialogs_.PickFileToOpen(this, QStringLiteral("Validate IGC file"), {},
                                QString::fromStdString(app_.Folders().igc.string()));
    if (!path.isEmpty()) ReportSeal(path);
}

void CMainDlg::ReportSeal(const QString& path) {
    SealKeys keys = BuiltInSealKeys();
    if (!LoadSealKeys(keys)) return;
    std::string reason;
    const bool valid = CheckIgcSeal(std::filesystem::path(path.toStdString()), keys, &reason) ==
                       SealResult::Validated;
    QString text = (valid ? QStringLiteral("IGC file:\n\n%1\n\nvalidated SUCCESFULLY !")
                          : QStringLiteral("IGC file:\n\n%1\n\nvalidating FAILED !"))
                       .arg(path);
    // A file that could not be checked says why beneath.
    if (!reason.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(reason);
    if (dialogs_.ShowMessageOffering(this, text, QStringLiteral("Show flight"), !valid))
        OpenFlight(path);
}

void CMainDlg::OpenFlight(const QString& path) {
    SealKeys keys = BuiltInSealKeys();
    if (LoadSealKeys(keys)) OpenFlightView(this, path, keys, dialogs_);
}

bool CMainDlg::LoadSealKeys(SealKeys& keys) {
    const QString table = app_.Profile().value(SettingKey(PROFILE_KEY_TABLE)).toString();
    if (table.isEmpty()) return true;
    std::string error;
    if (LoadKeyTableFile(std::filesystem::path(table.toStdString()), keys, error)) return true;
    ShowMessageText(QStringLiteral("Key table %1 %2").arg(table, QString::fromStdString(error)));
    return false;
}

bool CMainDlg::ValidateDownload(const std::filesystem::path& path) {
    SealKeys keys = BuiltInSealKeys();
    return LoadSealKeys(keys) && ValidateIgcFile(path, keys);
}

void CMainDlg::OnTasks() {
    CTasksList tasks(this, app_.Store(), dialogs_);
    if (tasks.exec() == QDialog::Accepted) SaveEditedStore();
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

void CMainDlg::SaveOnClose() {
    SaveLocalFiles();
    SaveColumnWidths();
}

void CMainDlg::DeviceConfigReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) {
    sheet_->SettingsPage()->ReceiveConfig(record);
}

void CMainDlg::DeclarationReceived(char letter,
                                   std::span<const std::uint8_t, DECLARATION_SIZE> record) {
    std::memcpy(&app_.Declaration(letter), record.data(), DECLARATION_SIZE);
    sheet_->TaskPage(letter)->Refresh();
}

void CMainDlg::ClearFlightList() {
    sheet_->FlightsPage()->ClearList();
}
