#include "flights/flight_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "link/format_text.h"
#include "link/messages.h"

namespace {

constexpr std::uint32_t PROGRESS_UNIT = 1024;  // bytes per progress step of a file
constexpr mode_t IGC_FILE_MODE = 0644;

// A hidden, unique file next to the destination, so that the rename at the end stays within one
// folder and a broken transfer never touches an earlier copy.
std::FILE* CreateTempFile(const std::filesystem::path& folder, const std::string& name,
                          std::filesystem::path& tempPath) {
    std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = fchmod(fd, IGC_FILE_MODE) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        close(fd);
        unlink(pattern.c_str());
        return nullptr;
    }
    tempPath = pattern;
    return file;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == std::string_view::npos;
}

FlightTransfer::FlightTransfer(ConnectionController& controller, FlightListListener& listener,
                               std::filesystem::path igcFolder, IgcValidator validator)
    : controller_(controller),
      listener_(listener),
      igcFolder_(std::move(igcFolder)),
      validator_(std::move(validator)) {}

FlightTransfer::~FlightTransfer() {
    DiscardFile();
}

void FlightTransfer::RequestFileList() {
    CUartConnection& link = controller_.Link();
    link.Send(FILE_LIST, link.RecorderSerial(), 0, 0);
}

bool FlightTransfer::RequestFile(std::uint32_t index) {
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
    ConnectionListener& out = controller_.Listener();
    out.AddDebugLine(
        FormatText("Recv message FILE_LIST CMD_START listSize=%d\n", static_cast<int>(message.p2)));
    listTotal_ = message.p2;
    controller_.SendAck();
    listener_.ClearRows();
    listLoading_ = true;
    BeginLoading();
    listener_.SetProgressRange(0, static_cast<int>(listTotal_));
    out.ShowStatus(PANE_LAST_OPERATION,
                   FormatText("IGC files count : %d", static_cast<int>(message.p2)));
}

void FlightTransfer::FileListEntries(const sMessage& message) {
    controller_.Listener().AddDebugLine(FormatText(
        "Recv message FILE_LIST CMD_NORMAL listSize=%d\n", static_cast<int>(message.p2)));
    controller_.SendAck();
    // Never more entries than the payload holds whole.
    const std::size_t count = std::min<std::size_t>(message.p2, message.size / FILE_ENTRY_SIZE);
    for (std::size_t i = 0; i < count; ++i) {
        const auto bytes = std::span<const std::uint8_t, FILE_ENTRY_SIZE>(
            message.payload + i * FILE_ENTRY_SIZE, FILE_ENTRY_SIZE);
        const sFileEntry entry = ReadFileEntry(bytes);
        listener_.InsertRowAtTop(FileEntryRowTexts(entry), entry);
        ++entriesReceived_;
        listener_.SetProgressPosition(static_cast<int>(entriesReceived_));
        listener_.SetProgressText(FormatText("%3d / %3d", static_cast<int>(entriesReceived_),
                                             static_cast<int>(listTotal_)));
    }
}

void FlightTransfer::FileListEnd() {
    ConnectionListener& out = controller_.Listener();
    out.AddDebugLine("Recv message FILE_LIST CMD_END");
    controller_.SendAck();
    out.AddDebugLine("End of file list !!!");
    listTotal_ = 0;
    entriesReceived_ = 0;
    listLoading_ = false;
    controller_.SetFileListReceived(true);
    EndLoading(true);
}

void FlightTransfer::FileStart(const sMessage& message) {
    ConnectionListener& out = controller_.Listener();
    const std::string name =
        FieldText(reinterpret_cast<const char*>(message.payload), message.size);
    out.AddDebugLine(FormatText("Recv message GEt_FILE CMD_START FileName=%s\n", name.c_str()));
    controller_.SendAck();

    // A new answer replaces one that never reached its end.
    if (output_) {
        DiscardFile();
        EndLoading(true);
        listener_.FileTransferEnded(destinationName_, destinationPath_,
                                    TransferOutcome::Interrupted);
    }
    destinationName_ = name;
    writeFailed_ = false;
    if (igcFolder_.empty()) {
        // Listing flights stores none: without a folder a file has nowhere to go.
        destinationPath_.clear();
        out.AddDebugLine(FormatText("No folder to store file %s", name.c_str()));
        return;
    }
    // Formed as text, so that a hostile name shows as received in the error line.
    destinationPath_ = igcFolder_.string() + "/" + name;
    if (IsPlainFileName(name)) output_ = CreateTempFile(igcFolder_, name, tempPath_);
    if (!output_) {
        ReportNotCreated(destinationPath_);
        return;
    }
    BeginLoading();
    bytesWritten_ = 0;
    out.AddDebugLine("Start file transfer");
    expectedSize_ = message.p2;
    listener_.SetProgressRange(0, static_cast<std::uint16_t>(expectedSize_ / PROGRESS_UNIT));
    dataMessages_ = 0;
}

void FlightTransfer::FileData(const sMessage& message) {
    ConnectionListener& out = controller_.Listener();
    out.AddDebugLine(FormatText("Recv message GEt_FILE CMD_NORMAL payloadsize=%d\n",
                                static_cast<int>(message.size)));
    controller_.SendAck();
    if (!output_) return;
    bytesWritten_ += message.size;
    if (std::fwrite(message.payload, 1, message.size, output_) != message.size) {
        writeFailed_ = true;
    }
    out.AddDebugLine("File transfer");
    out.SelectLastDebugLine();
    ++dataMessages_;
    listener_.SetProgressPosition(static_cast<int>(dataMessages_));
    const float percent = expectedSize_ == 0 ? 0.0f
                                             : static_cast<float>(bytesWritten_) /
                                                   static_cast<float>(expectedSize_) * 100.0f;
    listener_.SetProgressText(FormatText("%10d / %-10d  %5.1f%%", static_cast<int>(bytesWritten_),
                                         static_cast<int>(expectedSize_),
                                         static_cast<double>(percent)));
}

void FlightTransfer::FileEnd() {
    ConnectionListener& out = controller_.Listener();
    out.AddDebugLine("Recv message GET_FILE CMD_END FileName");
    controller_.SendAck();
    if (!output_) {
        listener_.FileTransferEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }
    // Fewer or more bytes than announced: a piece went missing on the line.
    const bool complete = bytesWritten_ == expectedSize_;
    bool kept = CloseFile();
    out.AddDebugLine("End of file transfer");
    out.SelectLastDebugLine();
    EndLoading(true);
    dataMessages_ = 0;
    bytesWritten_ = 0;
    // The new file is checked before it takes the flight's name, so that a failed download
    // never replaces an earlier copy that passes the seal; without one the failed file stays.
    const bool valid = kept && complete && validator_(tempPath_);
    if (kept && !valid && EarlierCopyPasses()) {
        out.AddDebugLine(FormatText("Earlier copy of %s kept", destinationName_.c_str()));
        RemoveTempFile();
    } else if (kept) {
        kept = RenameTempFile();
    }
    if (!kept) {
        ReportNotCreated(destinationPath_);
        listener_.FileTransferEnded(destinationName_, destinationPath_, TransferOutcome::NotStored);
        return;
    }

    if (valid) {
        out.ShowStatus(PANE_LAST_OPERATION,
                       FormatText("%s validated SUCCESFULLY !", destinationName_.c_str()));
    } else {
        out.ShowStatus(PANE_LAST_OPERATION,
                       FormatText("%s validating FAILED !", destinationName_.c_str()));
        out.ShowMessageBox(
            FormatText("IGC file:\n\n%s\n\nvalidating FAILED !", destinationPath_.c_str()));
    }
    out.Beep();
    listener_.FileTransferEnded(destinationName_, destinationPath_,
                                valid ? TransferOutcome::Validated : TransferOutcome::SealFailed);
}

void FlightTransfer::ConnectionClosed() {
    const bool receiving = output_ != nullptr;
    if (!receiving && !listLoading_) return;
    if (receiving) DiscardFile();
    listLoading_ = false;
    listTotal_ = 0;
    entriesReceived_ = 0;
    dataMessages_ = 0;
    bytesWritten_ = 0;
    // Without a connection there is nothing to download.
    EndLoading(false);
    if (receiving) {
        listener_.FileTransferEnded(destinationName_, destinationPath_,
                                    TransferOutcome::Interrupted);
    }
}

void FlightTransfer::BeginLoading() {
    listener_.ShowProgress(true);
    listener_.EnableDownloadButton(false);
    listener_.EnableSheet(false);
}

void FlightTransfer::EndLoading(bool downloadEnabled) {
    listener_.EnableSheet(true);
    listener_.ShowProgress(false);
    listener_.EnableDownloadButton(downloadEnabled);
    listener_.SetProgressPosition(0);
}

void FlightTransfer::ReportNotCreated(const std::string& path) {
    const std::string text = FormatText("Error while creating file %s", path.c_str());
    controller_.Listener().AddDebugLine(text);
    controller_.Listener().ShowMessageBox(text);
}

bool FlightTransfer::CloseFile() {
    std::FILE* file = output_;
    output_ = nullptr;
    bool ok = !writeFailed_ && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) RemoveTempFile();
    return ok;
}

bool FlightTransfer::EarlierCopyPasses() const {
    std::error_code error;
    return std::filesystem::is_regular_file(destinationPath_, error) &&
           validator_(destinationPath_);
}

bool FlightTransfer::RenameTempFile() {
    std::error_code error;
    std::filesystem::rename(tempPath_, destinationPath_, error);
    if (error) {
        RemoveTempFile();
        return false;
    }
    tempPath_.clear();
    return true;
}

void FlightTransfer::RemoveTempFile() {
    std::error_code error;
    std::filesystem::remove(tempPath_, error);
    tempPath_.clear();
}

void FlightTransfer::DiscardFile() {
    if (!output_) return;
    std::fclose(output_);
    output_ = nullptr;
    RemoveTempFile();
}
