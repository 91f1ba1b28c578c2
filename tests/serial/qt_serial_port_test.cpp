/*
 * Checks how the serial port wrapper reports failed opens and lost lines, using pseudo-terminals
 * in place of hardware. The classification of errors is tested as a plain function over a table.
 * The other tests hold the master end themselves and let the wrapper open the other end by name,
 * so they can send bytes or hang up at will. Lost lines are noticed through Qt's events, so the
 * loop has to be run before the counters are read.
 */
#include "serial/qt_serial_port.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>

namespace {

TEST(QtSerialPortTest, OpenFailuresAreToldApart) {
    struct Case {
        const char* name;
        QSerialPort::SerialPortError error;
        // The errno of a separate access check, 0 if it passed. It splits Qt's one PermissionError
        // into three results: EACCES is denied, ENOENT is not found, and 0 means another program
        // holds the port.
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

TEST(QtSerialPortTest, APortAlreadyOpenIsBusyByAnyPathAndAMissingOneIsNotFound) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    // Only the name is needed from the slave side, so that descriptor is closed. The master stays
    // open to the end because the device lives only as long as it does.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);

    // A writable array, since mkdtemp replaces the X characters in place.
    char linkFolder[] = "/tmp/vtm_port_link_XXXXXX";
    ASSERT_NE(::mkdtemp(linkFolder), nullptr);
    const std::string link = std::string(linkFolder) + "/sim.pty";
    ASSERT_EQ(::symlink(name, link.c_str()), 0);

    // Whichever path opens the device first, the other is refused: the device is locked.
    for (const auto& [firstPath, secondPath] : {std::pair<std::string, std::string>{name, link},
                                                std::pair<std::string, std::string>{link, name}}) {
        SCOPED_TRACE(firstPath);
        QtSerialPort first;
        ASSERT_EQ(first.Open(firstPath), PortOpenResult::Ok);
        QtSerialPort second;
        EXPECT_EQ(second.Open(firstPath), PortOpenResult::Busy);
        EXPECT_EQ(second.Open(secondPath), PortOpenResult::Busy);
        // `second` has now failed three times and still has to open normally below, so a failed
        // open must leave the object usable.
        EXPECT_EQ(second.Open("/nonexistent/ttyVTM0"), PortOpenResult::NotFound);
        first.Close();
        EXPECT_EQ(second.Open(secondPath), PortOpenResult::Ok);  // free again once closed
    }
    ::unlink(link.c_str());
    ::rmdir(linkFolder);
    ::close(master);
}

// Runs the event loop until `done`, for at most a few seconds of events.
bool ProcessEventsUntil(const std::function<bool()>& done) {
    // The number of rounds is bounded so that an event that never comes fails the test instead of
    // hanging it.
    for (int round = 0; round < 100 && !done(); ++round)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asked once more because the last round may be the one that fulfilled it.
    return done();
}

// Qt also reports a read that found no bytes as a read or resource error; the line is not lost
// for that and its data still arrives. The other end closing is reported once.
TEST(QtSerialPortTest, OnlyAHangUpIsALostPort) {
    // Qt keeps a reference to argc, so it must live as long as the application object.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    QtSerialPort port;
    ASSERT_EQ(port.Open(name), PortOpenResult::Ok);
    int lost = 0;
    int notified = 0;
    port.SetLostHandler([&lost] { ++lost; });
    QObject::connect(&port.Port(), &QSerialPort::readyRead, [&notified] { ++notified; });

    // Raised by hand while the master is still open, so neither error comes with a real hang-up.
    for (const auto error : {QSerialPort::ResourceError, QSerialPort::ReadError})
        emit port.Port().errorOccurred(error);
    EXPECT_FALSE(port.IsLost());
    ASSERT_EQ(::write(master, "x", 1), 1);
    EXPECT_TRUE(ProcessEventsUntil([&notified] { return notified > 0; }));
    EXPECT_EQ(lost, 0);

    ::close(master);
    // Closing the master hangs up the line, which is the real loss.
    EXPECT_TRUE(ProcessEventsUntil([&lost] { return lost > 0; }));
    EXPECT_TRUE(port.IsLost());
    // One more pass gives a second report the chance to arrive; the count must still be 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1);
}

}  // namespace
