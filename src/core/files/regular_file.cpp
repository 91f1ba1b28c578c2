#include "core/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

int OpenRegularFile(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer and a serial device for its carrier.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = NOT_REGULAR_FILE;
    } else {
        // Reads of a regular file wait only for the disk; without the flag they are plain reads.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

std::FILE* OpenRegularFileStream(const std::filesystem::path& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

std::string ReadErrorText(int error) {
    if (error == NOT_REGULAR_FILE) return "not a regular file";
    return std::strerror(error);
}
