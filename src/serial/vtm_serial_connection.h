#pragma once
// The link bound to a serial port.

#include "link/serial_port.h"
#include "link/uart_connection.h"

class CVtmSerialConnection : public CUartConnection {
public:
    void SetPort(SerialPortControl* port) { port_ = port; }

    void WriteBytes(const std::uint8_t* bytes, std::size_t length) override;
    std::uint32_t Now() override;
    std::uint16_t ReadBytes(std::uint8_t* buffer, std::size_t capacity) override;
    std::uint32_t BaudRate() override { return 115200; }
    void WaitForBytes(std::uint32_t milliseconds) override;

private:
    SerialPortControl* port_ = nullptr;
};

// The one link object; its port is handed over by whoever owns the port.
extern CVtmSerialConnection theLink;
