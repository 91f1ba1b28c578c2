/*
 * Decides by name and size whether a flight is already on disk, and hands out queued file indexes
 * one at a time. A single counter of indexes taken drives the order, the active state and the
 * progress text.
 */
#include "core/flights/download_queue.h"

#include <system_error>

#include "core/common/field_text.h"
#include "core/flights/flight_transfer.h"

bool IsFlightDownloaded(const std::filesystem::path& folder, const sFileEntry& entry) {
    const std::string name = FieldText(entry.fileName, FILE_NAME_FIELD);
    if (folder.empty() || !IsPlainFileName(name)) return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(folder / name, error);
    return !error && size == entry.fileSize;
}

void DownloadQueue::Start(std::vector<std::uint32_t> indexes) {
    indexes_ = std::move(indexes);
    taken_ = 0;
}

std::optional<std::uint32_t> DownloadQueue::TakeNext() {
    if (taken_ >= indexes_.size()) {
        Stop();
        return std::nullopt;
    }
    // The counter moves past the index returned, so it is also that file's number counted from 1:
    // after the second call on three files the label reads "file 2 of 3".
    return indexes_[taken_++];
}

void DownloadQueue::Stop() {
    indexes_.clear();
    taken_ = 0;
}

std::string DownloadQueue::ProgressLabel() const {
    if (indexes_.size() < 2 || !IsActive()) return {};
    return "file " + std::to_string(taken_) + " of " + std::to_string(indexes_.size());
}
