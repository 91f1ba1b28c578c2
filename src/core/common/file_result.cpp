/*
 * Builds failure results from errno values; strerror may change errno itself, so it is saved and
 * restored around it.
 */
#include "core/common/file_result.h"

#include <cerrno>
#include <cstring>

FileResult FileFailure(int error) {
    if (error == 0) error = EIO;
    return {error, std::strerror(error)};
}

FileResult FileResultOf(bool done) {
    if (done) return {};
    const int error = errno;
    FileResult result = FileFailure(error);
    errno = error;
    return result;
}
