/*
 * Runs the simulated recorder behind a real pseudo-terminal and talks to it as a program would,
 * through a link in the file system. One thread serves while the test opens the link, writes a
 * CONNECT frame and reads the reply. The link must vanish with the server, and an ordinary file in
 * its place must be left alone.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "sim/sim_recorder.h"

namespace {

// Reads one whole frame from `fd`, giving up after `boundMs` without data.
std::vector<std::uint8_t> ReadFrame(int fd, int boundMs) {
    MessageQueue queue;
    FrameParser parser(queue);
    std::uint8_t byte;
    pollfd pfd{fd, POLLIN, 0};
    // Reading single bytes lets the parser stop exactly at the end of a frame. The bound applies
    // to each wait, not to the whole frame.
    while (::poll(&pfd, 1, boundMs) > 0 && ::read(fd, &byte, 1) == 1) {
        if (parser.Feed(&byte, 1)) {
            const sMessage& m = queue.Pop();
            return {m.Bytes(), m.Bytes() + m.FrameLength()};
        }
    }
    return {};
}

TEST(PtyServer, AnswersOverTheTerminalAndRemovesItsLink) {
    const std::string link = "/tmp/vtm-sim-test-" + std::to_string(getpid());
    std::atomic<bool> stop{false};
    SimRecorder recorder(77, {}, {});
    {
        PtyServer server;
        std::string error;
        ASSERT_TRUE(server.Open(error)) << error;
        ASSERT_TRUE(server.MakeLink(link, error)) << error;
        std::thread serving([&] { server.Serve(recorder, 0, stop); });

        const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        sMessage connect{};
        BuildFrame(connect, 0, CONNECT, nullptr, 0, CONNECT_P1, CONNECT_P2, CONNECT_P3);
        ASSERT_EQ(::write(fd, connect.Bytes(), connect.FrameLength()),
                  static_cast<ssize_t>(connect.FrameLength()));
        const std::vector<std::uint8_t> reply = ReadFrame(fd, 5000);
        ::close(fd);
        // Must come before join, since the serving thread runs until it sees the flag.
        stop = true;
        serving.join();

        ASSERT_EQ(reply.size(), FRAME_OVERHEAD);
        EXPECT_EQ(reply[4], CONNECTED);
        EXPECT_EQ(reply[12], 77);  // p2: the serial number
    }
    // lstat looks at the link itself; stat would also fail on a link left behind that points to a
    // closed terminal.
    struct stat st {};
    EXPECT_NE(::lstat(link.c_str(), &st), 0);
}

TEST(PtyServer, RefusesToReplaceAFileThatIsNotALink) {
    char path[] = "/tmp/vtm-sim-file-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    PtyServer server;
    std::string error;
    ASSERT_TRUE(server.Open(error)) << error;
    EXPECT_FALSE(server.MakeLink(path, error));
    struct stat st {};
    EXPECT_EQ(::lstat(path, &st), 0);
    // The file is still there and still a regular file, so it was not swapped for a link.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ::unlink(path);
}

}  // namespace
