/*
 * Keeps writers of one file apart through an exclusive flock on a lock file beside it. Both ways
 * of taking the lock open that file and ask without blocking: one gives up at once, the other
 * sleeps and asks again until its time is used up. The descriptor that gets the lock passes into
 * the returned FileLock, whose destructor closes it.
 */
#include "core/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "core/files/atomic_file.h"

namespace {

constexpr char LOCK_SUFFIX[] = ".lock";

// flock, restarted when a signal interrupts it.
int TryLock(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The lock file of `file`, open; -1 with `error` set.
int OpenLockFile(const std::filesystem::path& file, std::string& error) {
    // O_CLOEXEC matters here: a program started meanwhile would otherwise inherit the descriptor
    // and keep the lock held after the FileLock is gone.
    const int fd = ::open(LockFilePath(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A folder that takes no lock file takes no new version of the file either.
    if (fd < 0) error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return fd;
}

}  // namespace

std::filesystem::path LockFilePath(const std::filesystem::path& file) {
    // The link is followed first, so a writer using the link and one using the real name meet at
    // the same lock file.
    std::filesystem::path lock = LinkTarget(file);
    lock += LOCK_SUFFIX;
    return lock;
}

std::optional<FileLock> FileLock::TryTake(const std::filesystem::path& file, bool& busy,
                                          std::string& error) {
    busy = false;
    const int fd = OpenLockFile(file, error);
    if (fd < 0) return std::nullopt;
    if (TryLock(fd) == 0) return FileLock(fd);
    // Saved before close, which may overwrite errno.
    const int failure = errno;
    ::close(fd);
    busy = failure == EWOULDBLOCK;
    error = busy ? "another program is writing " + file.string()
                 : "cannot lock " + LockFilePath(file).string() + ": " + std::strerror(failure);
    return std::nullopt;
}

std::optional<FileLock> FileLock::Take(const std::filesystem::path& file, const LockWait& wait,
                                       std::string& error) {
    const std::filesystem::path lockPath = LockFilePath(file);
    const int fd = OpenLockFile(file, error);
    if (fd < 0) return std::nullopt;
    std::chrono::milliseconds waited{0};
    while (TryLock(fd) != 0) {
        if (errno != EWOULDBLOCK) {
            error = "cannot lock " + lockPath.string() + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        // Adds up the pauses asked for, not clock time. With the defaults of 30000 ms and 50 ms
        // that is 600 pauses and 601 tries; a timeout of zero gives one try and no onWait call.
        if (waited >= wait.timeout) {
            error = "another program is still writing " + file.string() + " (waited " +
                    std::to_string(waited.count() / 1000) + " s); try again later";
            ::close(fd);
            return std::nullopt;
        }
        if (waited.count() == 0 && wait.onWait) wait.onWait();
        if (wait.sleep)
            wait.sleep(wait.pause);
        else
            std::this_thread::sleep_for(wait.pause);
        waited += wait.pause;
    }
    return FileLock(fd);
}

FileLock::~FileLock() {
    // Closing the only descriptor of the open file releases its lock.
    if (fd_ >= 0) ::close(fd_);
}
