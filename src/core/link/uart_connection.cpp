/*
 * Exchanges frames with a recorder over byte operations that a derived class overrides. Send and
 * SendWithAck build into one shared outgoing frame and write it; a wait then takes the oldest
 * frame from the ring or, when it is empty, reads bytes and feeds them to the parser that fills
 * it. Replies are taken in order of arrival, so a frame already queued is seen before the answer
 * to a new request.
 */
#include "core/link/uart_connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/link/messages.h"

// A bare link has neither clock nor port, so a wait on it never times out; links that talk to a
// recorder supply both.
std::uint32_t CUartConnection::Now() {
    return 0;
}

void CUartConnection::WriteBytes(const std::uint8_t*, std::size_t) {}

std::uint16_t CUartConnection::ReadBytes(std::uint8_t*, std::size_t) {
    return 0;
}

std::uint32_t CUartConnection::BaudRate() {
    return 0;
}

void CUartConnection::Pause(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CUartConnection::WaitForBytes(std::uint32_t) {}

void CUartConnection::WriteFrame(const sMessage& frame) {
    WriteBytes(frame.Bytes(), frame.FrameLength());
}

const sMessage* CUartConnection::TakeFrameWithin(std::uint32_t units) {
    if (!queue_.IsEmpty()) return &queue_.Pop();
    std::uint8_t buffer[LINK_READ_CAPACITY];
    const std::uint32_t start = Now();
    // Elapsed time rather than a deadline, so a clock that wraps round cannot end the wait early.
    for (std::uint32_t elapsed = 0; elapsed < units; elapsed = Now() - start) {
        const std::uint16_t count = ReadBytes(buffer, sizeof buffer);
        if (count > 0) {
            // One read may complete several frames: the oldest is returned and the others stay in
            // the ring for later calls. The min keeps the parser within the buffer whatever count
            // an override returns.
            if (parser_.Feed(buffer, std::min<std::size_t>(count, sizeof buffer)))
                return &queue_.Pop();
            continue;
        }
        // Tested only after an empty read, so bytes that came before the device went are still
        // parsed.
        if (PortLost()) return nullptr;
        // The loop condition keeps this above zero. With 250 units and 245 gone, 10 ms remain,
        // less than the 20 ms cap.
        const std::uint32_t remainingMs = (units - elapsed) * CLOCK_UNIT_MS;
        WaitForBytes(std::min(remainingMs, IDLE_WAIT_MAX_MS));
    }
    return nullptr;
}

const sMessage* CUartConnection::WaitReply() {
    return TakeFrameWithin(REPLY_TIMEOUT);
}

int CUartConnection::SendRepeated(const sMessage& frame, int count) {
    for (int attempt = 0; attempt < count; ++attempt) {
        WriteFrame(frame);
        if (TakeFrameWithin(REPEAT_REPLY_WAIT)) return 1;
    }
    return 0;
}

void CUartConnection::Send(std::uint8_t id, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
    BuildFrame(outgoing_, outgoingSerial_, id, nullptr, 0, p1, p2, p3);
    WriteFrame(outgoing_);
}

const sMessage* CUartConnection::Request(std::uint8_t id, std::uint32_t p1, std::uint32_t p2,
                                         std::uint32_t p3, std::uint8_t expectedId,
                                         std::uint32_t expectedP1) {
    Send(id, p1, p2, p3);
    const sMessage* reply = WaitReply();
    // A frame that does not match is used up and gives null like a time-out; the wait is not
    // resumed.
    if (!reply || reply->id != expectedId) return nullptr;
    if (expectedP1 != ANY_P1 && reply->p1 != expectedP1) return nullptr;
    return reply;
}

int CUartConnection::SendWithAck(std::uint8_t id, const std::uint8_t* payload, std::size_t size,
                                 std::uint32_t p1, std::uint32_t p2) {
    // An oversized part is never put on the wire; to the caller it looks like an unanswered one.
    if (size > MAX_PAYLOAD) return 0;
    std::memset(&outgoing_, 0, sizeof outgoing_);
    BuildFrame(outgoing_, outgoingSerial_, id, payload, size, p1, p2, 0);
    WriteFrame(outgoing_);
    const sMessage* reply = WaitReply();
    if (!reply) return 0;
    return reply->id == ACK ? 1 : 2;
}

int CUartConnection::Upload(std::uint8_t id, const std::uint8_t* data, std::size_t length) {
    if (length > MAX_UPLOAD_SIZE) return 0;
    if (length <= MAX_PAYLOAD) return SendWithAck(id, data, length, 1, 0);
    // 1500 bytes go as 1024 with p2 = 0, then 476 with p2 = 1; p1 carries the number of parts.
    SendWithAck(id, data, MAX_PAYLOAD, 2, 0);
    Pause(UPLOAD_PART_PAUSE_MS);
    return SendWithAck(id, data + MAX_PAYLOAD, length - MAX_PAYLOAD, 2, 1);
}

void CUartConnection::SetRecorderSerial(std::uint32_t serial) {
    recorderSerial_ = serial;
    // The frame's sn field has 16 bits, so only the low half goes on the wire: 65537 becomes 1.
    connectionSerial_ = static_cast<std::uint16_t>(serial & 0xFFFF);
    outgoingSerial_ = connectionSerial_;
}
