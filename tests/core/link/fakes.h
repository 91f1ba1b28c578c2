/*
 * Replaces the serial line, the recorder behind it, the port and the window, so that link and
 * controller code runs without hardware or real waiting. FakeLink and FakePort keep a reference to
 * one FakeWire, which must outlive them, and take bytes, writes and the loss of the device from
 * it. A write is recorded first and then handed to the recorder callback, which can answer by
 * calling Arrive. Time is the wire's nowMs, moved by FakeLink's waits and pauses or by the test
 * itself. FakeListener sits at the other end and turns what it is told into text lines that a test
 * compares in order.
 */
#pragma once
// Test doubles for the link and the controller: a byte wire with a scripted recorder, a link on
// a fake clock, a port and a listener that records what it is told and what the recorder did.

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/flights/file_entry.h"
#include "core/flights/flight_transfer.h"
#include "core/link/frame.h"
#include "core/link/recorder_events.h"
#include "core/link/serial_port.h"
#include "core/link/uart_connection.h"

// Only the bytes up to FrameLength() are copied out of the local message, so the vector holds the
// frame as it goes over the line: 24 bytes without a payload, 34 with 10. BuildFrame's result is
// not looked at, so callers must keep the payload within MAX_PAYLOAD.
inline std::vector<std::uint8_t> FrameBytes(std::uint16_t sn, std::uint8_t id, std::uint32_t p1,
                                            std::uint32_t p2, std::uint32_t p3 = 0,
                                            std::span<const std::uint8_t> payload = {}) {
    sMessage m{};
    BuildFrame(m, sn, id, payload.data(), payload.size(), p1, p2, p3);
    return {m.Bytes(), m.Bytes() + m.FrameLength()};
}

// Both directions of the serial line. Bytes for us become readable at their arrival time; every
// write is one frame, kept with the time it was written, and shown to the scripted recorder.
struct FakeWire {
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        std::uint64_t atMs;
    };
    struct Written {
        sMessage frame;
        std::uint64_t atMs;
    };

    std::uint64_t nowMs = 0;
    // Kept in the order of the Arrive calls, not sorted by time. Read and WaitForBytes look at the
    // front chunk only, so a chunk queued behind a later one stays hidden until that one has been
    // read.
    std::deque<Chunk> incoming;
    std::vector<Written> written;
    std::function<void(const sMessage&)> recorder;
    // Counts reads that return nothing too, so a test can show that a reply came from the ring or
    // that the link did not poll without pause.
    std::size_t reads = 0;
    // From this time on the port's device is gone.
    std::optional<std::uint64_t> lostAtMs;

    // Derived from the clock, so the loss sets in by itself: with lostAtMs 1000 this is false at
    // 999 and true from 1000 on.
    bool Lost() const { return lostAtMs && nowMs >= *lostAtMs; }

    // Without a time the bytes are readable from the current moment, which lets a recorder
    // callback answer within the write it was called from.
    void Arrive(std::vector<std::uint8_t> bytes, std::optional<std::uint64_t> atMs = {}) {
        incoming.push_back({std::move(bytes), atMs.value_or(nowMs)});
    }
    // Hands out bytes of one chunk per call, even when the next chunk is due as well, so a test
    // decides where the reads split a frame. If the buffer is smaller than the chunk, the rest
    // stays at the front for the next call. A front chunk that is not due yet gives 0.
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) {
        ++reads;
        if (incoming.empty() || incoming.front().atMs > nowMs) return 0;
        Chunk& chunk = incoming.front();
        const std::size_t n = std::min(capacity, chunk.bytes.size());
        if (n > 0) std::memcpy(buffer, chunk.bytes.data(), n);
        chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.begin() + static_cast<long>(n));
        if (chunk.bytes.empty()) incoming.pop_front();
        return n;
    }
    void Write(const std::uint8_t* bytes, std::size_t length) {
        // Zeroed first, so a frame shorter than the struct leaves zeros behind its last byte;
        // longer input is cut to the struct's size.
        Written w{};
        std::memcpy(&w.frame, bytes, std::min(length, sizeof w.frame));
        w.atMs = nowMs;
        written.push_back(w);
        // Called after the write is recorded and with the local copy, so a callback that causes
        // another write keeps a valid argument even if `written` has to move its elements.
        if (recorder) recorder(w.frame);
    }
    std::vector<std::uint8_t> WrittenIds() const {
        std::vector<std::uint8_t> ids;
        for (const auto& w : written) ids.push_back(w.frame.id);
        return ids;
    }
};

// The link on a clock that only moves when the link waits or pauses.
class FakeLink : public CUartConnection {
public:
    explicit FakeLink(FakeWire& wire) : wire_(wire) {}

    std::vector<std::uint32_t> pauses;
    std::uint32_t longestIdleWaitMs = 0;

    void WriteBytes(const std::uint8_t* bytes, std::size_t length) override {
        wire_.Write(bytes, length);
    }
    // Counts in units of CLOCK_UNIT_MS and is cut to 32 bits, so this clock wraps while the wire's
    // 64-bit time runs on.
    std::uint32_t Now() override { return static_cast<std::uint32_t>(wire_.nowMs / CLOCK_UNIT_MS); }
    std::uint16_t ReadBytes(std::uint8_t* buffer, std::size_t capacity) override {
        return static_cast<std::uint16_t>(wire_.Read(buffer, capacity));
    }
    // Bytes that fall due during a pause do not shorten it, unlike in WaitForBytes.
    void Pause(std::uint32_t milliseconds) override {
        pauses.push_back(milliseconds);
        wire_.nowMs += milliseconds;
    }
    // Like a port wait: it ends early when bytes arrive.
    void WaitForBytes(std::uint32_t milliseconds) override {
        // Records the wait asked for, not the time that passed, so a long request shows even when
        // bytes cut it short.
        longestIdleWaitMs = std::max(longestIdleWaitMs, milliseconds);
        // From 100 with a wait of 10, a front chunk due at 105 ends the wait at 105, and one due
        // at 500 leaves it at 110. A chunk due at 50 has already arrived; the max then keeps the
        // clock at 100 instead of turning it back.
        std::uint64_t until = wire_.nowMs + milliseconds;
        if (!wire_.incoming.empty()) until = std::min(until, wire_.incoming.front().atMs);
        wire_.nowMs = std::max(wire_.nowMs, until);
    }
    bool PortLost() override { return wire_.Lost(); }

private:
    FakeWire& wire_;
};

class FakePort : public SerialPortControl {
public:
    explicit FakePort(FakeWire& wire) : wire_(wire) {}

    std::map<std::string, PortOpenResult> openResults;  // names not listed open fine
    std::vector<std::string> opened;
    std::vector<std::uint32_t> bauds;
    int closes = 0;

    PortOpenResult Open(const std::string& name) override {
        opened.push_back(name);
        const auto it = openResults.find(name);
        const PortOpenResult result = it == openResults.end() ? PortOpenResult::Ok : it->second;
        // A failed Open also clears the flag left by an earlier successful one.
        open_ = result == PortOpenResult::Ok;
        return result;
    }
    bool Setup(std::uint32_t baud) override {
        bauds.push_back(baud);
        return true;
    }
    void Close() override {
        ++closes;
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
        return wire_.Read(buffer, capacity);
    }
    void Write(const std::uint8_t* bytes, std::size_t length) override {
        wire_.Write(bytes, length);
    }
    // Answers at once and leaves the clock alone. Chunks that are queued but not yet due count as
    // well.
    bool WaitForBytes(std::uint32_t) override { return !wire_.incoming.empty(); }
    // A closed port reports no loss, even when the wire's device is gone.
    bool IsLost() override { return open_ && wire_.Lost(); }

private:
    FakeWire& wire_;
    bool open_ = false;
};

// Every report and event becomes one line of `events`, in order.
class FakeListener : public ProgressListener, public RecorderEvents, public TransferEvents {
public:
    std::vector<std::string> events;
    std::vector<std::uint8_t> config;
    std::vector<std::uint8_t> declaration;
    std::optional<sDeviceInfo> deviceInfo;
    // The flight list as a window shows it, each entry on top; each file's end as
    // "<name> <outcome>".
    std::vector<FlightRowTexts> rows;
    std::vector<std::string> ended;
    bool cancelled = false;  // the pilot's Cancel

    // Returns the matches without the prefix, in order: for "pos:" the lines "pos:5" and "pos:9"
    // give "5" and "9".
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) found.push_back(e.substr(prefix.size()));
        return found;
    }

    // Between a Begin and its End: a window keeps its sheet off meanwhile.
    bool Working() const {
        // Searches back from the newest line, and the first begin or end it meets decides. The
        // exact match on "end" keeps "ended:" lines from counting as the end of the work.
        for (auto e = events.rbegin(); e != events.rend(); ++e) {
            if (*e == "end") return false;
            if (e->rfind("begin:", 0) == 0) return true;
        }
        return false;
    }

    void Status(StatusTopic topic, const std::string& text) override {
        events.push_back(std::string(topic == StatusTopic::Connection ? "pane0:" : "pane1:") +
                         text);
    }
    void Error(const std::string& text, const std::string& reason) override {
        // The bar is written only together with a reason, so a line without one is just "box:" and
        // the text.
        events.push_back("box:" + text + (reason.empty() ? "" : "|" + reason));
    }
    void Begin(std::uint32_t total) override { events.push_back("begin:" + std::to_string(total)); }
    // The position and the text, as two lines.
    void Advance(std::uint32_t done, const std::string& text) override {
        events.push_back("pos:" + std::to_string(done));
        events.push_back("text:" + text);
    }
    void End() override { events.push_back("end"); }
    void Trace(const std::string& line) override { events.push_back("debug:" + line); }
    bool IsCancelled() const override { return cancelled; }

    void Connected(std::uint16_t) override { events.push_back("connected"); }
    void ConnectFailed(const std::string& text, const std::string& reason) override {
        events.push_back("failed:" + text + (reason.empty() ? "" : "|" + reason));
    }
    void Disconnected(DisconnectCause cause) override {
        // Indexed by the enum's value, so the order of these names must follow DisconnectCause.
        static const char* const CAUSES[] = {"requested", "lost", "reset"};
        events.push_back(std::string("disconnected:") + CAUSES[static_cast<int>(cause)]);
    }
    void DeviceInfoReceived(const sDeviceInfo& info) override {
        events.push_back("info");
        deviceInfo = info;
    }
    void SettingsReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) override {
        events.push_back("config");
        config.assign(record.begin(), record.end());
    }
    void DeclarationReceived(char letter,
                             std::span<const std::uint8_t, DECLARATION_SIZE> record) override {
        events.push_back(std::string("decl:") + letter);
        declaration.assign(record.begin(), record.end());
    }
    void DeclarationIncomplete(char letter) override {
        events.push_back(std::string("incomplete:") + letter);
    }
    void FlightListStarted() override {
        // Only the rows start over; `events` and `ended` keep what came before.
        rows.clear();
        events.push_back("clear");
    }
    void FlightListEntry(const sFileEntry& entry) override {
        const FlightRowTexts texts = FileEntryRowTexts(entry);
        rows.insert(rows.begin(), texts);
        events.push_back("row:" + texts[COLUMN_ID]);
    }
    void FileEnded(const std::string& name, const std::string&, TransferOutcome outcome) override {
        // The order must follow TransferOutcome, whose value is the index.
        static const char* const NAMES[] = {"validated",   "seal failed", "not stored",
                                            "interrupted", "incomplete",  "cancelled"};
        ended.push_back(name + " " + NAMES[static_cast<int>(outcome)]);
        events.push_back("ended:" + ended.back());
    }
};
