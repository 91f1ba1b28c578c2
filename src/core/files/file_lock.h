#pragma once
// The advisory lock that every read-modify-write of a file we own holds, so that two programs
// (two `vtm` runs, or `vtm` and the window) never lose each other's change.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

inline constexpr std::chrono::milliseconds LOCK_TIMEOUT{30000};
inline constexpr std::chrono::milliseconds LOCK_RETRY_PAUSE{50};

// How long a writer waits for another one to finish with the file.
struct LockWait {
    std::chrono::milliseconds timeout = LOCK_TIMEOUT;
    std::chrono::milliseconds pause = LOCK_RETRY_PAUSE;
    // Called once, before the first pause, so that the user knows why nothing happens.
    std::function<void()> onWait;
    // Waits between tries; tests replace it to wait without time passing.
    std::function<void(std::chrono::milliseconds)> sleep;
};

// An exclusive flock on "<file>.lock" beside the file (beside the file a symbolic link leads
// to). The lock file stays: removing it while another process waits on it would let a third
// one lock a new file of the same name. Released when destroyed.
class FileLock {
public:
    // The lock of `file`, waiting as `wait` says while another process holds it. Nothing when
    // the wait timed out or the lock file cannot be created; `error` then says why.
    static std::optional<FileLock> Take(const std::filesystem::path& file, const LockWait& wait,
                                        std::string& error);
    // The lock of `file` if no other holder has it now, without waiting. Nothing when it is held
    // (`busy` set) or the lock file cannot be created (`error` says why).
    static std::optional<FileLock> TryTake(const std::filesystem::path& file, bool& busy,
                                           std::string& error);

    FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_;
};

// The lock file of `file`.
std::filesystem::path LockFilePath(const std::filesystem::path& file);
