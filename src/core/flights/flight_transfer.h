#pragma once
// The flight list and the IGC download: the FILE_LIST and GET_FILE answers, their transfer
// state, and the requests for them. It talks to the link through a port of its own (send,
// acknowledge), keeps the list, hands each file to FlightFiles, and reports its progress and
// the list's entries and each file's end to listeners of its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/flights/file_entry.h"
#include "core/flights/flight_files.h"
#include "core/link/connection_controller.h"

class CUartConnection;

// A list or file that came short is asked for again this many times before it is reported.
inline constexpr int TRANSFER_RETRIES = 3;

// What the transfer needs of the link.
class FlightLink {
public:
    virtual ~FlightLink() = default;
    // Asks for FILE_LIST or GET_FILE (with the file's index) without waiting.
    virtual void Send(std::uint8_t id, std::uint32_t index) = 0;
    // The same, waiting for the recorder's ACK of the request: true when it came.
    virtual bool SendAndWaitAck(std::uint8_t id, std::uint32_t index) = 0;
    // The ACK of one frame of an answer.
    virtual void Acknowledge() = 0;
};

// The port over the recorder's link.
class UartFlightLink final : public FlightLink {
public:
    explicit UartFlightLink(CUartConnection& link) : link_(link) {}
    void Send(std::uint8_t id, std::uint32_t index) override;
    bool SendAndWaitAck(std::uint8_t id, std::uint32_t index) override;
    void Acknowledge() override;

private:
    CUartConnection& link_;
};

// How one file of the recorder ended.
enum class TransferOutcome {
    Validated,
    SealFailed,
    NotStored,    // the file could not be created or written; nothing was kept
    Interrupted,  // the connection ended while the file was coming in
    Incomplete,   // still short after asking again; kept only as "<name>.partial", if at all
    Cancelled,    // the pilot cancelled while it came in; nothing of it was kept
};

// What came of the requests; each program decides what it means for it.
class TransferEvents {
public:
    virtual ~TransferEvents() = default;
    // The flight list: its start (any earlier list is void), then each entry as it arrives.
    virtual void FlightListStarted() {}
    virtual void FlightListEntry(const sFileEntry& /*entry*/) {}
    // A file asked for has ended: kept under `path` (empty when nothing was kept) or not.
    virtual void FileEnded(const std::string& /*name*/, const std::string& /*path*/,
                           TransferOutcome /*outcome*/) {}
};

class FlightTransfer : public TransferHandler {
public:
    // Files go to `igcFolder`; an empty folder stores none (listing flights).
    FlightTransfer(FlightLink& link, ProgressListener& progress, TransferEvents& events,
                   std::filesystem::path igcFolder, IgcValidator validator);

    // FILE_LIST, sent without waiting; the entries arrive as FlightListEntry.
    void RequestList();
    // GET_FILE for the entry's index; true when the recorder acknowledged it. Temporary files
    // that killed downloads left in the folder go first.
    bool RequestFile(std::uint32_t index);

    void HandleFileList(const sMessage& message) override;
    void HandleGetFile(const sMessage& message) override;
    void ConnectionClosed() override;

    // The last list came to its end (whole or not) on this connection.
    bool ListReceived() const { return listReceived_; }
    // A later list is waited for: ListReceived is false until it ends.
    void ForgetList() { listReceived_ = false; }
    // The entries of the last list, in the order they arrived.
    const std::vector<sFileEntry>& Flights() const { return flights_; }
    bool IsListLoading() const { return listLoading_; }
    bool IsReceivingFile() const { return files_.IsOpen(); }
    // How the last list fell short, as the user was told ("list incomplete: 36 of 40
    // entries"); empty when it came whole.
    const std::string& ListShortfall() const { return listShortfall_; }
    // How the last file fell short ("transfer incomplete: 67496 of 68520 bytes"), when it ended
    // as TransferOutcome::Incomplete.
    const std::string& FileShortfall() const { return fileShortfall_; }

private:
    void FileListStart(const sMessage& message);
    void FileListEntries(const sMessage& message);
    void FileListEnd();
    void FileStart(const sMessage& message);
    void FileData(const sMessage& message);
    void FileEnd();

    // The answer ended short: it is asked for again; `retries` counts how often in a row.
    void AskAgain(int& retries, std::uint8_t id, std::uint32_t index, const std::string& shortfall);
    // The pilot cancelled while a file came in: its temporary file goes now, and the rest of its
    // answer is acknowledged and dropped, since the recorder sends every answer to its end.
    void CancelFile();
    // The end of a cancelled file: never asked for again, reported as Cancelled.
    void EndCancelled();
    // The file asked for has come, or was given up: nothing is asked for again.
    void EndRequest();
    // The end of writing a file: closed, the page usable again; false when the temporary file
    // could not be completed (it is then gone).
    bool FinishWriting();
    // A file that stayed short is kept as "<name>.partial" and reported.
    void KeepPartialFile(const std::string& shortfall);
    // "Error while creating file PATH" with the reason beneath it.
    void ReportNotCreated(const std::string& path, const std::string& reason);

    FlightLink& link_;
    ProgressListener& progress_;
    TransferEvents& events_;
    FlightFiles files_;

    bool listLoading_ = false;
    bool listReceived_ = false;
    std::uint32_t listTotal_ = 0;
    std::uint32_t entriesReceived_ = 0;
    int listRetries_ = 0;
    std::string listShortfall_;
    std::vector<sFileEntry> flights_;

    // The file asked for last, whether its CMD_START came, and how often it was asked again.
    std::optional<std::uint32_t> requestedIndex_;
    bool fileStarted_ = false;
    int fileRetries_ = 0;
    std::string fileShortfall_;
    bool cancelled_ = false;  // the file coming in was cancelled and is dropped to its end

    std::string destinationPath_;
    std::string destinationName_;
    std::uint32_t expectedSize_ = 0;
    std::uint32_t bytesWritten_ = 0;
    std::uint32_t dataMessages_ = 0;
};
