#pragma once
// The recorder's serial port on Qt SerialPort, and the listing of the machine's ports.

#include <QObject>
#include <QSerialPort>
#include <string>
#include <vector>

#include "link/serial_port.h"

class QtSerialPort : public SerialPortControl {
public:
    QtSerialPort() = default;

    PortOpenResult Open(const std::string& name) override;
    bool Setup(std::uint32_t baud) override;
    void Close() override;
    bool IsOpen() const override { return port_.isOpen(); }
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;
    void Write(const std::uint8_t* bytes, std::size_t length) override;
    bool WaitForBytes(std::uint32_t milliseconds) override;

    // The data-arrived notification. `waitForReadyRead` emits it from inside a wait, so
    // receivers connect with Qt::QueuedConnection.
    QSerialPort& Port() { return port_; }

private:
    QSerialPort port_;
};

// Names of the machine's serial ports (ttyUSB*, ttyACM*, ttyS*, ...), as Qt lists them.
std::vector<std::string> ListSerialPorts();
