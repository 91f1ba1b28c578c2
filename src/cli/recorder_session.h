#pragma once
// A connection to a recorder for one `vtm` command: the serial port, the link, the connection
// controller and what it reports, and a loop that hands arrived bytes to the controller.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <cstdio>
#include <vector>

#include "core/flights/flight_transfer.h"
#include "core/link/connection_controller.h"
#include "serial/qt_serial_port.h"
#include "serial/vtm_serial_connection.h"

// What the recorder sends and what the controller reports, for one command. Status texts and
// debug lines go to stderr with --verbose; the command prints its own results from what is kept
// here. The progress of a file is drawn as a bar on a terminal, when the command gives one.
class ConsoleRecorder : public ProgressListener, public RecorderEvents, public TransferEvents {
public:
    struct Ended {
        std::string name;
        std::string path;
        TransferOutcome outcome;
    };

    explicit ConsoleRecorder(bool verbose) : verbose_(verbose) {}

    // ProgressListener
    void Status(StatusTopic topic, const std::string& text) override;
    void Error(const std::string& text, const std::string& reason) override;
    void Begin(std::uint32_t total) override;
    void Advance(std::uint32_t done, const std::string& text) override;
    void End() override;
    void Trace(const std::string& line) override;

    // RecorderEvents
    void ConnectFailed(const std::string& text, const std::string& reason) override {
        Error(text, reason);
    }
    void DeviceInfoReceived(const sDeviceInfo& info) override { deviceInfo_ = info; }
    void SettingsReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) override;
    void DeclarationReceived(char letter,
                             std::span<const std::uint8_t, DECLARATION_SIZE> record) override;
    void DeclarationIncomplete(char letter) override {
        (letter == 'A' ? incompleteA_ : incompleteB_) = true;
    }

    // TransferEvents
    void FileEnded(const std::string& name, const std::string& path,
                   TransferOutcome outcome) override {
        ended = Ended{name, path, outcome};
    }

    // The terminal the progress bar is drawn on (null: none), and the text ahead of the bar.
    void DrawProgressOn(std::FILE* terminal, const std::string& label) {
        terminal_ = terminal;
        label_ = label;
    }

    const std::optional<sDeviceInfo>& DeviceInfo() const { return deviceInfo_; }
    // The last failure's text and the reason given beneath it (empty when none was).
    const std::string& LastError() const { return lastError_; }
    const std::string& LastReason() const { return lastReason_; }
    // The records of the last GET_DEVICE_CONFIG / GET_DECL_A / GET_DECL_B answers.
    const std::optional<std::array<std::uint8_t, DEVICE_CONFIG_SIZE>>& DeviceConfig() const {
        return deviceConfig_;
    }
    const std::optional<std::array<std::uint8_t, DECLARATION_SIZE>>& Declaration(
        char letter) const {
        return letter == 'A' ? declarationA_ : declarationB_;
    }
    // A GET_DECL_A / GET_DECL_B answer came without all its parts since the records were
    // last forgotten.
    bool DeclarationCameIncomplete(char letter) const {
        return letter == 'A' ? incompleteA_ : incompleteB_;
    }

    // Drops the kept records, so that the next answer is told from an earlier one.
    void ForgetRecords() {
        deviceConfig_.reset();
        declarationA_.reset();
        declarationB_.reset();
        incompleteA_ = false;
        incompleteB_ = false;
    }

    std::optional<Ended> ended;

private:
    void Draw();

    bool verbose_;
    std::optional<sDeviceInfo> deviceInfo_;
    std::string lastError_;
    std::string lastReason_;
    std::optional<std::array<std::uint8_t, DEVICE_CONFIG_SIZE>> deviceConfig_;
    std::optional<std::array<std::uint8_t, DECLARATION_SIZE>> declarationA_;
    std::optional<std::array<std::uint8_t, DECLARATION_SIZE>> declarationB_;
    bool incompleteA_ = false;
    bool incompleteB_ = false;

    std::FILE* terminal_ = nullptr;
    std::string label_;
    bool drawing_ = false;
    std::uint32_t total_ = 0;
    std::uint32_t done_ = 0;
    std::string text_;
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
    ConsoleRecorder& Recorder() { return recorder_; }

private:
    bool LineDown();

    QtSerialPort port_;
    CVtmSerialConnection link_;
    ConsoleRecorder recorder_;
    ConnectionController controller_;
};

// The reply time-out of the link in milliseconds, also the quiet limit of a transfer.
inline constexpr std::uint32_t REPLY_TIMEOUT_MS = REPLY_TIMEOUT * CLOCK_UNIT_MS;
