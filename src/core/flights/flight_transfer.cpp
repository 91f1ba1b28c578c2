#include "flights/flight_transfer.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/format_text.h"
#include "link/messages.h"
#include "records/atomic_file.h"

namespace {

constexpr std::uint32_t PROGRESS_UNIT = 1024;  // bytes per progress step of a file
constexpr mode_t IGC_FILE_MODE = 0644;
constexpr const char* TEXT_START_LOST = "transfer incomplete: the start of the file did not arrive";
constexpr const char* TEXT_CANCELLED = "Download cancelled: %s was not kept";
constexpr const char* TEXT_CANCELLED_LINE =
    "Download of %s cancelled: the rest of it is only acknowledged";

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

FlightTransfer::FlightTransfer(ConnectionController& controller, std::filesystem::path igcFolder,
                               IgcValidator validator)
    : controller_(controller),
      igcFolder_(std::move(igcFolder)),
      validator_(std::move(validator)) {}

FlightTransfer::~FlightTransfer() {
    DiscardFile();
}

bool FlightTransfer::RequestFile(std::uint32_t index) {
    if (!igcFolder_.empty()) RemoveWriteLeftovers(igcFolder_, IsDownloadTemporaryName);
    requestedIndex_ = index;
    fileStarted_ = false;
    cancelled_ = false;
    fileRetries_ = 0;
    fileShortfall_.clear();
    destinationName_.clear();
    destinationPath_.clear();
    CUartConnection& link = controller_.Link();
    return link.Request(GET_FILE, link.RecorderSerial(), index, 0, ACK, ANY_P1) != nullptr;
}

void FlightTransfer::HandleFileList(const sMessage& message) {
    switch (message.p1) {
        case CMD_START:
            return FileListStart(message);
        case CMD_NORMAL:
            return FileListEntries(message);
        case CMD_END:
            return FileListEnd();
        default:
            return;  // not a step of the answer: no line, no ACK
    }
}

void FlightTransfer::HandleGetFile(const sMessage& message) {
    switch (message.p1) {
        case CMD_START:
            return FileStart(message);
        case CMD_NORMAL:
            return FileData(message);
        case CMD_END:
            return FileEnd();
        default:
            return;
    }
}

void FlightTransfer::FileListStart(const sMessage& message) {
    ProgressListener& out = controller_.Progress();
    out.Trace(
        FormatText("Recv message FILE_LIST CMD_START listSize=%d\n", static_cast<int>(message.p2)));
    listTotal_ = message.p2;
    controller_.SendAck();
    controller_.Events().FlightListStarted();
    listLoading_ = true;
    out.Begin(listTotal_);
    out.Status(StatusTopic::LastOperation,
                   FormatText("IGC files count : %d", static_cast<int>(message.p2)));
}

void FlightTransfer::FileListEntries(const sMessage& message) {
    controller_.Progress().Trace(FormatText(
        "Recv message FILE_LIST CMD_NORMAL listSize=%d\n", static_cast<int>(message.p2)));
    controller_.SendAck();
    // Never more entries than the payload holds whole.
    const std::size_t count = std::min<std::size_t>(message.p2, message.size / FILE_ENTRY_SIZE);
    for (std::size_t i = 0; i < count; ++i) {
        const auto bytes = std::span<const std::uint8_t, FILE_ENTRY_SIZE>(
            message.payload + i * FILE_ENTRY_SIZE, FILE_ENTRY_SIZE);
        const sFileEntry entry = ReadFileEntry(bytes);
        controller_.Events().FlightListEntry(entry);
        ++entriesReceived_;
        controller_.Progress().Advance(
            entriesReceived_, FormatText("%3d / %3d", static_cast<int>(entriesReceived_),
                                         static_cast<int>(listTotal_)));
    }
}

void FlightTransfer::FileListEnd() {
    ProgressListener& out = controller_.Progress();
    out.Trace("Recv message FILE_LIST CMD_END");
    controller_.SendAck();
    out.Trace("End of file list !!!");
    // The count announced at the start tells whether a frame of entries was lost on the line.
    const bool whole = listLoading_ && entriesReceived_ == listTotal_;
    const std::string shortfall =
        listLoading_ ? FormatText("list incomplete: %u of %u entries", entriesReceived_, listTotal_)
                     : "list incomplete: its start did not arrive";
    listTotal_ = 0;
    entriesReceived_ = 0;
    listLoading_ = false;
    if (!whole && listRetries_ < TRANSFER_RETRIES)
        return AskAgain(listRetries_, FILE_LIST, 0, shortfall);
    listRetries_ = 0;
    listShortfall_ = whole ? "" : shortfall;
    controller_.SetFileListReceived(true);
    out.End();
    if (whole) return;
    out.Status(StatusTopic::LastOperation, shortfall);
    out.Error(shortfall, "");
}

void FlightTransfer::FileStart(const sMessage& message) {
    ProgressListener& out = controller_.Progress();
    const std::string name =
        FieldText(reinterpret_cast<const char*>(message.payload), message.size);
    out.Trace(FormatText("Recv message GEt_FILE CMD_START FileName=%s\n", name.c_str()));
    controller_.SendAck();
    fileStarted_ = true;

    // A new answer replaces one that never reached its end.
    if (output_.IsOpen()) {
        DiscardFile();
        out.End();
        controller_.Events().FileEnded(destinationName_, destinationPath_,
                                       TransferOutcome::Interrupted);
    }
    destinationName_ = name;
    writeError_ = 0;
    if (cancelled_ || out.IsCancelled()) {
        destinationPath_.clear();
        CancelFile();
        return;
    }
    if (igcFolder_.empty()) {
        // Listing flights stores none: without a folder a file has nowhere to go.
        destinationPath_.clear();
        out.Trace(FormatText("No folder to store file %s", name.c_str()));
        return;
    }
    // Formed as text, so that a hostile name shows as received in the error line.
    destinationPath_ = igcFolder_.string() + "/" + name;
    if (!IsPlainFileName(name)) {
        ReportNotCreated(destinationPath_, "not a plain file name");
        return;
    }
    // A hidden file next to the destination, so that a broken transfer never touches an earlier
    // copy. Its name carries our process id, so that a later download can tell it from the
    // leftover of a killed one.
    if (!output_.Create(igcFolder_ / ("." + name)) || !output_.SetMode(IGC_FILE_MODE)) {
        output_.Discard();
        ReportNotCreated(destinationPath_, std::strerror(errno));
        return;
    }
    MarkTemporary(output_.Path());
    bytesWritten_ = 0;
    out.Trace("Start file transfer");
    expectedSize_ = message.p2;
    out.Begin(static_cast<std::uint16_t>(expectedSize_ / PROGRESS_UNIT));
    dataMessages_ = 0;
}

void FlightTransfer::FileData(const sMessage& message) {
    ProgressListener& out = controller_.Progress();
    out.Trace(FormatText("Recv message GEt_FILE CMD_NORMAL payloadsize=%d\n",
                                static_cast<int>(message.size)));
    controller_.SendAck();
    if (!output_.IsOpen()) return;
    if (out.IsCancelled()) return CancelFile();
    bytesWritten_ += message.size;
    if (!output_.Write(
            std::string_view(reinterpret_cast<const char*>(message.payload), message.size)) &&
        writeError_ == 0)
        writeError_ = errno;
    out.Trace("File transfer");
    ++dataMessages_;
    const float percent = expectedSize_ == 0 ? 0.0f
                                             : static_cast<float>(bytesWritten_) /
                                                   static_cast<float>(expectedSize_) * 100.0f;
    out.Advance(dataMessages_, FormatText("%10d / %-10d  %5.1f%%", static_cast<int>(bytesWritten_),
                                          static_cast<int>(expectedSize_),
                                          static_cast<double>(percent)));
}

void FlightTransfer::FileEnd() {
    ProgressListener& out = controller_.Progress();
    out.Trace("Recv message GET_FILE CMD_END FileName");
    controller_.SendAck();
    const bool started = std::exchange(fileStarted_, false);
    // A cancel drops what is still short; a file that came whole before it is kept as usual.
    const bool whole = output_.IsOpen() && bytesWritten_ == expectedSize_;
    if (cancelled_ || (out.IsCancelled() && !whole)) return EndCancelled();
    // Only a file we asked for is asked for again, and only until it came or was given up.
    const bool mayAskAgain = requestedIndex_ && fileRetries_ < TRANSFER_RETRIES;
    if (!started && requestedIndex_) {
        // Its start was lost on the line, so its pieces had nowhere to go.
        if (mayAskAgain) return AskAgain(fileRetries_, GET_FILE, *requestedIndex_, TEXT_START_LOST);
        EndRequest();
        fileShortfall_ = TEXT_START_LOST;
        out.Status(StatusTopic::LastOperation, TEXT_START_LOST);
        out.Error(TEXT_START_LOST, "");
        controller_.Events().FileEnded(destinationName_, {}, TransferOutcome::Incomplete);
        return;
    }
    if (!output_.IsOpen()) {
        EndRequest();
        controller_.Events().FileEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }
    // Fewer or more bytes than announced: a piece went missing on the line.
    if (bytesWritten_ != expectedSize_) {
        const std::string shortfall =
            FormatText("transfer incomplete: %u of %u bytes", bytesWritten_, expectedSize_);
        if (!mayAskAgain) return KeepPartialFile(shortfall);
        DiscardFile();
        dataMessages_ = 0;
        bytesWritten_ = 0;
        return AskAgain(fileRetries_, GET_FILE, *requestedIndex_, shortfall);
    }
    bool kept = FinishWriting();
    // The new file is checked before it takes the flight's name, so that a failed download
    // never replaces an earlier copy that passes the seal; without one the failed file stays.
    const SealVerdict seal = kept ? validator_(output_.Path()) : SealVerdict{};
    const bool valid = kept && seal.Valid();
    if (kept && !valid && EarlierCopyPasses()) {
        out.Trace(FormatText("Earlier copy of %s kept", destinationName_.c_str()));
        RemoveTempFile();
    } else if (kept) {
        kept = RenameTempFile(destinationPath_);
    }
    if (!kept) {
        ReportNotCreated(destinationPath_, std::strerror(writeError_));
        controller_.Events().FileEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }

    if (valid) {
        out.Status(StatusTopic::LastOperation,
                   FormatText("%s validated SUCCESFULLY !", destinationName_.c_str()));
    } else {
        out.Status(StatusTopic::LastOperation,
                   FormatText("%s validating FAILED !", destinationName_.c_str()));
        out.Error(FormatText("IGC file:\n\n%s\n\nvalidating FAILED !", destinationPath_.c_str()),
                  SealReasonText(seal));
    }
    controller_.Events().FileEnded(destinationName_, destinationPath_,
                                valid ? TransferOutcome::Validated : TransferOutcome::SealFailed);
}

bool FlightTransfer::FinishWriting() {
    const bool kept = CloseFile();
    ProgressListener& out = controller_.Progress();
    out.Trace("End of file transfer");
    out.End();
    dataMessages_ = 0;
    bytesWritten_ = 0;
    EndRequest();
    return kept;
}

void FlightTransfer::KeepPartialFile(const std::string& shortfall) {
    const std::string partialPath = destinationPath_ + std::string(PARTIAL_SUFFIX);
    if (!FinishWriting() || !RenameTempFile(partialPath)) {
        ReportNotCreated(partialPath, std::strerror(writeError_));
        controller_.Events().FileEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }
    fileShortfall_ = shortfall;
    ProgressListener& out = controller_.Progress();
    out.Status(StatusTopic::LastOperation,
               FormatText("%s %s", destinationName_.c_str(), shortfall.c_str()));
    out.Error(FormatText("IGC file:\n\n%s\n\n%s", partialPath.c_str(), shortfall.c_str()), "");
    controller_.Events().FileEnded(destinationName_, partialPath, TransferOutcome::Incomplete);
}

void FlightTransfer::AskAgain(int& retries, std::uint8_t id, std::uint32_t index,
                              const std::string& shortfall) {
    ++retries;
    controller_.Progress().Trace(
        FormatText("%s: asking again (%d of %d)", shortfall.c_str(), retries, TRANSFER_RETRIES));
    // Should the recorder not answer, the page is usable again meanwhile.
    controller_.Progress().End();
    // Sent without waiting, as this runs in the handler of the answer's end: the recorder's ACK
    // of a GET_FILE is then dispatched like any frame, and ignored.
    CUartConnection& link = controller_.Link();
    link.Send(id, link.RecorderSerial(), index, 0);
}

void FlightTransfer::CancelFile() {
    cancelled_ = true;
    DiscardFile();
    controller_.Progress().Trace(FormatText(TEXT_CANCELLED_LINE, destinationName_.c_str()));
}

void FlightTransfer::EndCancelled() {
    DiscardFile();
    cancelled_ = false;
    dataMessages_ = 0;
    bytesWritten_ = 0;
    EndRequest();
    ProgressListener& out = controller_.Progress();
    out.End();
    out.Status(StatusTopic::LastOperation, FormatText(TEXT_CANCELLED, destinationName_.c_str()));
    controller_.Events().FileEnded(destinationName_, {}, TransferOutcome::Cancelled);
}

void FlightTransfer::EndRequest() {
    requestedIndex_.reset();
    fileRetries_ = 0;
}

void FlightTransfer::ConnectionClosed() {
    // Nothing of this connection is asked for again on the next one.
    listRetries_ = 0;
    EndRequest();
    fileStarted_ = false;
    cancelled_ = false;
    const bool receiving = output_.IsOpen();
    if (!receiving && !listLoading_) return;
    if (receiving) DiscardFile();
    listLoading_ = false;
    listTotal_ = 0;
    entriesReceived_ = 0;
    dataMessages_ = 0;
    bytesWritten_ = 0;
    controller_.Progress().End();
    if (receiving) {
        controller_.Events().FileEnded(destinationName_, destinationPath_,
                                    TransferOutcome::Interrupted);
    }
}

void FlightTransfer::ReportNotCreated(const std::string& path, const std::string& reason) {
    const std::string text = FormatText("Error while creating file %s", path.c_str());
    controller_.Progress().Trace(text + ": " + reason);
    controller_.Progress().Error(text, reason);
}

bool FlightTransfer::CloseFile() {
    if (!output_.Close() && writeError_ == 0) writeError_ = errno;
    if (writeError_ != 0) RemoveTempFile();
    return writeError_ == 0;
}

bool FlightTransfer::EarlierCopyPasses() const {
    std::error_code error;
    return std::filesystem::is_regular_file(destinationPath_, error) &&
           validator_(destinationPath_).Valid();
}

bool FlightTransfer::RenameTempFile(const std::string& path) {
    const bool moved = output_.MoveTo(path);
    if (!moved) writeError_ = errno;
    UnmarkTemporary();
    return moved;
}

void FlightTransfer::RemoveTempFile() {
    UnmarkTemporary();
    output_.Discard();
}

void FlightTransfer::DiscardFile() {
    if (output_.IsOpen()) RemoveTempFile();
}
