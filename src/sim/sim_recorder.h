#pragma once
// The simulated recorder's behaviour: frames in, bytes out, no port and no real time. The
// program around it (pty_server.h) moves the bytes and supplies the clock.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/link/frame.h"
#include "core/link/messages.h"
#include "sim/flight_source.h"

inline constexpr std::uint32_t SIM_DEFAULT_SERIAL = 123;
// How long a multi-frame answer waits for the program's ACK before it gives up.
inline constexpr std::uint64_t SIM_ACK_TIMEOUT_MS = 6000;
// Between the ACK of GET_FILE and the first frame of the file: the recorder opens the file.
inline constexpr std::uint64_t SIM_FILE_OPEN_DELAY_MS = 20;
inline constexpr std::size_t SIM_FILE_PIECE = MAX_PAYLOAD;
inline constexpr std::uint64_t SIM_STORAGE_KIB = 4 * 1024 * 1024;  // a 4 GiB recorder drive

// Faults the simulator can inject; the defaults inject none.
struct SimFaults {
    std::uint32_t crcErrorAt = 0;  // corrupt the CRC of the k-th frame sent (from 1), once
    // Corrupt the CRC of the k-th frame (1: its CMD_START) of every list and file answer, so
    // that asking again never helps.
    std::uint32_t crcErrorEachAnswer = 0;
    bool foreignSerialFrames = false;     // every frame carries another recorder's sn
    bool silent = false;                  // never answer
    std::uint32_t answerConnectFrom = 1;  // ignore the CONNECTs before this one
    bool garbage = false;                 // noise bytes ahead of every frame
    std::uint32_t hangupAfter = 0;        // hang up after this many data frames (0: never)
    bool hostileNames = false;            // serve extra flights with names unfit for a path
    bool alterStored = false;             // keep uploaded records with one byte changed
    bool muteAfterUpload = false;         // after an upload, ignore the requests for records
};

class SimRecorder {
public:
    SimRecorder(std::uint32_t serial, SimFaults faults, std::vector<SimFlight> flights);

    // Bytes from the program, at `nowMs`; answers go to the output.
    void Receive(std::span<const std::uint8_t> bytes, std::uint64_t nowMs);
    // Sends a frame that has come due and gives up an answer whose ACK is overdue.
    void Tick(std::uint64_t nowMs);
    // When Tick next has something to do, if ever.
    std::optional<std::uint64_t> NextDeadline() const;

    // The bytes to write to the line, taken out.
    std::vector<std::uint8_t> TakeOutput();
    // The hang-up fault has struck: the line is to be closed.
    bool HungUp() const { return hungUp_; }

    bool Connected() const { return connected_; }
    const std::vector<SimFlight>& Flights() const { return flights_; }
    const std::array<std::uint8_t, DEVICE_CONFIG_SIZE>& Config() const { return config_; }
    const std::array<std::uint8_t, DECLARATION_SIZE>& Declaration(char letter) const {
        return letter == 'A' ? declarationA_ : declarationB_;
    }
    sDeviceInfo DeviceInfo() const;

private:
    struct Pending {
        sMessage frame;
        bool data;  // a CMD_NORMAL frame, counted by the hang-up fault
    };

    void Handle(const sMessage& message, std::uint64_t nowMs);
    void SendNext(std::uint64_t nowMs);
    // Puts the frame on the line, its CRC spoilt when a fault asks for it; true when spoilt.
    bool Emit(const sMessage& frame, bool data, bool spoil = false);
    // A list or file answer is queued next: its frames are counted for the repeating CRC fault.
    void StartAnswer(bool faultable);
    void Reply(std::uint8_t id, std::span<const std::uint8_t> payload, std::uint32_t p1,
               std::uint32_t p2);
    // Adds a frame to the multi-frame answer; sendAt_ starts it.
    void Queue(std::uint8_t id, std::span<const std::uint8_t> payload, std::uint32_t p1,
               std::uint32_t p2, bool data = false);
    void QueueFileList();
    void QueueFile(const SimFlight& flight);
    void StoreDeclarationPart(const sMessage& message);
    void FactoryReset();

    std::uint32_t serial_;
    SimFaults faults_;
    std::vector<SimFlight> flights_;
    int generated_ = 0;
    std::array<std::uint8_t, DEVICE_CONFIG_SIZE> config_{};
    std::array<std::uint8_t, DECLARATION_SIZE> declarationA_{};
    std::array<std::uint8_t, DECLARATION_SIZE> declarationB_{};
    std::array<std::uint8_t, DECLARATION_SIZE> upload_{};  // a declaration coming in two parts

    MessageQueue queue_;
    FrameParser parser_{queue_};
    std::vector<std::uint8_t> output_;

    std::deque<Pending> pending_;               // the rest of a multi-frame answer
    std::optional<std::uint64_t> sendAt_;       // the next pending frame goes out then
    std::optional<std::uint64_t> ackDeadline_;  // waiting for the ACK of the last frame sent

    bool connected_ = false;
    std::uint32_t connectsSeen_ = 0;
    std::uint32_t framesSent_ = 0;
    std::uint32_t dataFramesSent_ = 0;
    std::uint32_t answerFramesSent_ = 0;  // of the answer going on
    bool answerFaultable_ = false;
    bool hungUp_ = false;
    bool uploaded_ = false;
};

// The new-record values of the 60-byte settings record, as a factory-fresh recorder holds them.
std::array<std::uint8_t, DEVICE_CONFIG_SIZE> FactoryConfig();
