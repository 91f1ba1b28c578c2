#pragma once
// Whole-file reads and crash-safe replacement of the files we own.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

// The bytes of a regular file, or nothing when it cannot be opened or read or is no regular
// file (errno set; ReadErrorText words it).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `bytes` through a ReplacementFile "<name>.tmp.<pid>.<n>". When `path` is a
// symbolic link the file it leads to is replaced and the link stays. A read-only file is refused
// (EACCES), although the rename could replace it. False on any failure, with the old file untouched
// and errno set.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Whether `path` is a file without any write permission: the user made it read-only, and a
// replacement by rename (or by root, whom the kernel lets write anything) must not undo that.
bool IsReadOnlyFile(const std::filesystem::path& path);

// The file a chain of symbolic links leads to; `path` itself when it is no link. A link to a
// missing file leads to that file's name.
std::filesystem::path LinkTarget(const std::filesystem::path& path);

// A new file written beside the file it is to become, so that the rename that puts it in place
// stays within one folder: created, written, flushed and closed, then moved into place or
// discarded. A crash or a full disk leaves either the old file or the new one, never a torn one.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { Discard(); }

    // Creates "<base>.tmp.<pid>.<n>", new, for writing (mode 0666 less the umask). False with
    // errno set when it cannot be created.
    bool Create(const std::filesystem::path& base);
    // False with errno set.
    bool SetMode(mode_t mode);
    bool Write(std::string_view bytes);
    // Flushes the bytes to the device and closes the file; false with errno set.
    bool Close();
    // Renames the closed file to `target` and flushes the folder's entries. A read-only target
    // is refused (EACCES). On failure the new file is removed, `target` is untouched and errno
    // is set.
    bool MoveTo(const std::filesystem::path& target);
    // Closes and removes the new file; errno stays as it was.
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// Removes from `folder` the new files of ReplacementFile that were left behind when
// their process ended before the rename, for the file names that `ours` accepts; those of
// running processes stay. Other files are never touched.
void RemoveWriteLeftovers(const std::filesystem::path& folder,
                          const std::function<bool(std::string_view name)>& ours);
// ... for the files `names`.
void RemoveWriteLeftovers(const std::filesystem::path& folder,
                          std::initializer_list<std::string_view> names);

// Flushes a folder's entries (a created or renamed file) to the device.
bool SyncFolder(const std::filesystem::path& folder);
