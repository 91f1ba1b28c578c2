// `vtm download`: IGC files from the recorder into a folder, each checked for its seal.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli_options.h"
#include "command.h"
#include "core/flights/download_queue.h"
#include "core/flights/seal.h"
#include "core/link/messages.h"
#include "core/records/record_folders.h"
#include "flight_commands.h"
#include "seal_options.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* COMMAND = "download";

// As `vtm validate`, 2 also when the recorder could not be used.
constexpr int EXIT_NOT_DOWNLOADED = EXIT_UNREADABLE;

std::string EntryName(const sFileEntry& entry) {
    return FieldText(entry.fileName, FILE_NAME_FIELD);
}

// TERM, INT and HUP end the program as they would, without leaving the temporary file of the
// flight coming in behind.
void RemoveTemporaryAndEnd(int signalNumber) {
    // The temporary file goes first, since the raise below ends the program. The signal stays
    // blocked while its handler runs, so the raised one takes effect on return, and the parent
    // process sees an end by that signal rather than a normal exit.
    RemoveDownloadTemporary();
    ::raise(signalNumber);  // the handler was reset to the default action when it was called
}

void RemoveTemporaryOnEndingSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    // Without SA_RESETHAND the raise in the handler would call the handler again instead of ending
    // the program.
    action.sa_flags = SA_RESETHAND;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

// The name for a result line; an empty name would leave the line without a subject.
std::string ShownName(const std::string& name) {
    return name.empty() ? "(no name)" : name;
}

// Takes --dir as given, or else the IGC folder of the data folder, and creates it where needed. On
// false the reason is already printed and folder must not be used.
bool ChooseFolder(const CliOptions& options, fs::path& folder) {
    if (const auto dir = options.Value("--dir")) {
        folder = *dir;
    } else {
        folder = CreateDataFolders(GenericDataLocation()).igc;
        if (folder.empty()) {
            std::fprintf(stderr,
                         "vtm %s: no data folder (set HOME or XDG_DATA_HOME, or use --dir)\n",
                         COMMAND);
            return false;
        }
    }
    std::error_code error;
    // The result of the creation is not looked at: whether a folder is there afterwards decides,
    // which also covers one that existed before. The error_code overloads keep file system errors
    // from throwing.
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "vtm %s: %s is not a folder that can be written to\n", COMMAND,
                     folder.c_str());
        return false;
    }
    return true;
}

// The flights named on the command line, by their Id (index + 1); false when one is unknown.
bool SelectById(const std::vector<std::string>& ids, const std::vector<sFileEntry>& flights,
                std::vector<sFileEntry>& chosen) {
    // The flights are added in the order typed, and an Id given twice adds its flight twice. The
    // first unknown Id ends the selection, before any download starts.
    for (const std::string& text : ids) {
        const auto id = ParseUnsigned(text);
        // Id 3 means index 2. Without the test for zero, *id - 1 would wrap round to 4294967295
        // for Id 0; text that is no number leaves id empty and matches nothing.
        const auto flight = std::find_if(flights.begin(), flights.end(), [&](const auto& f) {
            return id && *id > 0 && f.index == *id - 1;
        });
        if (flight == flights.end()) {
            std::fprintf(stderr, "vtm %s: the recorder has no flight with Id %s\n", COMMAND,
                         text.c_str());
            return false;
        }
        chosen.push_back(*flight);
    }
    return true;
}

// Downloads one flight and prints its result line; the exit status it deserves.
int DownloadOne(RecorderSession& session, FlightTransfer& transfer, const sFileEntry& entry,
                bool& lineLost) {
    // The request only starts the transfer; the outcome arrives through recorder.ended while
    // PumpUntil runs, and the switch turns it into one line and a status.
    ConsoleRecorder& recorder = session.Recorder();
    const std::string name = ShownName(EntryName(entry));
    const bool terminal = isatty(fileno(stdout));
    if (!terminal) std::printf("Downloading %s (%u bytes)\n", name.c_str(), entry.fileSize);
    // Pushes out the line above, which could otherwise stay in the buffer during the transfer when
    // stdout is a file or a pipe.
    std::fflush(stdout);
    // Has to be empty before the request: the wait below ends as soon as ended has a value, so the
    // outcome of the previous flight would pass for this one's.
    recorder.ended.reset();
    recorder.DrawProgressOn(terminal ? stdout : nullptr, name);
    if (!transfer.RequestFile(entry.index)) {
        std::printf("%s not downloaded: the recorder did not take the request\n", name.c_str());
        return EXIT_NOT_DOWNLOADED;
    }
    const PumpResult pumped =
        session.PumpUntil([&] { return recorder.ended.has_value(); }, REPLY_TIMEOUT_MS);
    if (pumped != PumpResult::Done) {
        // Tells RunDownload to stop, as the remaining flights would need the same line. The other
        // failures leave it false and the next flight is tried.
        lineLost = true;
        transfer.ConnectionClosed();  // drops the partial file
        std::printf("%s interrupted: %s\n", name.c_str(),
                    pumped == PumpResult::LineDown ? "the recorder hung up"
                                                   : "the recorder stopped sending");
        return EXIT_NOT_DOWNLOADED;
    }
    const ConsoleRecorder::Ended& ended = *recorder.ended;
    switch (ended.outcome) {
        case TransferOutcome::Validated:
            std::printf("%s validated\n", ended.path.c_str());
            return EXIT_ALL_VALID;
        case TransferOutcome::SealFailed:
            std::printf("%s FAILED\n", ended.path.c_str());
            return EXIT_SEAL_FAILED;
        case TransferOutcome::NotStored:
            std::printf("%s not stored: %s: %s\n", name.c_str(),
                        recorder.LastError().c_str(), recorder.LastReason().c_str());
            return EXIT_NOT_DOWNLOADED;
        case TransferOutcome::Incomplete:
            // An empty path means that no partial file was kept, so the line names none.
            if (ended.path.empty()) {
                std::printf("%s %s\n", name.c_str(), transfer.FileShortfall().c_str());
            } else {
                std::printf("%s %s, kept as %s\n", name.c_str(), transfer.FileShortfall().c_str(),
                            ended.path.c_str());
            }
            return EXIT_NOT_DOWNLOADED;
        // Both leave the switch for the common line at the end.
        case TransferOutcome::Interrupted:
        case TransferOutcome::Cancelled:
            break;
    }
    std::printf("%s interrupted\n", name.c_str());
    return EXIT_NOT_DOWNLOADED;
}

// Everything that can be refused without the recorder is settled first: arguments, seal keys,
// folder. Then it connects, fetches the list, chooses flights from it and downloads them one by
// one.
int RunDownload(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {"--port", "--baud", "--dir", "--key-table"},
                       {"--all", "--new", "--verbose"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_BAD_USE;
    }
    // Each test counts as 0 or 1, so several Ids are one selection. Ids 2 and 5 give 1; --all with
    // --new gives 2 and is refused, as is 0.
    const int selections =
        !options.Positionals().empty() + options.Has("--all") + options.Has("--new");
    if (selections != 1) {
        std::fprintf(stderr, "vtm %s: name the flights by Id, or give --all or --new\n", COMMAND);
        return EXIT_BAD_USE;
    }
    RecorderOptions recorder;
    if (!TakeRecorderOptions(COMMAND, options, recorder)) return EXIT_BAD_USE;
    SealKeys keys;
    if (!TakeSealKeys(COMMAND, options, keys)) return EXIT_NOT_DOWNLOADED;
    fs::path folder;
    if (!ChooseFolder(options, folder)) return EXIT_NOT_DOWNLOADED;

    // The order of declaration matters: link and transfer work through the session and the seal
    // check uses keys by reference, so transfer is destroyed before what it uses.
    RecorderSession session(recorder.verbose);
    session.Recorder().DrawProgressOn(isatty(fileno(stdout)) ? stdout : nullptr, "");
    UartFlightLink link(session.Controller().Link());
    FlightTransfer transfer(link, session.Recorder(), session.Recorder(), folder,
                            [&keys](const fs::path& path) { return CheckIgcSeal(path, keys); });
    session.Controller().SetTransferHandler(&transfer);
    // In place before the first flight can be requested, so that no transfer runs without it.
    RemoveTemporaryOnEndingSignals();
    if (!ConnectRecorder(COMMAND, session, recorder)) return EXIT_NO_RECORDER;
    if (!FetchFlightList(COMMAND, session, transfer)) {
        session.Disconnect();
        return EXIT_NO_RECORDER;
    }

    std::vector<sFileEntry> chosen;
    if (!options.Positionals().empty()) {
        if (!SelectById(options.Positionals(), transfer.Flights(), chosen)) {
            session.Disconnect();
            return EXIT_NOT_DOWNLOADED;
        }
    } else {
        // The same for --all and --new; the loop below skips what --new finds in the folder.
        chosen = transfer.Flights();
    }

    // The flights that did come are downloaded all the same; the missing ones fail the command.
    int exitCode = transfer.ListShortfall().empty() ? EXIT_ALL_VALID : EXIT_NOT_DOWNLOADED;
    bool lineLost = false;
    for (const sFileEntry& entry : chosen) {
        // A skipped flight leaves exitCode as it is, and its seal is not checked again here.
        if (options.Has("--new") && IsFlightDownloaded(folder, entry)) {
            std::printf("%s already downloaded\n", ShownName(EntryName(entry)).c_str());
            continue;
        }
        // The worst status wins: with 0 for validated, 1 for a failed seal and 2 for not stored,
        // results of 1, 0 and 0 end as 1, and a single 2 makes it 2.
        exitCode = std::max(exitCode, DownloadOne(session, transfer, entry, lineLost));
        // The flights after this one get no result line.
        if (lineLost) break;
    }
    session.Disconnect();
    return exitCode;
}

}  // namespace

extern const CliCommand DOWNLOAD_COMMAND = {
    "download",
    "download flights from the recorder and check their seals",
    "Usage: vtm download --port PORT (ID... | --all | --new) [--dir DIR] [--baud RATE]\n"
    "                    [--key-table FILE] [--verbose]\n\n"
    "Downloads IGC files from the recorder into a folder and checks the electronic seal of\n"
    "each. One result line per file: its path with \"validated\" or \"FAILED\", or why it was\n"
    "not stored. A file is written under a temporary name and takes its own name only when it\n"
    "is complete, so a broken transfer leaves an earlier copy in place. Ctrl+C stops at once:\n"
    "the files already stored stay, the one coming in is removed.\n\n"
    "  ID...            the flights with these Ids (the Id column of `vtm flights`)\n"
    "  --all            every flight on the recorder\n"
    "  --new            the flights whose file is not in the folder with the same size\n"
    "  --dir DIR        the folder (default: the IGC folder of the data folder)\n"
    "  --port PORT      the recorder's serial port (a name such as ttyACM0, or a path)\n"
    "  --baud RATE      9600, 19200, 38400, 57600, 115200 (default) or 256000\n"
    "  --key-table FILE the recorders' key table to check the seals with\n"
    "  --verbose        show the connection's status texts and debug lines on stderr\n\n"
    "A list or file that arrives short (a frame spoilt on the line) is asked for again up to\n"
    "three times; a file that stays short is kept only as NAME.partial, with a line saying\n"
    "\"transfer incomplete: N of M bytes\", and a list that stays short is reported.\n\n"
    "Exit status: 0 when every file is validated, 1 when a seal failed, 2 when a file was not\n"
    "stored or came incomplete, the list was incomplete, the recorder could not be used, or\n"
    "the command was used wrongly.\n",
    RunDownload,
};
