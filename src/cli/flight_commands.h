#pragma once
// What `vtm flights` and `vtm download` share: the recorder's list, collected in the order it
// arrives, and the progress of a file on the terminal.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "flights/flight_transfer.h"
#include "recorder_session.h"

class CliFlightList : public FlightListListener {
public:
    struct Row {
        FlightRowTexts texts;
        sFileEntry entry;
    };
    struct Ended {
        std::string name;
        std::string path;
        TransferOutcome outcome;
    };

    // With a terminal the progress of a file is drawn as a bar on it.
    explicit CliFlightList(std::FILE* terminal) : terminal_(terminal) {}

    void ClearRows() override { rows.clear(); }
    // The GUI list puts each row on top; here the rows keep the recorder's order.
    void InsertRowAtTop(const FlightRowTexts& texts, const sFileEntry& entry) override {
        rows.push_back({texts, entry});
    }
    void ShowProgress(bool visible) override;
    void SetProgressRange(int low, int high) override;
    void SetProgressPosition(int position) override;
    void SetProgressText(const std::string& text) override;
    void EnableSheet(bool) override {}
    void EnableDownloadButton(bool) override {}
    void FileTransferEnded(const std::string& name, const std::string& path,
                           TransferOutcome outcome) override {
        ended = Ended{name, path, outcome};
    }

    std::vector<Row> rows;
    std::optional<Ended> ended;
    std::string label;  // shown ahead of the bar

private:
    void Draw();

    std::FILE* terminal_;
    bool visible_ = false;
    int high_ = 0;
    int position_ = 0;
    std::string text_;
};

// The options every recorder command takes besides its own.
struct RecorderOptions {
    std::string port;
    std::string baud;
    bool verbose = false;
};

class CliOptions;

// Reads --port, --baud and --verbose; false (with the reason printed) when --port is missing.
bool TakeRecorderOptions(const char* command, const CliOptions& options, RecorderOptions& out);

// Parses the arguments of a command that takes --port, --baud and --verbose alone; false (with
// the reason printed) on a usage error or a missing --port.
bool ParseRecorderOptions(const char* command, const std::vector<std::string>& args,
                          RecorderOptions& out);

// Connects; false with a one-line reason printed.
bool ConnectRecorder(const char* command, RecorderSession& session, const RecorderOptions& options);

// Asks for the file list and waits for all of it; false with the reason printed. A list that
// stayed incomplete is kept and its shortfall printed (FlightTransfer::ListShortfall).
bool FetchFlightList(const char* command, RecorderSession& session, FlightTransfer& transfer,
                     CliFlightList& list);

// Exit status of the recorder commands for a connection that failed.
inline constexpr int EXIT_NO_RECORDER = 2;
