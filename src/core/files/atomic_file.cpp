#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <system_error>

#include "core/files/regular_file.h"

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

constexpr std::string_view TEMP_INFIX = ".tmp.";
// As the kernel gives up on a chain of links.
constexpr int MAX_LINK_DEPTH = 40;

template <typename Number>
bool IsWholeNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

struct TemporaryName {
    std::string_view name;  // of the file it was to replace
    pid_t pid;
};

// The parts of a temporary name "<name>.tmp.<pid>.<n>", or nothing when `fileName` is not one.
std::optional<TemporaryName> ParseTemporaryName(std::string_view fileName) {
    const std::size_t counterDot = fileName.rfind('.');
    if (counterDot == std::string_view::npos || counterDot == 0) return std::nullopt;
    const std::size_t pidDot = fileName.rfind('.', counterDot - 1);
    if (pidDot == std::string_view::npos) return std::nullopt;
    unsigned counter = 0;
    pid_t pid = 0;
    if (!IsWholeNumber(fileName.substr(counterDot + 1), counter) ||
        !IsWholeNumber(fileName.substr(pidDot + 1, counterDot - pidDot - 1), pid) || pid <= 0)
        return std::nullopt;
    const std::string_view head = fileName.substr(0, pidDot + 1);
    if (!head.ends_with(TEMP_INFIX)) return std::nullopt;
    return TemporaryName{head.substr(0, head.size() - TEMP_INFIX.size()), pid};
}

bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    // One allocation of the right size for large files (stores and CUP files of many MB).
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            if (n == 0) return bytes;
            errno = error;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::filesystem::path LinkTarget(const std::filesystem::path& path) {
    std::filesystem::path target = path;
    for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) break;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool WriteFileAtomically(const std::filesystem::path& linkOrFile, std::string_view bytes) {
    // A user who keeps the file elsewhere behind a link keeps the link.
    const std::filesystem::path path = LinkTarget(linkOrFile);
    if (IsReadOnlyFile(path)) {
        errno = EACCES;
        return false;
    }
    ReplacementFile file;
    if (!file.Create(path)) return false;
    // A replaced file keeps its permissions where the file system has them (a FAT drive
    // refuses the change, which is no reason to fail the write).
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) (void)file.SetMode(existing.st_mode & 07777);
    if (!file.Write(bytes) || !file.Close()) {
        file.Discard();
        return false;
    }
    return file.MoveTo(path);
}

bool ReplacementFile::Create(const std::filesystem::path& base) {
    Discard();
    // Unique within the process by the counter and across processes by the pid; O_EXCL guards
    // against a leftover of a crashed run.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temp = base;
        temp +=
            std::string(TEMP_INFIX) + std::to_string(::getpid()) + "." + std::to_string(counter++);
        fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            path_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool ReplacementFile::SetMode(mode_t mode) {
    return ::fchmod(fd_, mode) == 0;
}

bool ReplacementFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReplacementFile::Close() {
    bool ok = ::fsync(fd_) == 0;
    int error = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    fd_ = -1;
    errno = error;
    return ok;
}

bool ReplacementFile::MoveTo(const std::filesystem::path& target) {
    // A file the user made read-only stays, although the rename could replace it.
    if (IsReadOnlyFile(target)) {
        Discard();
        errno = EACCES;
        return false;
    }
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        Discard();
        return false;
    }
    path_.clear();
    // The new file is in place; a failed folder flush only weakens durability, not the content.
    SyncFolder(FolderOf(target));
    return true;
}

void ReplacementFile::Discard() {
    const int error = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    errno = error;
}

void RemoveWriteLeftovers(const std::filesystem::path& folder,
                          const std::function<bool(std::string_view name)>& ours) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string fileName = entry->path().filename().string();
        const std::optional<TemporaryName> temporary = ParseTemporaryName(fileName);
        if (!temporary || !ours(temporary->name) || ProcessRuns(temporary->pid)) continue;
        std::error_code removeError;
        if (entry->is_regular_file(removeError))
            std::filesystem::remove(entry->path(), removeError);
    }
}

void RemoveWriteLeftovers(const std::filesystem::path& folder,
                          std::initializer_list<std::string_view> names) {
    RemoveWriteLeftovers(folder, [names](std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    });
}
