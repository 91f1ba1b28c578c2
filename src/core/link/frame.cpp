/*
 * Builds outgoing frames and turns the received byte stream back into checked ones. FrameParser
 * hunts for the two sync bytes, collects header, payload and CRC in its assembly buffer, and
 * passes a frame that CheckFrame accepts to the MessageQueue it shares with the reader. Its state
 * lasts between calls, so a frame may arrive in pieces of any length.
 */
#include "core/link/frame.h"

#include <cstring>

std::uint16_t ComputeCrc16(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return 0xAAAA;
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        // One pass folds in a whole byte: the swap and the shifts below do the work of eight
        // single-bit steps of polynomial 0x1021.
        crc = static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
        crc ^= bytes[i];
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) >> 4);
        crc ^= static_cast<std::uint16_t>(crc << 12);
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) << 5);
    }
    return crc == 0xFFFF ? 0xAAAA : crc;
}

bool BuildFrame(sMessage& out, std::uint16_t sn, std::uint8_t id, const std::uint8_t* payload,
                std::size_t size, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
    if (size > MAX_PAYLOAD) return false;
    out.sync1 = FRAME_SYNC1;
    out.sync2 = FRAME_SYNC2;
    out.sn = sn;
    out.id = id;
    std::memset(out.reserved, 0, sizeof out.reserved);
    out.p1 = p1;
    out.p2 = p2;
    out.p3 = p3;
    out.size = static_cast<std::uint16_t>(size);
    if (size > 0) std::memcpy(out.payload, payload, size);
    // Covers everything after the sync bytes: 22 header bytes less 2, plus the payload. The result
    // goes out high byte first, unlike the header fields.
    const std::uint16_t crc = ComputeCrc16(out.Bytes() + 2, size + 20);
    out.payload[size] = static_cast<std::uint8_t>(crc >> 8);
    out.payload[size + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    return true;
}

int CheckFrame(const std::uint8_t* frame, std::size_t length) {
    int result = FRAME_OK;
    if (length < FRAME_OVERHEAD) return FRAME_TOO_SHORT;  // the later tests need the header
    if (frame[0] != FRAME_SYNC1 || frame[1] != FRAME_SYNC2) result = FRAME_NO_SYNC;
    const std::size_t size = frame[20] | (frame[21] << 8);
    if (size != length - FRAME_OVERHEAD) result = FRAME_BAD_SIZE;
    // The CRC is taken over what was received, so a wrong size field cannot read past `length`.
    const std::uint16_t computed = ComputeCrc16(frame + 2, length - 4);
    const std::uint16_t received =
        static_cast<std::uint16_t>((frame[length - 2] << 8) | frame[length - 1]);
    if (computed != received) result = FRAME_BAD_CRC;
    return result;
}

bool MessageQueue::Push(const sMessage& frame) {
    if (IsFull()) return false;
    // Copies only the used bytes, so the rest of the slot keeps older data; the length relies on a
    // size no larger than MAX_PAYLOAD.
    std::memcpy(&slots_[writeIndex_], &frame, frame.FrameLength());
    writeIndex_ = Next(writeIndex_);
    return true;
}

// The caller must first see that the ring is not empty. The reference points into the slot, which
// a later Push may overwrite.
const sMessage& MessageQueue::Pop() {
    const sMessage& oldest = slots_[readIndex_];
    readIndex_ = Next(readIndex_);
    return oldest;
}

void FrameParser::Reset() {
    state_ = HUNTING;
    held_ = 0;
    expected_ = 0;
}

bool FrameParser::Feed(const std::uint8_t* bytes, std::size_t count) {
    auto* buffer = reinterpret_cast<std::uint8_t*>(&assembly_);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = bytes[i];
        if (state_ == HUNTING) {
            if (c == FRAME_SYNC1 && held_ == 0) {
                buffer[0] = c;
                held_ = 1;
            } else if (c == FRAME_SYNC2 && held_ == 1) {
                buffer[1] = c;
                held_ = 2;
                state_ = COLLECTING;
            } else {
                held_ = 0;  // includes a second 'X': it clears the hunt and is not kept
            }
            continue;
        }
        if (held_ < FRAME_HEADER_SIZE) {
            buffer[held_++] = c;
            continue;
        }
        // True once per frame, at the first byte behind the header, when the size field is
        // complete. With no payload expected_ becomes 2, so this byte and the next, the CRC, end
        // the frame.
        if (held_ == FRAME_HEADER_SIZE) {
            if (assembly_.size > MAX_PAYLOAD) {
                Reset();
                continue;
            }
            expected_ = assembly_.size + FRAME_CRC_SIZE;
        }
        --expected_;
        if (held_ < MAX_FRAME_SIZE) buffer[held_++] = c;
        if (expected_ == 0) {
            if (CheckFrame(buffer, held_) == FRAME_OK) queue_.Push(assembly_);
            Reset();
        }
    }
    return !queue_.IsEmpty();
}
