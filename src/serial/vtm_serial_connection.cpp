/*
 * Connects the link's byte and time hooks to a serial port, doing nothing or reading zero bytes
 * while none is set. Now() runs clockRate_ times fast and waits shrink by the same factor, so
 * time-outs keep their proportions.
 */
#include "serial/vtm_serial_connection.h"

#include <algorithm>
#include <chrono>

void CVtmSerialConnection::WriteBytes(const std::uint8_t* bytes, std::size_t length) {
    if (port_) port_->Write(bytes, length);
}

std::uint32_t CVtmSerialConnection::Now() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count() * clockRate_ / CLOCK_UNIT_MS);
}

std::uint16_t CVtmSerialConnection::ReadBytes(std::uint8_t* buffer, std::size_t capacity) {
    if (!port_) return 0;
    return static_cast<std::uint16_t>(port_->Read(buffer, std::min(capacity, LINK_READ_CAPACITY)));
}

void CVtmSerialConnection::WaitForBytes(std::uint32_t milliseconds) {
    if (port_) port_->WaitForBytes(RealMilliseconds(milliseconds));
}

void CVtmSerialConnection::Pause(std::uint32_t milliseconds) {
    CUartConnection::Pause(RealMilliseconds(milliseconds));
}

std::uint32_t CVtmSerialConnection::RealMilliseconds(std::uint32_t milliseconds) const {
    // At rate 10, 500 ms becomes 50, and 5 ms becomes 1 and not 0, so a short wait remains a wait.
    return milliseconds == 0 ? 0 : std::max<std::uint32_t>(1, milliseconds / clockRate_);
}
