#include "serial/qt_serial_port.h"

#include <QSerialPortInfo>
#include <cerrno>
#include <unistd.h>

namespace {

// Qt reports a port held by another process and a port we may not open with the same error;
// the file's access bits tell them apart, and only the second one needs the user's action.
PortOpenResult ClassifyPermissionError(const QString& systemLocation) {
    const QByteArray path = systemLocation.toLocal8Bit();
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return PortOpenResult::PermissionDenied;
    return PortOpenResult::Busy;
}

}  // namespace

PortOpenResult QtSerialPort::Open(const std::string& name) {
    if (port_.isOpen()) port_.close();
    port_.setPortName(QString::fromStdString(name));
    if (port_.open(QIODevice::ReadWrite)) return PortOpenResult::Ok;
    switch (port_.error()) {
        case QSerialPort::DeviceNotFoundError:
            return PortOpenResult::NotFound;
        case QSerialPort::PermissionError:
            return ClassifyPermissionError(QSerialPortInfo(port_).systemLocation().isEmpty()
                                               ? port_.portName()
                                               : QSerialPortInfo(port_).systemLocation());
        default:
            return PortOpenResult::OtherError;
    }
}

bool QtSerialPort::Setup(std::uint32_t baud) {
    // A pseudo-terminal may refuse a rate; the link works at whatever the port runs.
    bool ok = port_.setBaudRate(static_cast<qint32>(baud));
    ok = port_.setDataBits(QSerialPort::Data8) && ok;
    ok = port_.setParity(QSerialPort::NoParity) && ok;
    ok = port_.setStopBits(QSerialPort::OneStop) && ok;
    return ok;
}

void QtSerialPort::Close() {
    if (port_.isOpen()) port_.close();
}

std::size_t QtSerialPort::Read(std::uint8_t* buffer, std::size_t capacity) {
    if (!port_.isOpen()) return 0;
    // Qt moves bytes from the device into its buffer only in the event loop or a wait; a zero
    // wait polls the device without blocking.
    if (port_.bytesAvailable() == 0) port_.waitForReadyRead(0);
    const qint64 n = port_.read(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void QtSerialPort::Write(const std::uint8_t* bytes, std::size_t length) {
    if (!port_.isOpen()) return;
    port_.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(length));
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(1000)) break;  // a dead port: the request then times out
    }
}

bool QtSerialPort::WaitForBytes(std::uint32_t milliseconds) {
    if (!port_.isOpen()) return false;
    return port_.bytesAvailable() > 0 || port_.waitForReadyRead(static_cast<int>(milliseconds));
}

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.push_back(info.portName().toStdString());
    return names;
}
