#pragma once
// A connection to a recorder for one `vtm` command: the serial port, the link, the connection
// controller and a console listener, and a loop that hands arrived bytes to the controller.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/connection_controller.h"
#include "link/connection_listener.h"
#include "serial/qt_serial_port.h"

// What the controller tells the user goes to stderr with --verbose; the command prints its own
// results.
class ConsoleListener : public ConnectionListener {
public:
    explicit ConsoleListener(bool verbose) : verbose_(verbose) {}

    void ShowStatus(StatusPane pane, const std::string& text) override;
    void AddDebugLine(const std::string& line) override;
    void ShowMessageBox(const std::string& text) override;
    void ShowFailureBox(const std::string& text, const std::string& reason) override;
    void Beep() override {}
    void EnterConnectedState() override {}
    void EnterDisconnectedState(bool) override {}
    void ShowDeviceInfo(const sDeviceInfo* info) override;
    void SwitchToStatusPage() override {}
    void DeviceConfigReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) override {
        deviceConfig_.emplace();
        std::copy(record.begin(), record.end(), deviceConfig_->begin());
    }
    void DeclarationReceived(char letter,
                             std::span<const std::uint8_t, DECLARATION_SIZE> record) override {
        auto& kept = letter == 'A' ? declarationA_ : declarationB_;
        kept.emplace();
        std::copy(record.begin(), record.end(), kept->begin());
    }
    void ClearFlightList() override {}
    void CloseApplication() override {}

    const std::optional<sDeviceInfo>& DeviceInfo() const { return deviceInfo_; }
    const std::string& LastMessageBox() const { return lastMessageBox_; }
    // The reason given beneath the last failure box (empty after a plain box).
    const std::string& LastReason() const { return lastReason_; }
    // The records of the last GET_DEVICE_CONFIG / GET_DECL_A / GET_DECL_B answers.
    const std::optional<std::array<std::uint8_t, DEVICE_CONFIG_SIZE>>& DeviceConfig() const {
        return deviceConfig_;
    }
    const std::optional<std::array<std::uint8_t, DECLARATION_SIZE>>& Declaration(
        char letter) const {
        return letter == 'A' ? declarationA_ : declarationB_;
    }

private:
    bool verbose_;
    std::optional<sDeviceInfo> deviceInfo_;
    std::string lastMessageBox_;
    std::string lastReason_;
    std::optional<std::array<std::uint8_t, DEVICE_CONFIG_SIZE>> deviceConfig_;
    std::optional<std::array<std::uint8_t, DECLARATION_SIZE>> declarationA_;
    std::optional<std::array<std::uint8_t, DECLARATION_SIZE>> declarationB_;
};

enum class PumpResult {
    Done,
    Silent,    // nothing arrived for the whole quiet limit
    LineDown,  // the port reported the line gone (the recorder hung up)
};

class RecorderSession {
public:
    explicit RecorderSession(bool verbose);
    ~RecorderSession();
    RecorderSession(const RecorderSession&) = delete;
    RecorderSession& operator=(const RecorderSession&) = delete;

    // Connects and waits for the device information; false with the reason in `error`.
    bool Connect(const std::string& port, const std::string& baudText, std::string& error);
    // Dispatches arrived frames until `done` holds, the line stays quiet for `quietMs`, or the
    // line goes down.
    PumpResult PumpUntil(const std::function<bool()>& done, std::uint32_t quietMs);
    // The recorder's DISCONNECT when the line is up; only the port is closed when it is down.
    void Disconnect();

    ConnectionController& Controller() { return controller_; }
    ConsoleListener& Listener() { return listener_; }

private:
    bool LineDown();

    QtSerialPort port_;
    ConsoleListener listener_;
    ConnectionController controller_;
};

// The reply time-out of the link in milliseconds, also the quiet limit of a transfer.
inline constexpr std::uint32_t REPLY_TIMEOUT_MS = REPLY_TIMEOUT * CLOCK_UNIT_MS;
