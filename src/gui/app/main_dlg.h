#pragma once
// The main window: menu, toolbar, page sheet and status bar; it owns the serial port, runs the
// commands and shows what the connection controller reports.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/page_host.h"
#include "app/sheet_page.h"
#include "link/connection_controller.h"
#include "link/connection_listener.h"
#include "serial/qt_serial_port.h"

class CExportToDrive;
class CMyToolbar;
class COptionsDlg;
class CVtmConnectApp;
class CVtmSerialConnection;
class DialogInterface;
class FlightTransfer;
class QAction;
class QLabel;
struct SealKeys;

inline constexpr char COLUMN_WIDTHS_GROUP[] = "Software/Ventamira/ListViewColumnHeight";
inline constexpr std::array<const char*, COLUMN_LIST_COUNT> COLUMN_LIST_NAMES = {
    "TaskA", "TaskB", "FlightList", "WaypointsList", "TasksList", "TaskEditor"};
using ColumnWidths = std::array<std::array<std::int32_t, MAX_LIST_COLUMNS>, COLUMN_LIST_COUNT>;

// Menu commands beside those the toolbar shares.
enum MenuCommandId : int {
    ID_VALIDATE_IGC = 32797,
    ID_OPEN_IGC = 32800,
    ID_EXIT = 32771,
    ID_WAYPOINTS = 32794,
    ID_TASKS = 32795,
    ID_SHOW_CONFIG_DIR = 32799,
    ID_ABOUT = 32773,
};

inline constexpr char EXIT_QUESTION[] = "Are you really want to exit application ?";
inline constexpr char EXIT_CAPTION[] = "Confirm";

// What the window talks to: the link and port (the real ones by default), the port lister.
struct LinkBinding {
    CVtmSerialConnection* link = nullptr;  // null: theLink
    SerialPortControl* port = nullptr;     // null: the window's own serial port
    std::function<std::vector<std::string>()> listPorts = ListSerialPorts;
};

class CMainDlg : public QMainWindow, public ConnectionListener, public PageHost {
    Q_OBJECT
public:
    CMainDlg(CVtmConnectApp& app, DialogInterface& dialogs, LinkBinding binding = {});
    ~CMainDlg() override;

    CMyToolbar* Toolbar() const { return toolbar_; }
    COptionsDlg* Sheet() const { return sheet_; }
    QAction* MenuAction(int commandId) const;
    QString PaneText(StatusPane pane) const;
    const ColumnWidths& AllSavedColumnWidths() const { return columnWidths_; }
    CExportToDrive& Exporter() { return *exporter_; }

    // PageHost
    bool IsConnected() const override { return controller_.IsConnected(); }
    void EnableToolbarButton(int position, bool enable) override;
    void SetPaneText(StatusPane pane, const QString& text) override;
    void ShowWarning(const QString& text, int error) override;
    void EnableSheet(bool enabled) override;
    std::vector<int> SavedColumnWidths(int list) const override;
    ConnectionController& Controller() override { return controller_; }
    CVtmConnectApp& App() override { return app_; }
    DialogInterface& Dialogs() override { return dialogs_; }

    // Disables a toolbar button once the current command has finished.
    void PostDisableButton(int position);

    void LoadColumnWidths();
    void SaveColumnWidths();

    // ConnectionListener
    void ShowStatus(StatusPane pane, const std::string& text) override;
    void AddDebugLine(const std::string& line) override;
    void SelectLastDebugLine() override;
    void ShowMessageBox(const std::string& text) override;
    void ShowFailureBox(const std::string& text, const std::string& reason) override;
    void Beep() override;
    void EnterConnectedState() override;
    void EnterDisconnectedState(bool wasConnected) override;
    void ShowDeviceInfo(const sDeviceInfo* info) override;
    void SwitchToStatusPage() override;
    void DeviceConfigReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) override;
    void DeclarationReceived(char letter,
                             std::span<const std::uint8_t, DECLARATION_SIZE> record) override;
    void ClearFlightList() override;
    void CloseApplication() override;

public slots:
    void OnCommand(int commandId);
    // The flight view of an IGC file, its seal checked with the profile's keys.
    void OpenFlight(const QString& path);
    // The answer of File > Validate IGC file ... for this file: validated or failed, with
    // Show flight.
    void ReportSeal(const QString& path);
    // The serial port's data-arrived notification, always delivered queued.
    void OnDataArrived();
    // The port's device went away (unplugged, the simulator ended).
    void OnPortLost();
    // While disconnected, the port box follows the machine's ports (a timer calls this every
    // 2 s): the chosen port stays selected, even while it is unplugged; until the pilot has
    // chosen one, a port that appears is selected, as a recorder just plugged in would be.
    void RelistPorts();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildStatusBar();
    void FillPortBox();
    // Once the window manager has framed the window, the frame too is fitted to the screen.
    void FitFrameToScreen();
    QStringList PortsToList() const;
    void SelectBaudRate();
    void BuildSheet();
    // The transfers the shown page offers; none while no recorder is connected.
    TransferButtons ShownPageTransfers(bool connected) const;
    void ApplyTransferButtons(bool connected);
    void OnConnect();
    void OnUpload();
    void OnExit();
    void OnValidateIgcFile();
    // The seal keys: built in, or with the key table named in the profile. False when that file
    // cannot be used; the user has then been told why.
    bool LoadSealKeys(SealKeys& keys);
    // Edit > Tasks; the store is saved after OK.
    void OnTasks();
    void OnWaypoints();
    // After OK in the waypoints or tasks dialog; a failure is shown with its reason.
    void SaveEditedStore();
    // The settings file and both declaration files, as the pages hold them now.
    void SaveLocalFiles();
    void SaveOnClose();
    // The download's seal check, with the key table named in the profile.
    bool ValidateDownload(const std::filesystem::path& path);
    // A message box; while a frame is dispatched it opens once the port handler has returned,
    // so that no event loop runs inside it.
    void ShowMessageText(const QString& text);
    void ShowWhenNotDispatching(const std::function<void()>& show);

    CVtmConnectApp& app_;
    DialogInterface& dialogs_;
    QtSerialPort ownPort_;
    SerialPortControl* port_;
    CVtmSerialConnection& link_;
    std::function<std::vector<std::string>()> listPorts_;
    ConnectionController controller_;
    std::unique_ptr<FlightTransfer> flightTransfer_;
    std::unique_ptr<CExportToDrive> exporter_;
    bool dispatching_ = false;
    // While the sheet is disabled: the control of the sheet that had the keyboard focus, and
    // where Qt moved the focus from it.
    QPointer<QWidget> focusInSheet_;
    QPointer<QWidget> focusMovedTo_;
    QTimer portWatch_;
    bool portChosen_ = false;

    CMyToolbar* toolbar_ = nullptr;
    COptionsDlg* sheet_ = nullptr;
    std::array<QLabel*, 2> panes_{};
    std::vector<std::pair<int, QAction*>> menuActions_;
    ColumnWidths columnWidths_{};
    // Exit and the end after a factory reset close without the question and without saving.
    bool closingWithoutSaving_ = false;
    // The first size is fitted before the window manager frames the window; once the frame is
    // known, the frame too is fitted, once.
    bool frameFitted_ = false;
};
