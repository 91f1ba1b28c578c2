/*
 * Takes a file lock for a command through FileLock::Take and puts what the user has to know, the
 * waiting and the failure, on stderr under the command's name.
 */
#include "file_lock_wait.h"

#include <cstdio>
#include <string>

std::optional<FileLock> LockForCommand(const char* command, const std::filesystem::path& file) {
    LockWait wait;
    wait.onWait = [command, &file] {
        std::fprintf(stderr, "vtm %s: waiting for another program to finish with %s\n", command,
                     file.c_str());
    };
    std::string error;
    std::optional<FileLock> lock = FileLock::Take(file, wait, error);
    if (!lock) std::fprintf(stderr, "vtm %s: %s\n", command, error.c_str());
    return lock;
}
