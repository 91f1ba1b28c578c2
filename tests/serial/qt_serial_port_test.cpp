#include "serial/qt_serial_port.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>

namespace {

TEST(QtSerialPortTest, OpenFailuresAreToldApart) {
    struct Case {
        const char* name;
        QSerialPort::SerialPortError error;
        int accessError;
        PortOpenResult expected;
    };
    const Case cases[] = {
        {"no such device", QSerialPort::DeviceNotFoundError, 0, PortOpenResult::NotFound},
        {"not in the device's group", QSerialPort::PermissionError, EACCES,
         PortOpenResult::PermissionDenied},
        {"held by another program", QSerialPort::PermissionError, 0, PortOpenResult::Busy},
        {"gone before the access check", QSerialPort::PermissionError, ENOENT,
         PortOpenResult::NotFound},
        {"no terminal", QSerialPort::UnsupportedOperationError, 0, PortOpenResult::OtherError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyOpenError(c.error, c.accessError), c.expected);
    }
}

TEST(QtSerialPortTest, APortAlreadyOpenIsBusyAndAMissingOneIsNotFound) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);

    QtSerialPort first;
    ASSERT_EQ(first.Open(name), PortOpenResult::Ok);
    QtSerialPort second;
    EXPECT_EQ(second.Open(name), PortOpenResult::Busy);
    EXPECT_EQ(second.Open("/nonexistent/ttyVTM0"), PortOpenResult::NotFound);

    first.Close();
    ::close(master);
}

}  // namespace
