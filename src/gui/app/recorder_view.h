#pragma once
// What the main window makes of the reports of the connection controller and the flight transfer:
// the status bar's two panes, failure boxes, the debug page, the pages that show a record, the
// Flights page's list and progress, and a beep for each file that came to its end.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/common/progress.h"
#include "core/flights/flight_transfer.h"
#include "core/link/recorder_events.h"

class ConnectionController;
class COptionsDlg;
class CVtmConnectApp;
class DialogInterface;
class QLabel;
class QMainWindow;

class RecorderView : public ProgressListener, public RecorderEvents, public TransferEvents {
public:
    // The window's menus and toolbar in the connected or disconnected state, and its end
    // after a factory reset.
    struct WindowStates {
        std::function<void(bool connected)> enter;
        std::function<void()> closeWithoutSaving;
    };

    // Adds the two panes to the window's status bar.
    RecorderView(QMainWindow& window, COptionsDlg& sheet, CVtmConnectApp& app,
                 DialogInterface& dialogs, WindowStates states);

    QString PaneText(StatusTopic topic) const;
    void SetPaneText(StatusTopic topic, const QString& text);
    // A failure box, with the reason beneath when there is one; while a frame is dispatched it
    // opens once the port handler has returned, so that no event loop runs inside it.
    void ShowFailure(const QString& text, const QString& reason);
    // The controller's data-arrived handling; true while another frame waits.
    bool Dispatch(ConnectionController& controller);

    // ProgressListener
    void Status(StatusTopic topic, const std::string& text) override;
    void Error(const std::string& text, const std::string& reason) override;
    void Begin(std::uint32_t total) override;
    void Advance(std::uint32_t done, const std::string& text) override;
    void End() override;
    void Trace(const std::string& line) override;
    bool IsCancelled() const override;

    // RecorderEvents
    void Connected(std::uint16_t serialNumber) override;
    void ConnectFailed(const std::string& text, const std::string& reason) override;
    void Disconnected(DisconnectCause cause) override;
    void DeviceInfoReceived(const sDeviceInfo& info) override;
    void SettingsReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) override;
    void DeclarationReceived(char letter,
                             std::span<const std::uint8_t, DECLARATION_SIZE> record) override;
    void DeclarationIncomplete(char letter) override;

    // TransferEvents
    void FlightListStarted() override;
    void FlightListEntry(const sFileEntry& entry) override;
    void FileEnded(const std::string& name, const std::string& path,
                   TransferOutcome outcome) override;

private:
    QMainWindow& window_;
    COptionsDlg& sheet_;
    CVtmConnectApp& app_;
    DialogInterface& dialogs_;
    WindowStates states_;
    std::array<QLabel*, 2> panes_{};
    bool dispatching_ = false;
};
