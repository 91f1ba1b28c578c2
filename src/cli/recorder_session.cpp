/*
 * Carries one command's exchange with a recorder and keeps what comes back. PumpUntil hands
 * arrived bytes to the controller, which reports to the ConsoleRecorder; the caller's condition
 * then looks at the records kept there. Connect comes first and returns true once the device
 * information is in; after that a command sends a request through the controller and pumps until
 * the answer is kept. Kept records outlive their request, so asking for the same one again needs
 * ForgetRecords first.
 */
#include "recorder_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "serial/vtm_serial_connection.h"

namespace {

constexpr std::uint32_t IDLE_WAIT_MS = 50;  // one wait for bytes between empty reads
constexpr std::size_t BAR_WIDTH = 30;

void PrintVerbose(const char* kind, std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::fprintf(stderr, "[%s] %s\n", kind, text.c_str());
}

}  // namespace

void ConsoleRecorder::Status(StatusTopic topic, const std::string& text) {
    if (verbose_) PrintVerbose(topic == StatusTopic::Connection ? "status" : "operation", text);
}

void ConsoleRecorder::Trace(const std::string& line) {
    if (verbose_) PrintVerbose("debug", line);
}

void ConsoleRecorder::Error(const std::string& text, const std::string& reason) {
    lastError_ = text;
    lastReason_ = reason;
    if (verbose_) PrintVerbose("message", text);
}

void ConsoleRecorder::SettingsReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) {
    deviceConfig_.emplace();
    std::copy(record.begin(), record.end(), deviceConfig_->begin());
}

void ConsoleRecorder::DeclarationReceived(char letter,
                                          std::span<const std::uint8_t, DECLARATION_SIZE> record) {
    auto& kept = letter == 'A' ? declarationA_ : declarationB_;
    kept.emplace();
    std::copy(record.begin(), record.end(), kept->begin());
}

void ConsoleRecorder::Begin(std::uint32_t total) {
    // Decided once per transfer: a terminal given after Begin draws nothing until the next one.
    drawing_ = terminal_ != nullptr;
    total_ = total;
    done_ = 0;
    text_.clear();
}

void ConsoleRecorder::Advance(std::uint32_t done, const std::string& text) {
    done_ = done;
    text_ = text;
    Draw();
}

void ConsoleRecorder::End() {
    if (!drawing_) return;
    drawing_ = false;
    std::fprintf(terminal_, "\r\033[K");  // the bar gives way to the result line
    std::fflush(terminal_);
}

void ConsoleRecorder::Draw() {
    if (!drawing_) return;
    // 500 of 2000 gives 500 * 30 / 2000 = 7 marks and 23 dots. A zero total draws an empty bar,
    // and the cap at BAR_WIDTH keeps the subtraction below from wrapping when more arrives than
    // announced.
    const auto filled =
        total_ > 0 ? std::min<std::uint64_t>(std::uint64_t(done_) * BAR_WIDTH / total_, BAR_WIDTH)
                   : 0;
    const std::string prefix = label_.empty() ? "" : label_ + " ";
    std::fprintf(terminal_, "\r%s[%s%s] %s", prefix.c_str(), std::string(filled, '#').c_str(),
                 std::string(BAR_WIDTH - filled, '.').c_str(), text_.c_str());
    std::fflush(terminal_);
}

RecorderSession::RecorderSession(bool verbose)
    : recorder_(verbose), controller_(link_, port_, recorder_, recorder_) {
    link_.SetPort(&port_);
    // Tests of the reply time-outs speed the link's clock up instead of waiting seconds.
    if (const char* rate = std::getenv("VTM_TEST_CLOCK_RATE")) link_.SetClockRate(std::atoi(rate));
}

RecorderSession::~RecorderSession() {
    // Closes the port without a word to the recorder; a command that wants a proper end calls
    // Disconnect first.
    controller_.SetTransferHandler(nullptr);
    port_.Close();
    link_.SetPort(nullptr);
}

bool RecorderSession::Connect(const std::string& port, const std::string& baudText,
                              std::string& error) {
    if (!controller_.Connect(port, baudText)) {
        error = recorder_.LastError();
        if (!recorder_.LastReason().empty()) error += "\n" + recorder_.LastReason();
        return false;
    }
    const PumpResult result =
        PumpUntil([this] { return recorder_.DeviceInfo().has_value(); }, REPLY_TIMEOUT_MS);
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
        // One step at a time, with `done` asked in between. The line is tested only when nothing
        // is left to dispatch, so frames that came before a hang-up still count.
        if (controller_.OnDataArrived()) continue;  // another frame waits in the ring
        if (LineDown()) return PumpResult::LineDown;
        if (port_.WaitForBytes(IDLE_WAIT_MS)) {
            // Arriving bytes restart the limit, so it bounds the silence and not the whole
            // transfer, which may run far longer than quietMs.
            quietUntil = Clock::now() + quiet;
        } else if (Clock::now() >= quietUntil) {
            return PumpResult::Silent;
        }
    }
    return PumpResult::Done;
}

void RecorderSession::Disconnect() {
    // Over a dead line the recorder cannot be told anything, so only the port is closed.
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
