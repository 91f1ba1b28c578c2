#pragma once
// The recorder's serial port on Qt SerialPort, and the listing of the machine's ports.

#include <QObject>
#include <QSerialPort>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link/serial_port.h"

class QSocketNotifier;

class QtSerialPort : public SerialPortControl {
public:
    QtSerialPort();
    ~QtSerialPort() override;

    PortOpenResult Open(const std::string& name) override;
    bool Setup(std::uint32_t baud) override;
    void Close() override;
    bool IsOpen() const override { return port_.isOpen(); }
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;
    void Write(const std::uint8_t* bytes, std::size_t length) override;
    bool WaitForBytes(std::uint32_t milliseconds) override;
    bool IsLost() override;

    // Called from the event loop, once per open, when the device goes away; also from inside a
    // wait when a read or write fails for that reason, so receivers act on it queued.
    void SetLostHandler(std::function<void()> handler) { lostHandler_ = std::move(handler); }

    // The data-arrived notification. `waitForReadyRead` emits it from inside a wait, so
    // receivers connect with Qt::QueuedConnection.
    QSerialPort& Port() { return port_; }

private:
    void OnReadError();
    void ReportLost();

    QSerialPort port_;
    // A hung-up terminal reads as end of file without an error; Qt's own read notifier then
    // fires for ever. Its error/hang-up condition is watched here, apart from the reads.
    std::unique_ptr<QSocketNotifier> hangUp_;
    std::function<void()> lostHandler_;
    bool lostReported_ = false;
};

// What a failed open means for the user. Qt gives one error for a port held by another program
// and for a port the user may not open; `accessError` (errno of an access(R_OK | W_OK) check on
// the device, 0 when it passed) tells them apart, as only the second needs the user's action.
PortOpenResult ClassifyOpenError(QSerialPort::SerialPortError error, int accessError);

// Names of the machine's serial ports (ttyUSB*, ttyACM*, ttyS*, ...), as Qt lists them.
std::vector<std::string> ListSerialPorts();
