#pragma once
// The link: requests and replies with time-outs, acknowledged uploads, the recorder's serial
// number and the connection state, over byte operations that a derived class binds to a port.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/link/frame.h"

inline constexpr std::uint32_t CLOCK_UNIT_MS = 2;           // one unit of Now()
inline constexpr std::uint32_t REPLY_TIMEOUT = 3000;        // clock units: 6000 ms
inline constexpr std::uint32_t ANY_P1 = 99999;              // Request: accept any p1
inline constexpr std::uint32_t UPLOAD_PART_PAUSE_MS = 100;  // between the two parts of an upload
inline constexpr std::uint32_t REPEAT_REPLY_WAIT = 250;     // clock units: 500 ms per try
inline constexpr std::uint32_t IDLE_WAIT_MAX_MS = 20;       // longest WaitForBytes between reads
inline constexpr std::size_t LINK_READ_CAPACITY = 1024;     // bytes per ReadBytes in a wait
inline constexpr std::size_t MAX_UPLOAD_SIZE = 2 * MAX_PAYLOAD;

enum LinkState : std::int32_t {
    LINK_IDLE = 0,
    LINK_CONNECTED = 2,
};

class CUartConnection {
public:
    CUartConnection() : parser_(queue_) {}
    virtual ~CUartConnection() = default;
    CUartConnection(const CUartConnection&) = delete;
    CUartConnection& operator=(const CUartConnection&) = delete;

    // The eight operations, in this order.
    virtual void Hook() {}
    // Writes the frame up to `count` times, each followed by a wait of REPEAT_REPLY_WAIT for a
    // queued frame; 1 (the frame is taken out of the ring) or 0.
    virtual int SendRepeated(const sMessage& frame, int count);
    // The oldest received frame, or null after REPLY_TIMEOUT. The reference stays valid until
    // the ring wraps round to its slot.
    virtual const sMessage* WaitReply();
    virtual void WriteBytes(const std::uint8_t* bytes, std::size_t length);
    virtual std::uint32_t Now();  // monotonic, in CLOCK_UNIT_MS units; may wrap round
    virtual std::uint16_t ReadBytes(std::uint8_t* buffer, std::size_t capacity);
    virtual std::uint32_t BaudRate();
    virtual std::uint16_t SerialNumber() { return connectionSerial_; }

    // Injected pauses and the idle wait between empty reads (tests replace both).
    virtual void Pause(std::uint32_t milliseconds);
    // Blocks up to `milliseconds` until bytes may be readable; keeps WaitReply off a busy loop.
    virtual void WaitForBytes(std::uint32_t milliseconds);
    // The port's device has gone: a wait ends at once instead of at its time-out.
    virtual bool PortLost() { return false; }

    void Send(std::uint8_t id, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3);
    const sMessage* Request(std::uint8_t id, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3,
                            std::uint8_t expectedId, std::uint32_t expectedP1);
    // 0: no reply, 1: ACK, 2: any other reply.
    int SendWithAck(std::uint8_t id, const std::uint8_t* payload, std::size_t size,
                    std::uint32_t p1, std::uint32_t p2);
    // One part up to MAX_PAYLOAD bytes, else two parts with a pause between; result of the last.
    int Upload(std::uint8_t id, const std::uint8_t* data, std::size_t length);

    // Sets the recorder, connection and outgoing serial numbers together.
    void SetRecorderSerial(std::uint32_t serial);
    std::uint32_t RecorderSerial() const { return recorderSerial_; }
    std::uint16_t OutgoingSerial() const { return outgoingSerial_; }

    LinkState State() const { return state_; }
    void SetState(LinkState state) { state_ = state; }

    MessageQueue& Queue() { return queue_; }
    FrameParser& Parser() { return parser_; }

private:
    void WriteFrame(const sMessage& frame);
    // The oldest queued frame, reading the port for up to `units` clock units when none is.
    const sMessage* TakeFrameWithin(std::uint32_t units);

    std::uint32_t recorderSerial_ = 0;
    std::uint16_t connectionSerial_ = 0;
    std::uint16_t outgoingSerial_ = 0;
    LinkState state_ = LINK_IDLE;
    MessageQueue queue_;
    FrameParser parser_;
    sMessage outgoing_{};
};
