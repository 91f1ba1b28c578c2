#pragma once
// Whole-file reads and crash-safe replacement of the files we own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `bytes`: a temporary file in the same folder is written, flushed to the
// device and renamed over the target, so a crash or a full disk leaves either the old or the new
// file, never a torn one. False on any failure, with the old file untouched and errno set.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Flushes a folder's entries (a created or renamed file) to the device.
bool SyncFolder(const std::filesystem::path& folder);
