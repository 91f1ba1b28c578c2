/*
 * Takes in the recorder's two answers, the flight list and one flight file, as frames marked
 * start, normal or end. Each frame of these three kinds is acknowledged first and then worked on,
 * so a dropped file still runs to its end. The list gathers in flights_, while a file's bytes go
 * through files_, which holds an open file just while one is being stored. What arrived is
 * compared with the size announced at the start when the end frame comes, and a short answer is
 * requested anew a limited number of times. ConnectionClosed clears the state that spans frames.
 */
#include "core/flights/flight_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/common/format_text.h"
#include "core/link/messages.h"
#include "core/link/uart_connection.h"

namespace {

constexpr std::uint32_t PROGRESS_UNIT = 1024;  // bytes per progress step of a file
constexpr const char* TEXT_START_LOST = "transfer incomplete: the start of the file did not arrive";
constexpr const char* TEXT_CANCELLED = "Download cancelled: %s was not kept";
constexpr const char* TEXT_CANCELLED_LINE =
    "Download of %s cancelled: the rest of it is only acknowledged";

}  // namespace

void UartFlightLink::Send(std::uint8_t id, std::uint32_t index) {
    link_.Send(id, link_.RecorderSerial(), index, 0);
}

// Request hands back the reply or null; the reply itself has no use here, only whether one came.
bool UartFlightLink::SendAndWaitAck(std::uint8_t id, std::uint32_t index) {
    return link_.Request(id, link_.RecorderSerial(), index, 0, ACK, ANY_P1) != nullptr;
}

void UartFlightLink::Acknowledge() {
    link_.Send(ACK, link_.RecorderSerial(), ACK_P2, ACK_P3);
}

// The link, the progress listener and the events are held by reference, so they must outlive this
// object.
FlightTransfer::FlightTransfer(FlightLink& link, ProgressListener& progress, TransferEvents& events,
                               std::filesystem::path igcFolder, IgcValidator validator)
    : link_(link),
      progress_(progress),
      events_(events),
      files_(std::move(igcFolder), std::move(validator)) {}

// Resets nothing: the earlier list stays readable until the new answer's start frame clears it.
void FlightTransfer::RequestList() {
    link_.Send(FILE_LIST, 0);
}

// The state of the previous file is cleared before the request goes out, so that frames of the
// answer find it ready. The index is remembered even when no ACK comes: an answer that still
// arrives counts as the one asked for and may be requested again.
bool FlightTransfer::RequestFile(std::uint32_t index) {
    files_.RemoveLeftovers();
    requestedIndex_ = index;
    fileStarted_ = false;
    cancelled_ = false;
    fileRetries_ = 0;
    fileShortfall_.clear();
    destinationName_.clear();
    destinationPath_.clear();
    return link_.SendAndWaitAck(GET_FILE, index);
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

// Also runs for a repeated answer, which brings the list from its beginning: the entries gathered
// so far are dropped so that none appears twice.
void FlightTransfer::FileListStart(const sMessage& message) {
    ProgressListener& out = progress_;
    out.Trace(
        FormatText("Recv message FILE_LIST CMD_START listSize=%d\n", static_cast<int>(message.p2)));
    listTotal_ = message.p2;
    link_.Acknowledge();
    flights_.clear();
    events_.FlightListStarted();
    listLoading_ = true;
    out.Begin(listTotal_);
    out.Status(StatusTopic::LastOperation,
               FormatText("IGC files count : %d", static_cast<int>(message.p2)));
}

// p2 is here the number of entries in this frame, not in the list. If it says 4 but the payload
// has room for three and a half, 3 are taken, and the missing one shows as a shortfall when the
// list ends.
void FlightTransfer::FileListEntries(const sMessage& message) {
    progress_.Trace(FormatText("Recv message FILE_LIST CMD_NORMAL listSize=%d\n",
                               static_cast<int>(message.p2)));
    link_.Acknowledge();
    // Never more entries than the payload holds whole.
    const std::size_t count = std::min<std::size_t>(message.p2, message.size / FILE_ENTRY_SIZE);
    for (std::size_t i = 0; i < count; ++i) {
        const auto bytes = std::span<const std::uint8_t, FILE_ENTRY_SIZE>(
            message.payload + i * FILE_ENTRY_SIZE, FILE_ENTRY_SIZE);
        // The reference points into flights_ and holds just until the next emplace_back, which may
        // move the entries; a listener that needs the entry longer has to copy it.
        const sFileEntry& entry = flights_.emplace_back(ReadFileEntry(bytes));
        events_.FlightListEntry(entry);
        ++entriesReceived_;
        progress_.Advance(entriesReceived_,
                          FormatText("%3d / %3d", static_cast<int>(entriesReceived_),
                                     static_cast<int>(listTotal_)));
    }
}

// Decides whether the list is whole, is asked for again, or is reported short. With three retries
// a list that keeps falling short is requested four times in all; the entries of the last attempt
// then stay in flights_, and the list counts as received.
void FlightTransfer::FileListEnd() {
    ProgressListener& out = progress_;
    out.Trace("Recv message FILE_LIST CMD_END");
    link_.Acknowledge();
    out.Trace("End of file list !!!");
    // The count announced at the start tells whether a frame of entries was lost on the line.
    const bool whole = listLoading_ && entriesReceived_ == listTotal_;
    const std::string shortfall =
        listLoading_ ? FormatText("list incomplete: %u of %u entries", entriesReceived_, listTotal_)
                     : "list incomplete: its start did not arrive";
    // Cleared after the verdict and its text were formed from them, and before a repeated answer
    // can start counting.
    listTotal_ = 0;
    entriesReceived_ = 0;
    listLoading_ = false;
    if (!whole && listRetries_ < TRANSFER_RETRIES)
        return AskAgain(listRetries_, FILE_LIST, 0, shortfall);
    // The next list gets its full number of retries again.
    listRetries_ = 0;
    listShortfall_ = whole ? "" : shortfall;
    listReceived_ = true;
    out.End();
    if (whole) return;
    out.Status(StatusTopic::LastOperation, shortfall);
    out.Error(shortfall, "");
}

// Prepares the destination of one file. Each early return leaves files_ closed, which makes
// FileData drop the pieces and FileEnd report the outcome.
void FlightTransfer::FileStart(const sMessage& message) {
    ProgressListener& out = progress_;
    const std::string name =
        FieldText(reinterpret_cast<const char*>(message.payload), message.size);
    out.Trace(FormatText("Recv message GEt_FILE CMD_START FileName=%s\n", name.c_str()));
    link_.Acknowledge();
    // Set ahead of the early returns: a file that was refused did have its start, so FileEnd must
    // not take it for one lost on the line and ask again.
    fileStarted_ = true;

    // A new answer replaces one that never reached its end.
    if (files_.IsOpen()) {
        files_.Discard();
        out.End();
        events_.FileEnded(destinationName_, destinationPath_, TransferOutcome::Interrupted);
    }
    // Replaced only now, as the Interrupted event above still needs the name and path of the
    // earlier file.
    destinationName_ = name;
    // The pilot may have cancelled before the first byte came; then no file is created at all.
    if (cancelled_ || out.IsCancelled()) {
        destinationPath_.clear();
        CancelFile();
        return;
    }
    if (files_.Folder().empty()) {
        // Listing flights stores none: without a folder a file has nowhere to go.
        destinationPath_.clear();
        out.Trace(FormatText("No folder to store file %s", name.c_str()));
        return;
    }
    // Formed as text, so that a hostile name shows as received in the error line.
    destinationPath_ = files_.Folder().string() + "/" + name;
    // The name comes from the recorder, so it is checked before it can reach Open.
    if (!IsPlainFileName(name)) {
        ReportNotCreated(destinationPath_, "not a plain file name");
        return;
    }
    if (!files_.Open(name)) {
        // errno is read directly after Open, before another call can overwrite it.
        ReportNotCreated(destinationPath_, std::strerror(errno));
        return;
    }
    bytesWritten_ = 0;
    out.Trace("Start file transfer");
    expectedSize_ = message.p2;
    // A file of 68520 bytes gives 68520 / 1024 = 66 steps; the remainder is dropped here, while
    // the text sent with each step shows exact bytes.
    out.Begin(static_cast<std::uint16_t>(expectedSize_ / PROGRESS_UNIT));
    dataMessages_ = 0;
}

void FlightTransfer::FileData(const sMessage& message) {
    ProgressListener& out = progress_;
    out.Trace(FormatText("Recv message GEt_FILE CMD_NORMAL payloadsize=%d\n",
                         static_cast<int>(message.size)));
    link_.Acknowledge();
    // Closed here means the start was lost, the file was refused, there is no folder, or it was
    // cancelled.
    if (!files_.IsOpen()) return;
    if (out.IsCancelled()) return CancelFile();
    // Counts what arrived, whatever becomes of the write; a write that failed comes out when the
    // file is closed.
    bytesWritten_ += message.size;
    files_.Write(std::string_view(reinterpret_cast<const char*>(message.payload), message.size));
    out.Trace("File transfer");
    ++dataMessages_;
    // An announced size of zero would divide by zero. Otherwise 34260 of 68520 bytes show as
    // 50.0%.
    const float percent = expectedSize_ == 0 ? 0.0f
                                             : static_cast<float>(bytesWritten_) /
                                                   static_cast<float>(expectedSize_) * 100.0f;
    out.Advance(dataMessages_,
                FormatText("%10d / %-10d  %5.1f%%", static_cast<int>(bytesWritten_),
                           static_cast<int>(expectedSize_), static_cast<double>(percent)));
}

// Settles the file in a fixed order: cancelled, start lost, never opened, wrong size, then checked
// and kept. The later steps rely on the earlier ones having returned: the size comparison, for
// one, means something only for an open file.
void FlightTransfer::FileEnd() {
    ProgressListener& out = progress_;
    out.Trace("Recv message GET_FILE CMD_END FileName");
    link_.Acknowledge();
    // Read and cleared in one step, so that the next answer must bring a start of its own.
    const bool started = std::exchange(fileStarted_, false);
    // A cancel drops what is still short; a file that came whole before it is kept as usual.
    const bool whole = files_.IsOpen() && bytesWritten_ == expectedSize_;
    if (cancelled_ || (out.IsCancelled() && !whole)) return EndCancelled();
    // Only a file we asked for is asked for again, and only until it came or was given up.
    const bool mayAskAgain = requestedIndex_ && fileRetries_ < TRANSFER_RETRIES;
    if (!started && requestedIndex_) {
        // Its start was lost on the line, so its pieces had nowhere to go.
        if (mayAskAgain) return AskAgain(fileRetries_, GET_FILE, *requestedIndex_, TEXT_START_LOST);
        // The request is closed and the shortfall stored before the event goes out, so a listener
        // finds both settled.
        EndRequest();
        fileShortfall_ = TEXT_START_LOST;
        out.Status(StatusTopic::LastOperation, TEXT_START_LOST);
        out.Error(TEXT_START_LOST, "");
        events_.FileEnded(destinationName_, {}, TransferOutcome::Incomplete);
        return;
    }
    // The start came but nothing was opened. The reason was already given then, and the same
    // request would meet it again, so there is no retry.
    if (!files_.IsOpen()) {
        EndRequest();
        events_.FileEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }
    // Fewer or more bytes than announced: a piece went missing on the line.
    if (bytesWritten_ != expectedSize_) {
        // Formed before the counters below are cleared.
        const std::string shortfall =
            FormatText("transfer incomplete: %u of %u bytes", bytesWritten_, expectedSize_);
        if (!mayAskAgain) return KeepPartialFile(shortfall);
        // Without this the start of the repeated answer would find a file still open and report it
        // as Interrupted.
        files_.Discard();
        dataMessages_ = 0;
        bytesWritten_ = 0;
        return AskAgain(fileRetries_, GET_FILE, *requestedIndex_, shortfall);
    }
    // The file is checked before it takes the flight's name (FlightFiles::KeepChecked).
    FlightFiles::Kept kept;
    if (FinishWriting()) kept = files_.KeepChecked(destinationPath_);
    const bool valid = kept.kept && kept.seal.Valid();
    if (kept.earlierCopyKept)
        out.Trace(FormatText("Earlier copy of %s kept", destinationName_.c_str()));
    if (!kept.kept) {
        ReportNotCreated(destinationPath_, std::strerror(files_.WriteError()));
        events_.FileEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }

    // A failed seal does not remove the file: it stays under its name, and only the message and
    // the outcome differ.
    if (valid) {
        out.Status(StatusTopic::LastOperation,
                   FormatText("%s validated SUCCESFULLY !", destinationName_.c_str()));
    } else {
        out.Status(StatusTopic::LastOperation,
                   FormatText("%s validating FAILED !", destinationName_.c_str()));
        out.Error(FormatText("IGC file:\n\n%s\n\nvalidating FAILED !", destinationPath_.c_str()),
                  SealReasonText(kept.seal));
    }
    events_.FileEnded(destinationName_, destinationPath_,
                      valid ? TransferOutcome::Validated : TransferOutcome::SealFailed);
}

// Clears the counters and the request whether or not closing succeeded, so callers must have
// compared sizes and decided on a retry beforehand.
bool FlightTransfer::FinishWriting() {
    const bool kept = files_.Close();
    ProgressListener& out = progress_;
    out.Trace("End of file transfer");
    out.End();
    dataMessages_ = 0;
    bytesWritten_ = 0;
    EndRequest();
    return kept;
}

void FlightTransfer::KeepPartialFile(const std::string& shortfall) {
    const std::string partialPath = destinationPath_ + std::string(PARTIAL_SUFFIX);
    // KeepUnchecked runs only after a successful close; either failure ends as NotStored with the
    // write error as its reason.
    if (!FinishWriting() || !files_.KeepUnchecked(partialPath)) {
        ReportNotCreated(partialPath, std::strerror(files_.WriteError()));
        events_.FileEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }
    fileShortfall_ = shortfall;
    ProgressListener& out = progress_;
    out.Status(StatusTopic::LastOperation,
               FormatText("%s %s", destinationName_.c_str(), shortfall.c_str()));
    out.Error(FormatText("IGC file:\n\n%s\n\n%s", partialPath.c_str(), shortfall.c_str()), "");
    events_.FileEnded(destinationName_, partialPath, TransferOutcome::Incomplete);
}

// `retries` refers to the caller's own counter, for the list or for the file, so the increment
// lasts until the next answer ends. It comes before the trace, which thus starts at "1 of 3".
void FlightTransfer::AskAgain(int& retries, std::uint8_t id, std::uint32_t index,
                              const std::string& shortfall) {
    ++retries;
    progress_.Trace(
        FormatText("%s: asking again (%d of %d)", shortfall.c_str(), retries, TRANSFER_RETRIES));
    // Should the recorder not answer, the page is usable again meanwhile.
    progress_.End();
    // Sent without waiting, as this runs in the handler of the answer's end: the recorder's ACK
    // of a GET_FILE is then dispatched like any frame, and ignored.
    link_.Send(id, index);
}

void FlightTransfer::CancelFile() {
    cancelled_ = true;
    files_.Discard();
    progress_.Trace(FormatText(TEXT_CANCELLED_LINE, destinationName_.c_str()));
}

// Discards again because a cancel noticed only at the end frame never went through CancelFile.
void FlightTransfer::EndCancelled() {
    files_.Discard();
    cancelled_ = false;
    dataMessages_ = 0;
    bytesWritten_ = 0;
    EndRequest();
    ProgressListener& out = progress_;
    out.End();
    out.Status(StatusTopic::LastOperation, FormatText(TEXT_CANCELLED, destinationName_.c_str()));
    events_.FileEnded(destinationName_, {}, TransferOutcome::Cancelled);
}

void FlightTransfer::EndRequest() {
    requestedIndex_.reset();
    fileRetries_ = 0;
}

// May come at any moment, also when nothing is under way; then only the request state is cleared,
// and no listener hears of it.
void FlightTransfer::ConnectionClosed() {
    // Nothing of this connection is asked for again on the next one.
    listRetries_ = 0;
    listReceived_ = false;
    EndRequest();
    fileStarted_ = false;
    cancelled_ = false;
    // Noted before Discard closes the file, since the event at the end depends on it.
    const bool receiving = files_.IsOpen();
    if (!receiving && !listLoading_) return;
    if (receiving) files_.Discard();
    listLoading_ = false;
    listTotal_ = 0;
    entriesReceived_ = 0;
    dataMessages_ = 0;
    bytesWritten_ = 0;
    progress_.End();
    if (receiving) {
        events_.FileEnded(destinationName_, destinationPath_, TransferOutcome::Interrupted);
    }
}

void FlightTransfer::ReportNotCreated(const std::string& path, const std::string& reason) {
    const std::string text = FormatText("Error while creating file %s", path.c_str());
    progress_.Trace(text + ": " + reason);
    progress_.Error(text, reason);
}
