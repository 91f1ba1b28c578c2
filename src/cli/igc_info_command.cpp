// `vtm igc-info`: the figures of IGC files, as text or one JSON object per file.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/common/format_text.h"
#include "core/flights/flight_figures.h"
#include "json_text.h"
#include "seal_options.h"

namespace {

// Used as the prefix of the messages on stderr and passed to TakeSealKeys. The command table at
// the end spells the same name out again, so the two must be changed together.
constexpr const char* COMMAND = "igc-info";

// The format function runs only when there is a value, so the formatters below can take a plain
// number and need no check of their own. The null is returned bare; any quotes have to come from
// the formatter.
template <typename T, typename Format>
std::string OrNull(const std::optional<T>& value, Format format) {
    return value ? format(*value) : "null";
}

std::string JsonTime(const std::optional<std::int32_t>& time) {
    // The quotes are added inside the formatter, so a missing time prints as the JSON value null
    // and not as the text "null".
    return OrNull(time, [](std::int32_t t) { return "\"" + TimeOfDayText(t) + "\""; });
}

std::string JsonNumber(const std::optional<std::int32_t>& value) {
    return OrNull(value, [](std::int32_t v) { return std::to_string(v); });
}

std::string JsonRate(const std::optional<double>& value) {
    // Two decimals are kept whatever the value, so a rate of 1.5 prints as 1.50.
    return OrNull(value, [](double v) { return FormatText("%.2f", v); });
}

// Prints one object on one line. Free texts go through JsonString, which adds their quotes, so
// their placeholders are a bare %s. The seal's state stands in quotes written into the format and
// is not escaped, so SealStateName must return names without quotes or backslashes.
void PrintJson(const std::string& path, const IgcFile& file, const FlightFigures& f) {
    const IgcFlight& flight = file.flight;
    std::string task = "[";
    for (std::size_t i = 0; i < f.taskNames.size(); ++i) {
        // The comma goes before each name but the first, so names A and B give ["A","B"] and an
        // empty task gives [].
        task += (i ? "," : "") + JsonString(f.taskNames[i]);
    }
    task += "]";
    // The arguments follow the order of the placeholders, so a new key needs its argument at the
    // same position. The temporary strings behind the c_str() calls live until printf returns,
    // which is why they need no variables.
    std::printf(
        "{\"file\":%s,\"date\":%s,\"pilot\":%s,\"glider_type\":%s,\"glider_id\":%s,"
        "\"competition_id\":%s,\"fixes\":%zu,\"valid_fixes\":%zu,\"first_fix\":%s,"
        "\"last_fix\":%s,\"takeoff\":%s,\"landing\":%s,\"flight_time_s\":%d,"
        "\"max_pressure_alt_m\":%s,\"max_gnss_alt_m\":%s,\"min_pressure_alt_m\":%s,"
        "\"best_climb_30s\":%s,\"worst_sink_30s\":%s,\"track_km\":%.3f,\"task\":%s,"
        "\"task_km\":%.3f,\"seal\":\"%s\",\"skipped_lines\":%zu}\n",
        JsonString(path).c_str(),
        flight.date ? ("\"" + IgcDateText(*flight.date) + "\"").c_str() : "null",
        JsonString(flight.pilot).c_str(), JsonString(flight.gliderType).c_str(),
        JsonString(flight.gliderId).c_str(), JsonString(flight.competitionId).c_str(), f.fixes,
        f.validFixes, JsonTime(f.firstFix).c_str(), JsonTime(f.lastFix).c_str(),
        JsonTime(f.takeOff).c_str(), JsonTime(f.landing).c_str(), f.flightTimeS,
        JsonNumber(f.maxPressureAltitude).c_str(), JsonNumber(f.maxGnssAltitude).c_str(),
        JsonNumber(f.minPressureAltitude).c_str(), JsonRate(f.bestClimb30s).c_str(),
        JsonRate(f.worstSink30s).c_str(), f.trackKm, task.c_str(), f.taskKm,
        SealStateName(file.seal.result), flight.skippedLines);
}

void PrintText(const std::string& path, const IgcFile& file, const FlightFigures& f) {
    std::printf("%s\n", path.c_str());
    for (const FigureRow& row : FigureRows(file, f)) {
        // Labels are padded to 17 bytes so that the values line up; a longer label is not cut but
        // moves its value to the right.
        std::printf("  %-17s %s\n", row.label.c_str(), row.value.c_str());
    }
}

int RunIgcInfo(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    // The first list names the options that take a value, the second the plain switches.
    if (!options.Parse(args, {"--key-table"}, {"--json"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_BAD_USE;
    }
    if (options.Positionals().empty()) {
        std::fprintf(stderr, "vtm %s: name at least one IGC file\n", COMMAND);
        return EXIT_BAD_USE;
    }
    SealKeys keys;
    // The keys are loaded once, before the loop. A key table that cannot be used ends the command
    // before any file is read.
    if (!TakeSealKeys(COMMAND, options, keys)) return EXIT_UNREADABLE;

    // The exit code covers all the files and only rises: by the usage text 0 is all valid, 1 a
    // failed seal, 2 an unreadable file.
    int exitCode = EXIT_ALL_VALID;
    for (const std::string& path : options.Positionals()) {
        const IgcFile file = ReadIgcFile(path, keys);
        if (file.seal.result == SealResult::Unreadable) {
            std::fprintf(stderr, "vtm %s: %s cannot be read: %s\n", COMMAND, path.c_str(),
                         SealReasonText(file.seal).c_str());
            exitCode = EXIT_UNREADABLE;
            // One unreadable file does not stop the others from being printed.
            continue;
        }
        // With max, a failed seal cannot lower an earlier result: an unreadable file followed by a
        // failed seal stays at 2. The file goes on to have its figures printed, as the seal says
        // nothing about whether they can be computed.
        if (!file.seal.Valid()) exitCode = std::max(exitCode, EXIT_SEAL_FAILED);
        // Such a file has no figures to give.
        if (!HoldsFlight(file)) {
            // The reason goes to stderr in both output modes, so stdout carries figures only. With
            // --json there can therefore be fewer lines than files named.
            std::fprintf(stderr, "vtm %s: %s: %s\n", COMMAND, path.c_str(),
                         SealReasonText(file.seal).c_str());
            continue;
        }
        const FlightFigures figures = ComputeFigures(file.flight);
        if (options.Has("--json")) {
            PrintJson(path, file, figures);
        } else {
            PrintText(path, file, figures);
        }
    }
    return exitCode;
}

}  // namespace

// A const at namespace scope is private to its source file by default; extern makes the entry
// visible to the rest of the program.
extern const CliCommand IGC_INFO_COMMAND = {
    "igc-info",
    "the figures of IGC files: fixes, times, altitudes, track, task, seal",
    "Usage: vtm igc-info [--json] [--key-table FILE] FILE...\n\n"
    "Prints the figures of each IGC file: date, pilot and glider, fixes, take-off and landing,\n"
    "flight time, altitudes, the best 30 s climb and worst 30 s sink, the distance along the\n"
    "track, the declared task (its points from the start to the finish and its distance), the\n"
    "electronic seal and the number of lines that could not be read. Times are UTC.\n\n"
    "The take-off is the start of the movement that led to flight (30 km/h over the ground,\n"
    "or 1 m/s up or down, over 30 s); the landing is the first fix after it from which the\n"
    "glider stays at rest for a minute, no higher than 100 m above the take-off, else the last\n"
    "fix: a gap in the fixes or slow flight is no landing. Fixes marked V (no GNSS fix) count\n"
    "for the pressure altitude only. A file is read when its B records are, whatever its A\n"
    "record; an A record of another recorder only fails the seal.\n\n"
    "  --json            one JSON object per file, on one line, with the keys file, date,\n"
    "                    pilot, glider_type, glider_id, competition_id, fixes, valid_fixes,\n"
    "                    first_fix, last_fix, takeoff, landing, flight_time_s,\n"
    "                    max_pressure_alt_m, max_gnss_alt_m, min_pressure_alt_m,\n"
    "                    best_climb_30s, worst_sink_30s, track_km, task, task_km, seal,\n"
    "                    skipped_lines (null where a file gives no value); seal is \"valid\",\n"
    "                    \"failed\" (changed after it was sealed), \"no_seal\", \"other_maker\",\n"
    "                    \"unknown_key\" (no key for its serial) or \"line_too_long\"\n"
    "  --key-table FILE  the recorders' key table to check the seals with\n\n"
    "Exit status: 0 when every file is validated, 1 when any seal failed, 2 when a file could\n"
    "not be read (or the key table could not be used) and when the command was used wrongly.\n",
    RunIgcInfo,
};
