#pragma once
// The flight list and the IGC download: the FILE_LIST and GET_FILE answers, their transfer
// state, and the file request. The list's entries and each file's end are reported as recorder
// events, their progress to the controller's progress listener.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "flights/file_entry.h"
#include "flights/seal.h"
#include "link/connection_controller.h"
#include "records/atomic_file.h"

// A list or file that came short is asked for again this many times before it is reported.
inline constexpr int TRANSFER_RETRIES = 3;
// The name a file that stayed incomplete is kept under, beside the flight's own name.
inline constexpr std::string_view PARTIAL_SUFFIX = ".partial";

// Seal check of a stored IGC file.
using IgcValidator = std::function<SealVerdict(const std::filesystem::path&)>;

class FlightTransfer : public TransferHandler {
public:
    FlightTransfer(ConnectionController& controller, std::filesystem::path igcFolder,
                   IgcValidator validator);
    ~FlightTransfer() override;
    FlightTransfer(const FlightTransfer&) = delete;
    FlightTransfer& operator=(const FlightTransfer&) = delete;

    // GET_FILE for the entry's index; true when the recorder acknowledged it. Temporary files
    // that killed downloads left in the folder go first.
    bool RequestFile(std::uint32_t index);

    void HandleFileList(const sMessage& message) override;
    void HandleGetFile(const sMessage& message) override;
    void ConnectionClosed() override;

    bool IsListLoading() const { return listLoading_; }
    bool IsReceivingFile() const { return output_.IsOpen(); }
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
    // Flushes and closes the temporary file; false (and the temporary file gone) when any of
    // that failed.
    bool CloseFile();
    // A file of the flight's name is already in the folder and passes the seal check.
    bool EarlierCopyPasses() const;
    // The temporary file takes the name `path`; false (and it gone) when it cannot.
    bool RenameTempFile(const std::string& path);
    void RemoveTempFile();
    void DiscardFile();

    ConnectionController& controller_;
    std::filesystem::path igcFolder_;
    IgcValidator validator_;

    bool listLoading_ = false;
    std::uint32_t listTotal_ = 0;
    std::uint32_t entriesReceived_ = 0;
    int listRetries_ = 0;
    std::string listShortfall_;

    // The file asked for last, whether its CMD_START came, and how often it was asked again.
    std::optional<std::uint32_t> requestedIndex_;
    bool fileStarted_ = false;
    int fileRetries_ = 0;
    std::string fileShortfall_;
    bool cancelled_ = false;  // the file coming in was cancelled and is dropped to its end

    ReplacementFile output_;
    int writeError_ = 0;  // errno of the first failure to write the file; 0 while none
    std::string destinationPath_;
    std::string destinationName_;
    std::uint32_t expectedSize_ = 0;
    std::uint32_t bytesWritten_ = 0;
    std::uint32_t dataMessages_ = 0;
};

// True when a received name can only mean a file directly inside the IGC folder.
bool IsPlainFileName(std::string_view name);

// Removes the temporary file of the download going on, if any. Async-signal-safe: for a
// handler of the signals that end the program.
void RemoveDownloadTemporary();
