#pragma once
// The main window: menu, toolbar, page sheet and status bar; it owns the serial port and the
// connection controller and runs the commands. What it shows of the controller's reports and
// the recorder's events is the RecorderView's.

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/link/connection_controller.h"
#include "gui/app/column_widths.h"
#include "gui/app/main_menu.h"
#include "gui/base/page_host.h"
#include "gui/base/sheet_page.h"
#include "serial/qt_serial_port.h"

class CExportToDrive;
class ContestUploader;
class FlightUploads;
class SecretStore;
class UploadClock;
class UploadProgress;
class CMyToolbar;
class COptionsDlg;
class CVtmConnectApp;
class CVtmSerialConnection;
class PortChoice;
class DialogInterface;
class FlightLink;
class FlightTransfer;
class IgcFiles;
class MainMenu;
class QAction;
class RecorderView;

inline constexpr char EXIT_QUESTION[] = "Are you really want to exit application ?";
inline constexpr char EXIT_CAPTION[] = "Confirm";

// What the window talks to: the link and port (the real ones by default), the port lister.
struct LinkBinding {
    CVtmSerialConnection* link = nullptr;  // null: the window's own link
    SerialPortControl* port = nullptr;     // null: the window's own serial port
    std::function<std::vector<std::string>()> listPorts = ListSerialPorts;
};

// What the contest upload room runs on: null, the system clock and the desktop's secret store.
struct UploadBinding {
    UploadClock* clock = nullptr;
    SecretStore* secrets = nullptr;
};

class CMainDlg : public QMainWindow, public PageHost {
    Q_OBJECT
public:
    CMainDlg(CVtmConnectApp& app, DialogInterface& dialogs, LinkBinding binding = {},
             UploadBinding uploadBinding = {});
    ~CMainDlg() override;

    CMyToolbar* Toolbar() const { return toolbar_; }
    COptionsDlg* Sheet() const { return sheet_; }
    QAction* MenuAction(int commandId) const;
    QString PaneText(StatusTopic topic) const;
    const ColumnWidths& AllSavedColumnWidths() const { return columnWidths_; }
    CExportToDrive& Exporter() { return *exporter_; }
    FlightUploads& Uploads() { return *uploads_; }
    UploadProgress& UploadBar() { return *uploadProgress_; }

    // PageHost
    bool IsConnected() const override { return controller_->IsConnected(); }
    void EnableToolbarButton(int position, bool enable) override;
    void SetPaneText(StatusTopic topic, const QString& text) override;
    void ShowWarning(const QString& text, int error) override;
    void EnableSheet(bool enabled, QWidget* stillUsable) override;
    std::vector<int> SavedColumnWidths(int list) const override;
    ConnectionController& Controller() override { return *controller_; }
    // The flight list and downloads.
    FlightTransfer& Transfer() { return *flightTransfer_; }
    CVtmConnectApp& App() override { return app_; }
    DialogInterface& Dialogs() override { return dialogs_; }

    // Disables a toolbar button once the current command has finished.
    void PostDisableButton(int position);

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
    // 2 s).
    void RelistPorts();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The sheet's hosts and records, its pages visited once, in the window's central widget.
    void BuildSheet(QWidget& central);
    // Menus and toolbar of the connected or disconnected state.
    void EnterState(bool connected);
    void SaveColumnWidths();
    // The transfers the shown page offers; none while no recorder is connected.
    TransferButtons ShownPageTransfers(bool connected) const;
    void ApplyTransferButtons(bool connected);
    void OnConnect();
    void OnExit();
    // The contest upload room on the data folder's files.
    void BuildUploader(UploadBinding uploadBinding);
    // File > Upload to contest ...: the flights selected on the Flights page, else an IGC file
    // picked.
    void UploadToContest();
    // Edit > Tasks; the store is saved after OK.
    void OnTasks();
    void OnWaypoints();
    // File > Logbook: the logbook's window, which needs no recorder.
    void OnLogbook();
    // After OK in the waypoints or tasks dialog; a failure is shown with its reason.
    void SaveEditedStore();
    // The settings file and both declaration files, as the pages hold them now.
    void SaveLocalFiles();
    void SaveOnClose();

    CVtmConnectApp& app_;
    DialogInterface& dialogs_;
    QtSerialPort ownPort_;
    SerialPortControl* port_;
    std::unique_ptr<CVtmSerialConnection> ownLink_;  // null when the binding gave one
    CVtmSerialConnection& link_;
    std::unique_ptr<RecorderView> view_;
    std::unique_ptr<ConnectionController> controller_;
    std::unique_ptr<FlightLink> flightLink_;
    std::unique_ptr<FlightTransfer> flightTransfer_;
    std::unique_ptr<CExportToDrive> exporter_;
    std::unique_ptr<IgcFiles> igcFiles_;
    std::unique_ptr<UploadClock> ownUploadClock_;
    std::unique_ptr<SecretStore> ownSecrets_;
    std::unique_ptr<ContestUploader> uploader_;
    FlightUploads* uploads_ = nullptr;
    UploadProgress* uploadProgress_ = nullptr;
    QTimer portWatch_;
    PortChoice* portChoice_ = nullptr;

    CMyToolbar* toolbar_ = nullptr;
    COptionsDlg* sheet_ = nullptr;
    MainMenu* menu_ = nullptr;
    ColumnWidths columnWidths_{};
    // Exit and the end after a factory reset close without the question and without saving.
    bool closingWithoutSaving_ = false;
    // The first size is fitted before the window manager frames the window; once the frame is
    // known, the frame too is fitted, once.
    bool frameFitted_ = false;
};
