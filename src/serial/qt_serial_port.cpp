#include "serial/qt_serial_port.h"

#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <cerrno>

namespace {

// The device Qt opens for a port name: a path as given, a bare name under /dev/.
std::string DevicePath(const std::string& name) {
    if (name.starts_with('/') || name.starts_with("./") || name.starts_with("../")) return name;
    return "/dev/" + name;
}

}  // namespace

PortOpenResult ClassifyOpenError(QSerialPort::SerialPortError error, int accessError) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return PortOpenResult::NotFound;
        case QSerialPort::PermissionError:
            if (accessError == EACCES || accessError == EPERM)
                return PortOpenResult::PermissionDenied;
            // The device went between the open and the look at its access bits.
            if (accessError == ENOENT || accessError == ENODEV) return PortOpenResult::NotFound;
            return PortOpenResult::Busy;
        default:
            return PortOpenResult::OtherError;
    }
}

QtSerialPort::QtSerialPort() {
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                             OnReadError();
                     });
}

QtSerialPort::~QtSerialPort() = default;

PortOpenResult QtSerialPort::Open(const std::string& name) {
    Close();
    port_.clearError();
    port_.setPortName(QString::fromStdString(name));
    if (port_.open(QIODevice::ReadWrite)) {
        // Qt locks the port by its name, so another path to the same device (a link, the
        // /dev/pts name of a terminal) would open it again and the two would steal each other's
        // bytes. The device itself is locked: exclusive mode refuses further opens (except to
        // root), and a lock on the open file holds whatever path a second program takes.
        ::ioctl(port_.handle(), TIOCEXCL);
        if (::flock(port_.handle(), LOCK_EX | LOCK_NB) != 0) {
            port_.close();
            return PortOpenResult::Busy;
        }
        lostReported_ = false;
        // The exception notifier polls for priority data, and for the error and hang-up states
        // that every notifier wakes on; a terminal has no priority data.
        hangUp_ = std::make_unique<QSocketNotifier>(port_.handle(), QSocketNotifier::Exception);
        QObject::connect(hangUp_.get(), &QSocketNotifier::activated, &port_, [this] {
            if (IsLost()) ReportLost();
        });
        return PortOpenResult::Ok;
    }
    const QSerialPort::SerialPortError error = port_.error();
    int accessError = 0;
    if (error == QSerialPort::PermissionError &&
        ::access(DevicePath(name).c_str(), R_OK | W_OK) != 0)
        accessError = errno;
    return ClassifyOpenError(error, accessError);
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
    hangUp_.reset();
    if (port_.isOpen()) port_.close();
}

void QtSerialPort::OnReadError() {
    if (IsLost()) {
        ReportLost();
        return;
    }
    // Qt's read notifier found no bytes (a wait had taken them) and took that for an error named
    // after whatever errno another call had left, stopping its notifications on some. The line
    // is fine: forget the error and let a read of Qt's empty buffer start them again, or the
    // next frame would never be noticed.
    port_.clearError();
    if (port_.bytesAvailable() == 0) {
        char none;
        port_.read(&none, 1);
    }
}

bool QtSerialPort::IsLost() {
    if (!port_.isOpen()) return false;
    // Only the line's state tells: Qt's read errors also come from reads that found no bytes.
    pollfd watched{port_.handle(), POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void QtSerialPort::ReportLost() {
    // The notifier keeps firing while the state lasts; one report per open is enough.
    if (hangUp_) hangUp_->setEnabled(false);
    if (lostReported_ || !port_.isOpen()) return;
    lostReported_ = true;
    if (lostHandler_) lostHandler_();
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
