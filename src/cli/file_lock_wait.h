#pragma once
// The lock a `vtm` command holds over its read-modify-write of a file, so that a second command
// or the window waits for it rather than losing its change.

#include <filesystem>
#include <optional>

#include "core/files/file_lock.h"

// The lock of `file`, waiting for another holder up to LOCK_TIMEOUT and saying once on stderr
// that it waits. Nothing, with the reason printed, when it cannot be had.
std::optional<FileLock> LockForCommand(const char* command, const std::filesystem::path& file);
