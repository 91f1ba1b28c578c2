#include "recorder_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "serial/vtm_serial_connection.h"

namespace {

constexpr std::uint32_t IDLE_WAIT_MS = 50;  // one wait for bytes between empty reads

void PrintVerbose(const char* kind, std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::fprintf(stderr, "[%s] %s\n", kind, text.c_str());
}

}  // namespace

void ConsoleListener::ShowStatus(StatusPane pane, const std::string& text) {
    if (verbose_) PrintVerbose(pane == PANE_CONNECTION ? "status" : "operation", text);
}

void ConsoleListener::AddDebugLine(const std::string& line) {
    if (verbose_) PrintVerbose("debug", line);
}

void ConsoleListener::ShowMessageBox(const std::string& text) {
    lastMessageBox_ = text;
    lastReason_.clear();
    if (verbose_) PrintVerbose("message", text);
}

void ConsoleListener::ShowFailureBox(const std::string& text, const std::string& reason) {
    ShowMessageBox(text);
    lastReason_ = reason;
}

void ConsoleListener::ShowDeviceInfo(const sDeviceInfo* info) {
    if (info) deviceInfo_ = *info;
}

RecorderSession::RecorderSession(bool verbose)
    : listener_(verbose), controller_(theLink, port_, listener_) {
    theLink.SetPort(&port_);
    // Tests of the reply time-outs speed the link's clock up instead of waiting seconds.
    if (const char* rate = std::getenv("VTM_TEST_CLOCK_RATE")) theLink.SetClockRate(std::atoi(rate));
}

RecorderSession::~RecorderSession() {
    controller_.SetTransferHandler(nullptr);
    port_.Close();
    theLink.SetPort(nullptr);
}

bool RecorderSession::Connect(const std::string& port, const std::string& baudText,
                              std::string& error) {
    if (!controller_.Connect(port, baudText)) {
        error = listener_.LastMessageBox();
        if (!listener_.LastReason().empty()) error += "\n" + listener_.LastReason();
        return false;
    }
    const PumpResult result =
        PumpUntil([this] { return listener_.DeviceInfo().has_value(); }, REPLY_TIMEOUT_MS);
    if (result != PumpResult::Done) {
        error = "the recorder did not send its device information";
        Disconnect();
        return false;
    }
    return true;
}

PumpResult RecorderSession::PumpUntil(const std::function<bool()>& done, std::uint32_t quietMs) {
    using Clock = std::chrono::steady_clock;
    const auto quiet = std::chrono::milliseconds(quietMs);
    auto quietUntil = Clock::now() + quiet;
    while (!done()) {
        if (controller_.OnDataArrived()) continue;  // another frame waits in the ring
        if (LineDown()) return PumpResult::LineDown;
        if (port_.WaitForBytes(IDLE_WAIT_MS)) {
            quietUntil = Clock::now() + quiet;
        } else if (Clock::now() >= quietUntil) {
            return PumpResult::Silent;
        }
    }
    return PumpResult::Done;
}

void RecorderSession::Disconnect() {
    if (LineDown()) {
        port_.Close();
        return;
    }
    controller_.Disconnect();
}

// A line that the other end closed (a recorder unplugged, a simulator gone) fails every read.
bool RecorderSession::LineDown() {
    const QSerialPort::SerialPortError error = port_.Port().error();
    return !port_.IsOpen() || error == QSerialPort::ReadError ||
           error == QSerialPort::ResourceError;
}
