#pragma once
// Which flight files the record of uploads holds, found by content. A list of flights is marked
// often (each entry as it arrives, each file that ends): a file is hashed only when the record
// holds a file of its size, again only when its size or modification time changed, and the
// record read again only when it did, so marking costs a few stat calls rather than reading
// every file each time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/records/upload_record.h"

class UploadedFiles {
public:
    explicit UploadedFiles(std::filesystem::path record) : record_(std::move(record)) {}

    // The record's entry for the file at `path`; nothing when the record does not hold its bytes
    // or either file cannot be read.
    std::optional<UploadEntry> Find(const std::filesystem::path& path);

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const Stamp&) const = default;
    };
    struct Hashed {
        Stamp stamp;
        ContentHash hash{};
    };
    static std::optional<Stamp> StampOf(const std::filesystem::path& path);
    // The record's entries, read again when its stamp changed.
    const std::vector<UploadEntry>& Entries();

    std::filesystem::path record_;
    std::optional<Stamp> recordStamp_;
    std::vector<UploadEntry> entries_;
    std::unordered_set<std::uint64_t> sentSizes_;  // of the record's files
    std::map<std::filesystem::path, Hashed> hashes_;
};
