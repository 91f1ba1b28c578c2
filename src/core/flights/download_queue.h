#pragma once
// Flights fetched one after another, and the rule that tells which flights are new.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/flights/file_entry.h"

// A file of the entry's name and size is already in the folder. A name that is no plain file
// name is never looked up.
bool IsFlightDownloaded(const std::filesystem::path& folder, const sFileEntry& entry);

// The files of a queue are requested in turn: the next one only once the previous one has
// ended (its CMD_END and seal check), because the recorder serves one answer at a time.
class DownloadQueue {
public:
    // Replaces whatever was queued; indexes are the recorder's file indexes, in order.
    void Start(std::vector<std::uint32_t> indexes);
    // The index to request now; none once every file has been taken (the queue is then idle).
    std::optional<std::uint32_t> TakeNext();
    void Stop();

    // Files in the queue, taken or not.
    std::size_t Count() const { return indexes_.size(); }
    // Between the first TakeNext and the end of the last file.
    bool IsActive() const { return taken_ > 0 && taken_ <= indexes_.size(); }
    // "file k of n" for the file now coming in, while more than one file is queued; else empty.
    std::string ProgressLabel() const;

private:
    std::vector<std::uint32_t> indexes_;
    std::size_t taken_ = 0;
};
