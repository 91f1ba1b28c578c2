#pragma once
// Wire frames of the recorder protocol: layout, CRC, builder, check, receive parser and ring.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

static_assert(std::endian::native == std::endian::little,
              "sMessage is the wire frame itself: its header fields are little-endian");

inline constexpr std::size_t MAX_PAYLOAD = 1024;
inline constexpr std::size_t FRAME_HEADER_SIZE = 22;
inline constexpr std::size_t FRAME_CRC_SIZE = 2;
inline constexpr std::size_t FRAME_OVERHEAD = FRAME_HEADER_SIZE + FRAME_CRC_SIZE;  // 24
inline constexpr std::size_t MAX_FRAME_SIZE = FRAME_HEADER_SIZE + MAX_PAYLOAD + FRAME_CRC_SIZE;
inline constexpr std::size_t QUEUE_SLOTS = 10;
inline constexpr std::uint8_t FRAME_SYNC1 = 'X';
inline constexpr std::uint8_t FRAME_SYNC2 = 'Y';

// One frame, byte for byte as it travels; the CRC sits right behind the payload.
struct sMessage {
    std::uint8_t sync1;
    std::uint8_t sync2;
    std::uint16_t sn;
    std::uint8_t id;
    std::uint8_t reserved[3];
    std::uint32_t p1;
    std::uint32_t p2;
    std::uint32_t p3;
    std::uint16_t size;
    std::uint8_t payload[MAX_PAYLOAD + FRAME_CRC_SIZE];

    // Bytes of the whole frame as it goes on the wire (size + 24).
    std::size_t FrameLength() const { return size + FRAME_OVERHEAD; }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
    std::span<const std::uint8_t> Payload() const { return {payload, size}; }
};
static_assert(sizeof(sMessage) == MAX_FRAME_SIZE);
static_assert(offsetof(sMessage, sync1) == 0);
static_assert(offsetof(sMessage, sync2) == 1);
static_assert(offsetof(sMessage, sn) == 2);
static_assert(offsetof(sMessage, id) == 4);
static_assert(offsetof(sMessage, reserved) == 5);
static_assert(offsetof(sMessage, p1) == 8);
static_assert(offsetof(sMessage, p2) == 12);
static_assert(offsetof(sMessage, p3) == 16);
static_assert(offsetof(sMessage, size) == 20);
static_assert(offsetof(sMessage, payload) == FRAME_HEADER_SIZE);

// CRC-16/CCITT-FALSE with the protocol's substitutions: no bytes and 0xFFFF both give 0xAAAA.
std::uint16_t ComputeCrc16(const std::uint8_t* bytes, std::size_t length);
inline std::uint16_t ComputeCrc16(std::span<const std::uint8_t> bytes) {
    return ComputeCrc16(bytes.data(), bytes.size());
}

// Fills `out` with a complete frame carrying `sn`. A size above MAX_PAYLOAD leaves `out`
// untouched and returns false. `payload` may be null when size is 0.
bool BuildFrame(sMessage& out, std::uint16_t sn, std::uint8_t id, const std::uint8_t* payload,
                std::size_t size, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3);

enum FrameCheck : int {
    FRAME_OK = 0,
    FRAME_TOO_SHORT = 1,
    FRAME_NO_SYNC = 2,
    FRAME_BAD_SIZE = 3,
    FRAME_BAD_CRC = 4,
};

// Result code for `length` received bytes; when several tests fail the highest code wins.
int CheckFrame(const std::uint8_t* frame, std::size_t length);

// The receive ring. A full ring refuses the new frame, so the frames it holds keep their order
// and the oldest (the reply a waiting request is after) is never lost.
class MessageQueue {
public:
    bool Push(const sMessage& frame);
    const sMessage& Pop();
    bool IsEmpty() const { return readIndex_ == writeIndex_; }
    bool IsFull() const { return Next(writeIndex_) == readIndex_; }
    void Clear() { readIndex_ = writeIndex_; }

private:
    std::uint8_t Next(std::uint8_t index) const {
        return static_cast<std::uint8_t>((index + 1) % slotCount_);
    }

    sMessage slots_[QUEUE_SLOTS];
    std::uint8_t writeIndex_ = 0;
    std::uint8_t readIndex_ = 0;
    std::uint16_t slotCount_ = QUEUE_SLOTS;
};

class FrameParser {
public:
    enum State : int { HUNTING = 0, COLLECTING = 1 };

    explicit FrameParser(MessageQueue& queue) : queue_(queue) {}

    // Consumes the bytes in order, queuing every accepted frame; true when the ring is not empty.
    bool Feed(const std::uint8_t* bytes, std::size_t count);
    bool Feed(std::span<const std::uint8_t> bytes) { return Feed(bytes.data(), bytes.size()); }
    void Reset();

    State GetState() const { return state_; }
    std::uint32_t HeldCount() const { return held_; }

private:
    MessageQueue& queue_;
    State state_ = HUNTING;
    sMessage assembly_{};
    std::uint32_t held_ = 0;
    std::uint32_t expected_ = 0;
};
