#include "core/flights/flight_files.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <utility>

namespace {

constexpr mode_t IGC_FILE_MODE = 0644;

// The temporary file being written, for RemoveDownloadTemporary: a fixed buffer, changed only
// while the flag is clear, so that a signal handler finds a whole path or none.
char signalTempPath[PATH_MAX];
volatile std::sig_atomic_t signalTempSet = 0;

void MarkTemporary(const std::filesystem::path& path) {
    signalTempSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const std::string& text = path.native();
    if (text.size() >= sizeof signalTempPath) return;
    std::memcpy(signalTempPath, text.c_str(), text.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    signalTempSet = 1;
}

void UnmarkTemporary() {
    signalTempSet = 0;
}

// The temporary files of downloads are hidden: "." + the flight's name.
bool IsDownloadTemporaryName(std::string_view name) {
    return name.size() > 1 && name.front() == '.';
}

}  // namespace

void RemoveDownloadTemporary() {
    if (signalTempSet) ::unlink(signalTempPath);
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == std::string_view::npos;
}

FlightFiles::FlightFiles(std::filesystem::path folder, IgcValidator validator)
    : folder_(std::move(folder)), validator_(std::move(validator)) {}

FlightFiles::~FlightFiles() {
    Discard();
}

void FlightFiles::RemoveLeftovers() {
    if (!folder_.empty()) RemoveWriteLeftovers(folder_, IsDownloadTemporaryName);
}

bool FlightFiles::Open(const std::string& name) {
    writeError_ = 0;
    // Its name carries our process id, so that a later download can tell it from the leftover
    // of a killed one.
    if (!output_.Create(folder_ / ("." + name)) || !output_.SetMode(IGC_FILE_MODE)) {
        output_.Discard();
        return false;
    }
    MarkTemporary(output_.Path());
    return true;
}

void FlightFiles::Write(std::string_view bytes) {
    if (!output_.Write(bytes) && writeError_ == 0) writeError_ = errno;
}

bool FlightFiles::Close() {
    if (!output_.Close() && writeError_ == 0) writeError_ = errno;
    if (writeError_ != 0) RemoveTemporary();
    return writeError_ == 0;
}

void FlightFiles::Discard() {
    if (output_.IsOpen()) RemoveTemporary();
}

FlightFiles::Kept FlightFiles::KeepChecked(const std::string& path) {
    Kept result;
    result.seal = validator_(output_.Path());
    if (!result.seal.Valid() && EarlierCopyPasses(path)) {
        RemoveTemporary();
        result.kept = true;
        result.earlierCopyKept = true;
        return result;
    }
    result.kept = KeepUnchecked(path);
    return result;
}

bool FlightFiles::KeepUnchecked(const std::string& path) {
    const bool moved = output_.MoveTo(path);
    if (!moved) writeError_ = errno;
    UnmarkTemporary();
    return moved;
}

bool FlightFiles::EarlierCopyPasses(const std::string& path) const {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && validator_(path).Valid();
}

void FlightFiles::RemoveTemporary() {
    UnmarkTemporary();
    output_.Discard();
}
