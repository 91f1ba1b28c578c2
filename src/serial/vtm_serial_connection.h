#pragma once
// The link bound to a serial port.

#include "core/link/serial_port.h"
#include "core/link/uart_connection.h"

class CVtmSerialConnection : public CUartConnection {
public:
    void SetPort(SerialPortControl* port) { port_ = port; }
    // Runs the link's clock `rate` times faster than real time: time-outs and pauses shrink
    // alike, so end-to-end tests of the time-outs do not wait for them. 1 is real time.
    void SetClockRate(std::uint32_t rate) { clockRate_ = rate > 0 ? rate : 1; }

    void WriteBytes(const std::uint8_t* bytes, std::size_t length) override;
    std::uint32_t Now() override;
    std::uint16_t ReadBytes(std::uint8_t* buffer, std::size_t capacity) override;
    std::uint32_t BaudRate() override { return 115200; }
    void WaitForBytes(std::uint32_t milliseconds) override;
    void Pause(std::uint32_t milliseconds) override;
    bool PortLost() override { return port_ && port_->IsLost(); }

private:
    std::uint32_t RealMilliseconds(std::uint32_t milliseconds) const;

    SerialPortControl* port_ = nullptr;
    std::uint32_t clockRate_ = 1;
};
