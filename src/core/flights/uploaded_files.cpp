/*
 * Matches a flight file to its upload entry by content hash, with the cheap checks first. Find
 * refreshes the record through Entries, compares the file's size with the recorded ones, and only
 * then looks for a kept hash or reads the file. The caches are changed without a lock, so calls on
 * one object must not overlap.
 */
#include "core/flights/uploaded_files.h"

#include "core/files/atomic_file.h"

std::optional<UploadedFiles::Stamp> UploadedFiles::StampOf(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return Stamp{size, modified};
}

const std::vector<UploadEntry>& UploadedFiles::Entries() {
    const std::optional<Stamp> stamp = StampOf(record_);
    // Two absent stamps also compare equal: a record that stays missing costs no read, while one
    // that disappears has its entries cleared below.
    if (stamp == recordStamp_) return entries_;
    recordStamp_ = stamp;
    std::string problem;
    // A record that cannot be read marks nothing; it is tried again when it changes.
    entries_ = ReadUploadRecord(record_, problem).value_or(std::vector<UploadEntry>{});
    sentSizes_.clear();
    for (const UploadEntry& entry : entries_) sentSizes_.insert(entry.size);
    return entries_;
}

std::optional<UploadEntry> UploadedFiles::Find(const std::filesystem::path& path) {
    const std::vector<UploadEntry>& entries = Entries();
    if (entries.empty()) return std::nullopt;
    const std::optional<Stamp> stamp = StampOf(path);
    // Bytes of another size were never sent: no need to read them.
    if (!stamp || !sentSizes_.contains(stamp->size)) return std::nullopt;
    auto known = hashes_.find(path);
    // Kept hashes outlive a new reading of the record, since they depend on the flight file alone.
    if (known == hashes_.end() || known->second.stamp != *stamp) {
        const std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes) return std::nullopt;
        known = hashes_.insert_or_assign(path, Hashed{*stamp, HashOf(*bytes)}).first;
    }
    return FindUpload(entries, known->second.hash);
}
