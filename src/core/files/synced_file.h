#pragma once
// A file of ours that the program holds in memory while it runs (the store, the settings, the
// declarations): what the file and the memory copy were when the program last read or wrote it,
// so that a save can tell another program's change on disk from an unsaved change here.

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

using ContentHash = std::array<std::uint8_t, 32>;  // SHA-256

ContentHash HashOf(std::string_view bytes);

// A file as it was seen: whether it existed, its size, modification time and a hash of its
// bytes. Two sightings of the same bytes count as the same file, whatever the time.
struct FileIdentity {
    bool exists = false;
    std::uintmax_t size = 0;
    std::time_t modified = 0;
    ContentHash hash{};

    bool SameContent(const FileIdentity& other) const {
        return exists == other.exists && size == other.size && hash == other.hash;
    }
};

// The file at `path` as it is now (a missing file is one that does not exist); nothing, with
// errno set, when it exists but cannot be read.
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path);

class SyncedFile {
public:
    explicit SyncedFile(std::filesystem::path path = {}) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }

    // Call right after reading or writing the file, under its lock: records the file as it is
    // now and `ourText`, the text the memory copy would be saved as. False, with errno set,
    // when the file cannot be read back; it then counts as changed at the next check.
    bool MarkSynced(std::string_view ourText);

    // The file as it is now when another program changed (or removed) it since the last sync;
    // nothing when it is as this program left it. A file that cannot be read counts as changed.
    std::optional<FileIdentity> ChangeOnDisk() const;

    // After the program's own tidying of the memory copy (defaults filled in, no change of the
    // user's): `ourText` is the text that counts as holding no changes.
    void SetBaseline(std::string_view ourText) { ours_ = HashOf(ourText); }

    // Whether `ourText`, the text the memory copy would be saved as now, differs from the one
    // at the last sync: the memory copy holds changes that are not in the file.
    bool HoldsChanges(std::string_view ourText) const { return HashOf(ourText) != ours_; }

private:
    std::filesystem::path path_;
    std::optional<FileIdentity> onDisk_;
    ContentHash ours_{};
};
