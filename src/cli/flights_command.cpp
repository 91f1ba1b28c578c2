// `vtm flights`: the recorder's list of flights as a table, newest first as the window lists them.
#include <algorithm>
#include <cstdio>

#include "cli_options.h"
#include "command.h"
#include "core/records/latin1.h"
#include "flight_commands.h"

namespace {

constexpr const char* COMMAND = "flights";

struct Column {
    const char* header;
    bool rightAligned;
};
// The position links a title to its cell: entry c heads row[c] of FlightRowTexts, so the order has
// to follow that of FileEntryRowTexts. Too many entries do not compile; too few leave a null
// header.
constexpr Column COLUMNS[FLIGHT_COLUMN_COUNT] = {
    {"Id", true},         {"File", false},     {"File size", true}, {"Date", false},
    {"Pilot", false},     {"Take off", false}, {"Landing", false},  {"Duration", false},
    {"Task name", false}, {"Wpt num", true},   {"Distance", true},
};

// Characters on the terminal, not bytes.
std::size_t Utf8Length(const std::string& text) {
    // In UTF-8 every byte after the first of a character has the form 10xxxxxx. These are left
    // out: é is C3 A9, two bytes, and counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Measures first, then prints: a column is as wide as its longest text, the header included.
void PrintTable(const std::vector<FlightRowTexts>& rows) {
    std::size_t widths[FLIGHT_COLUMN_COUNT];
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) {
        widths[c] = Utf8Length(COLUMNS[c].header);
        for (const FlightRowTexts& row : rows) widths[c] = std::max(widths[c], Utf8Length(row[c]));
    }
    auto printRow = [&](auto textOf) {
        std::string line;
        for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) {
            const std::string text = textOf(c);
            // Cannot go below zero, because widths[c] is the largest length in the column.
            // printf's own padding would count bytes and shift rows with accents.
            const std::string pad(widths[c] - Utf8Length(text), ' ');
            if (c > 0) line += "  ";
            line += COLUMNS[c].rightAligned ? pad + text : text + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    };
    printRow([](int c) { return std::string(COLUMNS[c].header); });
    for (const FlightRowTexts& row : rows) printRow([&](int c) { return row[c]; });
}

int RunFlights(const std::vector<std::string>& args) {
    RecorderOptions recorder;
    if (!ParseRecorderOptions(COMMAND, args, recorder)) return EXIT_BAD_USE;

    RecorderSession session(recorder.verbose);
    // The list alone writes no file.
    UartFlightLink link(session.Controller().Link());
    // An empty folder and a check that gives a default verdict will do, since no file is requested
    // here.
    FlightTransfer transfer(link, session.Recorder(), session.Recorder(), {},
                            [](const auto&) { return SealVerdict{}; });
    session.Controller().SetTransferHandler(&transfer);
    if (!ConnectRecorder(COMMAND, session, recorder)) return EXIT_NO_RECORDER;
    const bool listed = FetchFlightList(COMMAND, session, transfer);
    // The line is not needed any longer; the flights received stay in transfer and are read from
    // there below.
    session.Disconnect();
    if (!listed) return EXIT_NO_RECORDER;
    // A short list is still printed, but the status says so.
    const int exitCode = transfer.ListShortfall().empty() ? 0 : EXIT_NO_RECORDER;

    const std::vector<sFileEntry>& received = transfer.Flights();
    if (received.empty()) {
        // With a short list an empty result does not prove that the recorder is empty, so nothing
        // is claimed.
        if (exitCode == 0) std::printf("No flights on the recorder.\n");
        return exitCode;
    }
    // The recorder sends its oldest flight first; the window puts each arrival on top.
    std::vector<FlightRowTexts> rows;
    for (auto entry = received.rbegin(); entry != received.rend(); ++entry) {
        FlightRowTexts texts = FileEntryRowTexts(*entry);
        // Converted before PrintTable, whose widths and output count on UTF-8.
        for (std::string& text : texts) text = Latin1ToUtf8(text);
        rows.push_back(texts);
    }
    PrintTable(rows);
    return exitCode;
}

}  // namespace

extern const CliCommand FLIGHTS_COMMAND = {
    "flights",
    "list the flights stored on the recorder",
    "Usage: vtm flights --port PORT [--baud RATE] [--verbose]\n\n"
    "Connects to the recorder and prints its list of IGC files as a table, newest first as\n"
    "the window lists them (the last file the recorder sends on top). The Id column names a\n"
    "flight for `vtm download`. A list that stays short of the count the recorder announced\n"
    "is shown as far as it came, with \"list incomplete: N of M entries\" on stderr.\n\n"
    "  --port PORT  the recorder's serial port (a name such as ttyACM0, or a path)\n"
    "  --baud RATE  9600, 19200, 38400, 57600, 115200 (default) or 256000\n"
    "  --verbose    show the connection's status texts and debug lines on stderr\n\n"
    "Exit status: 0 listed, 2 wrong arguments, no recorder, or a list that stayed short.\n",
    RunFlights,
};
