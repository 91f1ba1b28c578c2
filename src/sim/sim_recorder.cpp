/*
 * Turns the frames a program sends into the bytes a flight recorder would answer, with time
 * supplied wholly by the caller. Received bytes pass through the parser into a message queue, and
 * Handle answers a message at once through Reply or queues a multi-frame answer that SendNext
 * releases frame by frame. While such an answer goes on, either sendAt_ is set because a frame is
 * due, or ackDeadline_ is set because an ACK is awaited. Both paths end in Emit, which applies the
 * line faults and appends to output_, from where TakeOutput hands the bytes over. Once the hang-up
 * fault strikes, nothing more is handled or emitted.
 */
#include "sim/sim_recorder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/flights/file_entry.h"
#include "core/records/declaration.h"
#include "core/records/vtm_config.h"

namespace {

// Noise for the garbage fault. It holds no 'X': a stray 'X' right before a frame would cost the
// program that frame, which is a different fault.
constexpr std::array<std::uint8_t, 7> GARBAGE = {0x00, 0xFF, 'Y', 0x13, 0xAA, 'x', '\n'};

constexpr std::uint16_t HARDWARE_VERSION = 3;
constexpr const char* RECORDER_TYPE = "KX-5";
constexpr const char* PRESSURE_SENSOR = "MS5611 (0.1 hPa)";
constexpr const char* GPS_RECEIVER = "GNSS 72 channels, 10 Hz";
constexpr const char* SOFTWARE_VERSION = "2.14";
constexpr const char* SOFTWARE_DETAIL = "build 2026-10-02, simulated";
// The division drops the remainder, so an entry is never split across two frames.
constexpr std::size_t ENTRIES_PER_FRAME = MAX_PAYLOAD / FILE_ENTRY_SIZE;

// Copies byte by byte because `at` points into a byte array and need not be aligned for T; the
// caller must leave room for sizeof(T) bytes.
template <typename T>
void PutLittleEndian(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);  // the host is little-endian (frame.h)
}

void CopyText(char* field, std::size_t width, const std::string& text) {
    SetEntryText(field, width, text);
}

// Appends four flights with a climbing path, an absolute path, an empty name and a name of exactly
// SIM_FLIGHT_NAME_MAX characters. Numbering goes on from the flights given: after 3 flights the
// extra ones are generated as 4 to 7, and only their names are replaced.
std::vector<SimFlight> WithHostileNames(std::vector<SimFlight> flights, std::uint32_t serial) {
    const std::string names[] = {"../x.igc", "/tmp/x.igc", "",
                                 std::string(SIM_FLIGHT_NAME_MAX - 4, 'L') + ".IGC"};
    int number = static_cast<int>(flights.size());
    for (const std::string& name : names) {
        SimFlight flight = GeneratedFlight(serial, ++number);
        flight.name = name;
        flights.push_back(std::move(flight));
    }
    return flights;
}

}  // namespace

std::array<std::uint8_t, DEVICE_CONFIG_SIZE> FactoryConfig() {
    // Zeroed first, so bytes not set below, such as 10, 11 and 16 to 19, read as 0.
    std::array<std::uint8_t, DEVICE_CONFIG_SIZE> c{};
    c[0] = 25;                                       // start: ground speed km/h
    c[1] = 1;                                        // start: vertical speed m/s
    c[2] = 5;                                        // start: seconds
    c[3] = 5;                                        // stop: ground speed km/h
    // Low byte first: 500 is 0x01F4, so c[4] becomes 0xF4 and c[5] becomes 0x01.
    PutLittleEndian<std::uint16_t>(&c[4], 500);      // stop: minimum height m
    PutLittleEndian<std::uint16_t>(&c[6], 300);      // stop: seconds
    c[8] = 5;                                        // sampling s
    c[9] = 1;                                        // sampling near a waypoint s
    PutLittleEndian<std::uint32_t>(&c[12], 115200);  // NMEA baud
    PutLittleEndian<std::uint32_t>(&c[20], 115200);  // Bluetooth baud
    PutLittleEndian<float>(&c[28], 8.0f);            // PDA power cut-off V
    PutLittleEndian<float>(&c[32], 9.0f);            // PDA power blink V
    c[38] = 1;                                       // accelerations in B records
    c[39] = 7;                                       // IGC copies to a pen drive
    return c;
}

// Starts with factory settings and zeroed declarations, as FactoryReset leaves them, but keeps the
// flights. Only one branch of the conditional runs, so they are moved from once.
SimRecorder::SimRecorder(std::uint32_t serial, SimFaults faults, std::vector<SimFlight> flights)
    : serial_(serial),
      faults_(faults),
      flights_(faults.hostileNames ? WithHostileNames(std::move(flights), serial)
                                   : std::move(flights)),
      config_(FactoryConfig()) {}

sDeviceInfo SimRecorder::DeviceInfo() const {
    // Zeroed because GET_DEVICE_INFO sends the struct's raw bytes, including those no line here
    // sets.
    sDeviceInfo info{};
    CopyText(info.recorderType, sizeof info.recorderType, RECORDER_TYPE);
    info.hardwareVersion = HARDWARE_VERSION;
    info.sealStatus = 1;
    CopyText(info.pressureSensor, sizeof info.pressureSensor, PRESSURE_SENSOR);
    CopyText(info.gps, sizeof info.gps, GPS_RECEIVER);
    CopyText(info.serialNumber, sizeof info.serialNumber, SerialNumberText(serial_));
    info.igcFileCount = static_cast<std::uint16_t>(flights_.size());
    std::uint64_t usedKiB = 0;
    // Each file takes whole KiB: 1 byte and 1024 bytes both count as 1, 1025 bytes as 2.
    for (const SimFlight& flight : flights_) usedKiB += (flight.bytes.size() + 1023) / 1024;
    // The min keeps the unsigned subtraction from wrapping when the flights outgrow the drive; the
    // free space is then 0.
    const std::uint64_t freeKiB = SIM_STORAGE_KIB - std::min(usedKiB, SIM_STORAGE_KIB);
    info.freeSpaceKiB = static_cast<std::uint32_t>(freeKiB);
    // Rounded down: a single used KiB already gives 99.
    info.freeSpacePercent = static_cast<std::uint8_t>(freeKiB * 100 / SIM_STORAGE_KIB);
    CopyText(info.softwareVersion, sizeof info.softwareVersion, SOFTWARE_VERSION);
    CopyText(info.softwareVersionDetail, sizeof info.softwareVersionDetail, SOFTWARE_DETAIL);
    return info;
}

void SimRecorder::Receive(std::span<const std::uint8_t> bytes, std::uint64_t nowMs) {
    parser_.Feed(bytes);
    while (!queue_.IsEmpty() && !hungUp_) Handle(queue_.Pop(), nowMs);
    // Lets a frame that Handle made due at nowMs leave within this call instead of waiting for the
    // caller's next Tick.
    Tick(nowMs);
}

// Sends at most one frame per call. After a spoilt frame the next one is due at once, yet it still
// takes another Tick.
void SimRecorder::Tick(std::uint64_t nowMs) {
    if (hungUp_) return;
    // The deadline itself counts as overdue: an answer whose frame left at 1000 ms is given up at
    // 7000 ms.
    if (ackDeadline_ && nowMs >= *ackDeadline_) {
        pending_.clear();  // the program is gone; the answer is abandoned
        ackDeadline_.reset();
        sendAt_.reset();
    }
    if (sendAt_ && nowMs >= *sendAt_) SendNext(nowMs);
}

// At most one of the two is set, since a step that sets one has cleared the other, so the order
// here hides no earlier deadline.
std::optional<std::uint64_t> SimRecorder::NextDeadline() const {
    return sendAt_ ? sendAt_ : ackDeadline_;
}

std::vector<std::uint8_t> SimRecorder::TakeOutput() {
    std::vector<std::uint8_t> out;
    out.swap(output_);
    return out;
}

void SimRecorder::Handle(const sMessage& message, std::uint64_t nowMs) {
    // Comes before everything else, so a silent recorder also stores no upload and deletes
    // nothing.
    if (faults_.silent) return;
    if (message.id == ACK) {
        // An ACK counts only while one is awaited. One that arrives during the file-open delay
        // does not hurry the first frame.
        if (ackDeadline_) {
            ackDeadline_.reset();
            sendAt_ = nowMs;
        }
        return;
    }
    // A new request ends whatever answer was still going on.
    pending_.clear();
    sendAt_.reset();
    // A deadline left over from the old answer would make Tick throw away the new one when it ran
    // out.
    ackDeadline_.reset();

    switch (message.id) {
        case CONNECT:
            // With answerConnectFrom = 3 the counts 1 and 2 are ignored, and the third CONNECT and
            // later ones are answered.
            if (++connectsSeen_ < faults_.answerConnectFrom) return;
            // Kept for Connected() only: no request below is refused for want of a connection.
            connected_ = true;
            Reply(CONNECTED, {}, CONNECTED_P1, serial_);
            break;
        case DISCONNECT:
            connected_ = false;
            Reply(ACK, {}, serial_, 0);
            break;
        case GET_DEVICE_INFO: {
            const sDeviceInfo info = DeviceInfo();
            Reply(GET_DEVICE_INFO, {reinterpret_cast<const std::uint8_t*>(&info), sizeof info},
                  serial_, 0);
            break;
        }
        case GET_DEVICE_CONFIG:
            // The mute covers reading back settings and declarations; uploads are still
            // acknowledged and the file list is still served.
            if (faults_.muteAfterUpload && uploaded_) return;
            Reply(GET_DEVICE_CONFIG, config_, serial_, 0);
            break;
        case SET_DEVICE_CONFIG:
            if (message.size != DEVICE_CONFIG_SIZE) return;  // not a settings record: no ACK
            std::memcpy(config_.data(), message.payload, DEVICE_CONFIG_SIZE);
            // The ACK goes out as usual, so the program can notice the change only by reading the
            // record back.
            if (faults_.alterStored) ++config_[offsetof(VtmConfig, samplingRate)];
            uploaded_ = true;
            Reply(ACK, {}, serial_, 0);
            break;
        case GET_DECL_A:
        case GET_DECL_B: {
            if (faults_.muteAfterUpload && uploaded_) return;
            // Not faultable: crcErrorEachAnswer leaves declarations alone, while crcErrorAt can
            // still hit one of their frames.
            StartAnswer(false);
            const auto& record = message.id == GET_DECL_A ? declarationA_ : declarationB_;
            const std::span<const std::uint8_t> bytes(record);
            Queue(message.id, bytes.first(MAX_PAYLOAD), 2, 0);
            // The second part goes out only after the ACK of the first, or at the next Tick if the
            // first was spoilt.
            Queue(message.id, bytes.subspan(MAX_PAYLOAD), 2, 1);
            sendAt_ = nowMs;
            break;
        }
        case SET_DECL_A:
        case SET_DECL_B:
            StoreDeclarationPart(message);
            break;
        case FILE_LIST:
            QueueFileList();
            sendAt_ = nowMs;
            break;
        case GET_FILE:
            // p2 is the position that the file list gave as the entry's index.
            if (message.p2 >= flights_.size()) return;  // no such file: no ACK
            // Reply bypasses pending_, so this ACK awaits none in return and is not counted as a
            // frame of the answer: CMD_START stays frame 1.
            Reply(ACK, {}, serial_, 0);
            QueueFile(flights_[message.p2]);
            sendAt_ = nowMs + SIM_FILE_OPEN_DELAY_MS;
            break;
        // This command and the two after it only change the state; nothing is sent back.
        case FACTORY_RESET:
            FactoryReset();
            break;
        case DELETE_IGC_FILES:
            flights_.clear();
            break;
        case GENERATE_IGC:
            flights_.push_back(GeneratedFlight(serial_, static_cast<int>(flights_.size()) + 1));
            break;
        default:
            break;
    }
}

// The first part only fills upload_; the second completes it and replaces the stored declaration.
// An upload broken off in between therefore leaves the old declaration whole.
void SimRecorder::StoreDeclarationPart(const sMessage& message) {
    // Two parts of 1024 and 244 bytes, p1 = 2 parts, p2 = part index.
    const bool first = message.p2 == 0 && message.size == MAX_PAYLOAD;
    const bool second = message.p2 == 1 && message.size == DECLARATION_SIZE - MAX_PAYLOAD;
    if (message.p1 != 2 || !(first || second)) return;  // not a declaration part: no ACK
    // The sizes checked above make the second part end exactly at the end of upload_: 1024 + 244 =
    // 1268 bytes.
    std::memcpy(upload_.data() + (second ? MAX_PAYLOAD : 0), message.payload, message.size);
    if (second) {
        auto& stored = message.id == SET_DECL_A ? declarationA_ : declarationB_;
        stored = upload_;
        // Flips the lowest bit of the name's first byte: 'A' (0x41) is stored as '@' (0x40).
        if (faults_.alterStored) stored[offsetof(sDecl, pilotName)] ^= 1;
        uploaded_ = true;
    }
    Reply(ACK, {}, serial_, 0);
}

// Leaves uploaded_ as it is, so the muteAfterUpload fault outlasts a reset.
void SimRecorder::FactoryReset() {
    config_ = FactoryConfig();
    declarationA_.fill(0);
    declarationB_.fill(0);
    flights_.clear();
}

void SimRecorder::StartAnswer(bool faultable) {
    answerFramesSent_ = 0;
    answerFaultable_ = faultable;
}

void SimRecorder::QueueFileList() {
    StartAnswer(true);
    Queue(FILE_LIST, {}, CMD_START, static_cast<std::uint32_t>(flights_.size()));
    for (std::size_t first = 0; first < flights_.size(); first += ENTRIES_PER_FRAME) {
        const std::size_t count = std::min(ENTRIES_PER_FRAME, flights_.size() - first);
        std::vector<std::uint8_t> payload;
        payload.reserve(count * FILE_ENTRY_SIZE);
        for (std::size_t i = first; i < first + count; ++i) {
            const SimFlight& f = flights_[i];
            sFileEntry entry{};
            entry.index = static_cast<std::uint32_t>(i);
            SetEntryText(entry.fileName, sizeof entry.fileName, f.name);
            // The entry counts years from 2000: 2026 is sent as 26.
            entry.year = static_cast<std::uint16_t>(f.year - 2000);
            entry.month = static_cast<std::uint8_t>(f.month);
            entry.day = static_cast<std::uint8_t>(f.day);
            entry.takeOffHour = static_cast<std::uint8_t>(f.takeOffHour);
            entry.takeOffMinute = static_cast<std::uint8_t>(f.takeOffMinute);
            entry.takeOffSecond = static_cast<std::uint8_t>(f.takeOffSecond);
            entry.landingHour = static_cast<std::uint8_t>(f.landingHour);
            entry.landingMinute = static_cast<std::uint8_t>(f.landingMinute);
            entry.landingSecond = static_cast<std::uint8_t>(f.landingSecond);
            SetEntryText(entry.pilotName, sizeof entry.pilotName, f.pilot);
            entry.fileSize = static_cast<std::uint32_t>(f.bytes.size());
            SetEntryText(entry.taskName, sizeof entry.taskName, f.taskName);
            entry.waypointCount = f.waypointCount;
            entry.distance = f.distanceMetres;
            const auto bytes = FileEntryBytes(entry);
            payload.insert(payload.end(), bytes.begin(), bytes.end());
        }
        // Here p2 is the number of entries in this frame, whereas CMD_START carried the total.
        Queue(FILE_LIST, payload, CMD_NORMAL, static_cast<std::uint32_t>(count), true);
    }
    Queue(FILE_LIST, {}, CMD_END, 0);
}

void SimRecorder::QueueFile(const SimFlight& flight) {
    StartAnswer(true);
    std::vector<std::uint8_t> name(flight.name.begin(), flight.name.end());
    // The terminating zero is part of the payload, so even an empty name sends one byte.
    name.push_back(0);
    Queue(GET_FILE, name, CMD_START, static_cast<std::uint32_t>(flight.bytes.size()));
    const std::span<const std::uint8_t> bytes(flight.bytes);
    // A file of 2500 bytes goes out as 1024, 1024 and 452; an empty one has only its start and end
    // frames.
    for (std::size_t at = 0; at < bytes.size(); at += SIM_FILE_PIECE) {
        Queue(GET_FILE, bytes.subspan(at, std::min(SIM_FILE_PIECE, bytes.size() - at)), CMD_NORMAL,
              0, true);
    }
    Queue(GET_FILE, {}, CMD_END, 0);
}

void SimRecorder::Queue(std::uint8_t id, std::span<const std::uint8_t> payload, std::uint32_t p1,
                        std::uint32_t p2, bool data) {
    Pending& pending = pending_.emplace_back();
    pending.data = data;
    // The frame header holds just the low 16 bits; the full serial travels as a parameter of the
    // single-frame replies.
    const std::uint16_t sn = static_cast<std::uint16_t>(serial_);
    BuildFrame(pending.frame, sn, id, payload.data(), payload.size(), p1, p2, 0);
}

void SimRecorder::SendNext(std::uint64_t nowMs) {
    sendAt_.reset();
    if (pending_.empty()) return;
    // Copied out because pop_front destroys the element.
    const Pending next = pending_.front();
    pending_.pop_front();
    // Raised before the comparison, so the first frame is number 1 and a setting of 0 matches
    // none.
    ++answerFramesSent_;
    const bool spoilt = Emit(next.frame, next.data,
                             answerFaultable_ && answerFramesSent_ == faults_.crcErrorEachAnswer);
    // The last frame of an answer needs no ACK to go on; the program's ACK is then ignored.
    if (pending_.empty()) return;
    // A frame spoilt on the line never gets its ACK; the answer goes on with the frames behind
    // it, so the program receives the file with a piece missing.
    if (spoilt) {
        sendAt_ = nowMs;
    } else {
        ackDeadline_ = nowMs + SIM_ACK_TIMEOUT_MS;
    }
}

// Sends a single frame at once, without waiting for an ACK or touching pending_.
void SimRecorder::Reply(std::uint8_t id, std::span<const std::uint8_t> payload, std::uint32_t p1,
                        std::uint32_t p2) {
    sMessage frame;
    BuildFrame(frame, static_cast<std::uint16_t>(serial_), id, payload.data(), payload.size(), p1,
               p2, 0);
    Emit(frame, false);
}

bool SimRecorder::Emit(const sMessage& frame, bool data, bool spoil) {
    if (hungUp_) return false;
    sMessage out;
    std::memcpy(&out, &frame, frame.FrameLength());
    if (faults_.foreignSerialFrames) {
        // Built anew so that the CRC fits the changed sn: the program gets a valid frame from
        // another recorder, not a broken one.
        BuildFrame(out, static_cast<std::uint16_t>(frame.sn + 1), frame.id, frame.payload,
                   frame.size, frame.p1, frame.p2, frame.p3);
    }
    // The count stands left of || so that it advances for every frame, even one already marked to
    // be spoilt.
    spoil = ++framesSent_ == faults_.crcErrorAt || spoil;
    // Flips one bit behind the payload, leaving payload and length right. It must follow the
    // rebuild above, which would write a good CRC again.
    if (spoil) out.payload[out.size + 1] ^= 0x01;
    if (faults_.garbage) output_.insert(output_.end(), GARBAGE.begin(), GARBAGE.end());
    output_.insert(output_.end(), out.Bytes(), out.Bytes() + out.FrameLength());
    // The data frame that reaches the limit is still put out whole; only what follows is lost.
    if (data && ++dataFramesSent_ == faults_.hangupAfter) hungUp_ = true;
    return spoil;
}
