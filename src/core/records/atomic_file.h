#pragma once
// Whole-file reads and crash-safe replacement of the files we own.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// The bytes of a regular file, or nothing when it cannot be opened or read or is no regular
// file (errno set; ReadErrorText words it).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `bytes`: a temporary file "<name>.tmp.<pid>.<n>" in the same folder is
// written, flushed to the device and renamed over the target, so a crash or a full disk leaves
// either the old or the new file, never a torn one. When `path` is a symbolic link the file it
// leads to is replaced and the link stays. A read-only file is refused (EACCES), although the
// rename could replace it. False on any failure, with the old file untouched and errno set.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Whether `path` is a file without any write permission: the user made it read-only, and a
// replacement by rename (or by root, whom the kernel lets write anything) must not undo that.
bool IsReadOnlyFile(const std::filesystem::path& path);

// The file a chain of symbolic links leads to; `path` itself when it is no link. A link to a
// missing file leads to that file's name.
std::filesystem::path LinkTarget(const std::filesystem::path& path);

// Creates "<path>.tmp.<pid>.<n>", new, for writing (O_CLOEXEC, mode 0666 less the umask): its
// descriptor, and its path in `temp`; -1 with errno set when it cannot be created.
int CreateTemporaryFile(const std::filesystem::path& path, std::filesystem::path& temp);

// Removes from `folder` the temporary files of CreateTemporaryFile that were left behind when
// their process ended before the rename, for the file names that `ours` accepts; those of
// running processes stay. Other files are never touched.
void RemoveWriteLeftovers(const std::filesystem::path& folder,
                          const std::function<bool(std::string_view name)>& ours);
// ... for the files `names`.
void RemoveWriteLeftovers(const std::filesystem::path& folder,
                          std::initializer_list<std::string_view> names);

// Flushes a folder's entries (a created or renamed file) to the device.
bool SyncFolder(const std::filesystem::path& folder);
