#include "flight_commands.h"

#include <algorithm>

#include "cli_options.h"

namespace {

// The session gives the program's own text with the reason behind it on a line of its own; the
// user gets the line that says what to do.
std::string OneLineReason(const std::string& error) {
    const std::size_t lastBreak = error.rfind('\n');
    return lastBreak == std::string::npos ? error : error.substr(lastBreak + 1);
}

}  // namespace

bool TakeRecorderOptions(const char* command, const CliOptions& options, RecorderOptions& out) {
    const auto port = options.Value("--port");
    if (!port) {
        std::fprintf(stderr, "vtm %s: name the recorder's port with --port\n", command);
        return false;
    }
    out.port = *port;
    out.baud = options.Value("--baud").value_or(std::string(DEFAULT_BAUD_RATE_TEXT));
    // The controller would open the port at its last rate rather than at one it cannot set.
    if (std::find(BAUD_RATE_TEXTS.begin(), BAUD_RATE_TEXTS.end(), out.baud) ==
        BAUD_RATE_TEXTS.end()) {
        std::string rates;
        for (std::string_view rate : BAUD_RATE_TEXTS)
            rates += (rates.empty() ? "" : ", ") + std::string(rate);
        std::fprintf(stderr, "vtm %s: --baud %s is not one of the recorder's rates (%s)\n", command,
                     out.baud.c_str(), rates.c_str());
        return false;
    }
    out.verbose = options.Has("--verbose");
    return true;
}

bool ConnectRecorder(const char* command, RecorderSession& session,
                     const RecorderOptions& options) {
    std::string error;
    if (session.Connect(options.port, options.baud, error)) return true;
    std::fprintf(stderr, "vtm %s: %s\n", command, OneLineReason(error).c_str());
    return false;
}

bool ParseRecorderOptions(const char* command, const std::vector<std::string>& args,
                          RecorderOptions& out) {
    CliOptions options;
    std::string error;
    if (!options.Parse(args, {"--port", "--baud"}, {"--verbose"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", command, error.c_str());
        return false;
    }
    return TakeRecorderOptions(command, options, out);
}

bool FetchFlightList(const char* command, RecorderSession& session, FlightTransfer& transfer) {
    transfer.ForgetList();
    transfer.RequestList();
    // The recorder paces the list on our ACKs, so a quiet line means it has stopped.
    const PumpResult result =
        session.PumpUntil([&] { return transfer.ListReceived(); }, REPLY_TIMEOUT_MS);
    if (result == PumpResult::Done) {
        if (!transfer.ListShortfall().empty())
            std::fprintf(stderr, "vtm %s: %s\n", command, transfer.ListShortfall().c_str());
        return true;
    }
    transfer.ConnectionClosed();
    std::fprintf(stderr, "vtm %s: %s\n", command,
                 result == PumpResult::LineDown ? "the recorder hung up"
                                                : "the recorder did not send its file list");
    return false;
}
