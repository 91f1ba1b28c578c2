/*
 * Connects a SimRecorder to a pseudo-terminal. Open must succeed before MakeLink or Serve, as it
 * provides the path and the master descriptor they use. Serve then runs everything on the calling
 * thread: it waits for input, passes it to the recorder with the time, lets the recorder tick, and
 * writes out what it has produced through WritePaced. The descriptors and the link belong to the
 * server and go with it.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sim/sim_recorder.h"

namespace {

constexpr int STOP_CHECK_MS = 50;       // how often Serve looks at its stop flag
constexpr std::size_t PACE_CHUNK = 16;  // bytes written between pauses on a paced line
constexpr std::size_t READ_CHUNK = 4096;

// Reads errno, so it has to be called before anything else can change it.
std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::uint64_t MonotonicMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// link_ is set only when MakeLink succeeded, so a path it refused is not removed here.
PtyServer::~PtyServer() {
    Close();
    if (!link_.empty()) ::unlink(link_.c_str());
}

// Descriptors opened before a failure stay in the members, and Close or the destructor releases
// them.
bool PtyServer::Open(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        error = SystemError("cannot open a pseudo-terminal");
        return false;
    }
    // Both calls are needed before the slave side can be opened.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = SystemError("cannot unlock the pseudo-terminal");
        return false;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = SystemError("cannot name the pseudo-terminal");
        return false;
    }
    path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
        error = SystemError("cannot set up the pseudo-terminal");
        return false;
    }
    ::cfmakeraw(&tio);  // no echo, no line editing, no character translation
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) {
        error = SystemError("cannot set up the pseudo-terminal");
        return false;
    }
    return true;
}

bool PtyServer::MakeLink(const std::string& path, std::string& error) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone is found and replaced too.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a symbolic link";
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(path_.c_str(), path.c_str()) != 0) {
        error = SystemError(("cannot make the link " + path).c_str());
        return false;
    }
    link_ = path;
    return true;
}

void PtyServer::Close() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    // The reset makes a second Close, such as the destructor's, harmless.
    slave_ = master_ = -1;
}

void PtyServer::Serve(SimRecorder& recorder, std::uint32_t baud, const std::atomic<bool>& stop) {
    std::uint8_t buffer[READ_CHUNK];
    while (!stop.load() && !recorder.HungUp() && master_ >= 0) {
        int timeout = STOP_CHECK_MS;
        if (const auto deadline = recorder.NextDeadline()) {
            const std::uint64_t now = MonotonicMs();
            // Waits until the deadline but at most STOP_CHECK_MS: 20 ms ahead gives 20, 300 ms
            // gives 50, a past one 0. Comparing first avoids an unsigned wrap in the subtraction.
            timeout = static_cast<int>(std::min<std::uint64_t>(
                *deadline > now ? *deadline - now : 0, static_cast<std::uint64_t>(timeout)));
        }
        pollfd pfd{master_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeout);
        // An interrupted wait is no error: the pass goes on, and the loop condition then sees the
        // stop flag.
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0 && errno != EINTR && errno != EAGAIN) break;
            if (n > 0) recorder.Receive({buffer, static_cast<std::size_t>(n)}, MonotonicMs());
        }
        // Runs on each pass, with or without input, so that the recorder's deadlines are met on a
        // quiet line.
        recorder.Tick(MonotonicMs());
        const std::vector<std::uint8_t> out = recorder.TakeOutput();
        if (!out.empty()) WritePaced(out.data(), out.size(), baud);
    }
}

void PtyServer::WritePaced(const std::uint8_t* bytes, std::size_t length, std::uint32_t baud) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t written = 0;
    while (written < length) {
        // An unpaced line is offered all that remains; a short write is continued by the next
        // pass.
        const std::size_t chunk =
            baud > 0 ? std::min(PACE_CHUNK, length - written) : length - written;
        const ssize_t n = ::write(master_, bytes + written, chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;  // the line is gone; the program notices by itself
        }
        written += static_cast<std::size_t>(n);
        if (baud > 0) {
            // A start bit, eight data bits and a stop bit per byte.
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(written * 10 * 1000000ull / baud));
        }
    }
}
