#pragma once
// What the recorder commands share: their options, the connection, and for `vtm flights` and
// `vtm download` the recorder's list.

#include <string>
#include <vector>

#include "core/flights/flight_transfer.h"
#include "recorder_session.h"

// The options every recorder command takes besides its own.
struct RecorderOptions {
    std::string port;
    std::string baud;
    bool verbose = false;
};

class CliOptions;

// Reads --port, --baud and --verbose; false (with the reason printed) when --port is missing or
// --baud names a rate the recorder does not take.
bool TakeRecorderOptions(const char* command, const CliOptions& options, RecorderOptions& out);

// Parses the arguments of a command that takes --port, --baud and --verbose alone; false (with
// the reason printed) on a usage error.
bool ParseRecorderOptions(const char* command, const std::vector<std::string>& args,
                          RecorderOptions& out);

// Connects; false with a one-line reason printed.
bool ConnectRecorder(const char* command, RecorderSession& session, const RecorderOptions& options);

// Asks for the file list and waits for all of it; false with the reason printed. A list that
// stayed incomplete is kept and its shortfall printed (FlightTransfer::ListShortfall).
bool FetchFlightList(const char* command, RecorderSession& session, FlightTransfer& transfer);

// Exit status of the recorder commands for a connection that failed.
inline constexpr int EXIT_NO_RECORDER = 2;
