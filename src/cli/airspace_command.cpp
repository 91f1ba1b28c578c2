// `vtm airspace`: IGC flights checked against OpenAir airspace files (`check`), and what a file
// holds and what of it was refused (`list`).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli_options.h"
#include "command.h"
#include "core/airspace/airspace_check.h"
#include "core/common/format_text.h"
#include "core/files/regular_file.h"
#include "core/flights/flight_figures.h"
#include "json_text.h"

namespace {

// Reads OpenAir airspace files and either checks IGC flights against them or lists what one of
// them holds, with the exit status carrying the outcome. A check loads all the airspaces into one
// checker before the first flight is opened, then reads, checks and prints the flights one by one.
// Reports refer to airspaces and fixes by index, so the printing functions take the checker and
// the flight along with the report. Results go to stdout and complaints to stderr, which keeps the
// JSON output parseable line by line.
constexpr const char* COMMAND = "airspace";
// Both subcommands share these two statuses: for a check, SOME means that an airspace was entered;
// for a list, that lines were refused.
constexpr int EXIT_NONE = 0;
constexpr int EXIT_SOME = 1;

// A distance of zero or more in metres.
std::optional<double> ParseMetres(std::string_view text) {
    double value = 0;
    // The fixed format takes no exponent, so "1e3" stops at the "e" and fails the test below that
    // the whole text was consumed. Text such as "50m" fails the same way.
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars accepts "inf" and "nan" as numbers, hence the separate test for a finite value.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

// "H" or "H,V": horizontal and vertical metres.
std::optional<AirspaceMargin> ParseMargin(std::string_view text) {
    AirspaceMargin margin;
    const std::size_t comma = text.find(',');
    // Without a comma the position is npos, and substr(0, npos) is the whole text.
    const auto horizontal = ParseMetres(text.substr(0, comma));
    if (!horizontal) return std::nullopt;
    margin.horizontalMetres = *horizontal;
    if (comma != std::string_view::npos) {
        const auto vertical = ParseMetres(text.substr(comma + 1));
        if (!vertical) return std::nullopt;
        margin.verticalMetres = *vertical;
    }
    return margin;
}

// The OpenAir files a path names: the file itself, or a folder's .txt files by name.
bool AirspaceFiles(const std::filesystem::path& path, std::vector<std::filesystem::path>& files) {
    std::error_code error;
    files = OpenAirFilesAt(path, error);
    if (error) {
        std::fprintf(stderr, "vtm %s: %s cannot be read: %s\n", COMMAND, path.c_str(),
                     error.message().c_str());
        return false;
    }
    if (files.empty()) {
        std::fprintf(stderr, "vtm %s: %s holds no .txt file\n", COMMAND, path.c_str());
        return false;
    }
    return true;
}

// Shows the limits in the words kept from the airspace file, not as heights worked out from them.
std::string LimitsText(const Airspace& airspace) {
    return IgcTextUtf8(airspace.floor.text) + " - " + IgcTextUtf8(airspace.ceiling.text);
}

// A limit with no measured distance becomes a bare null, which a reader can tell apart from a
// distance of 0. Values are rounded to whole metres: 12.6 gives 13.
std::string JsonNumber(const std::optional<double>& value) {
    return value ? FormatText("%.0f", *value) : "null";
}

// Gives the members without the enclosing braces, so that callers can put their own members into
// the same object.
std::string JsonAirspace(const Airspace& airspace) {
    return FormatText("\"name\":%s,\"class\":%s,\"floor\":%s,\"ceiling\":%s",
                      JsonString(airspace.name).c_str(), JsonString(airspace.airspaceClass).c_str(),
                      JsonString(airspace.floor.text).c_str(),
                      JsonString(airspace.ceiling.text).c_str());
}

// The entry holds indexes, so the checker and flight passed here must be the ones the report was
// made from; others would give wrong names and times or read outside the vectors.
std::string JsonInfringement(const Infringement& entry, const AirspaceChecker& checker,
                             const IgcFlight& flight) {
    const DeepestPoint& deepest = entry.deepest;
    const IgcFix& fix = flight.fixes[deepest.fix];
    std::string text = FormatText(
        "{%s,\"entry_utc\":\"%s\",\"exit_utc\":\"%s\",\"deepest\":{\"utc\":\"%s\","
        "\"lat\":%.6f,\"lon\":%.6f,\"inside_m\":%.0f,\"above_floor_m\":%s,"
        "\"below_ceiling_m\":%s}",
        JsonAirspace(checker.Airspaces()[entry.airspace]).c_str(),
        TimeOfDayText(flight.fixes[entry.entryFix].time).c_str(),
        TimeOfDayText(flight.fixes[entry.exitFix].time).c_str(), TimeOfDayText(fix.time).c_str(),
        fix.Latitude(), fix.Longitude(), deepest.insideMetres,
        JsonNumber(deepest.aboveFloorMetres).c_str(),
        JsonNumber(deepest.belowCeilingMetres).c_str());
    // The object is still open at this point, so the note on the height can be added as a last
    // member before the closing brace.
    if (!entry.heightChecked)
        text += FormatText(",\"height\":%s", JsonString(AGL_NOT_CHECKED).c_str());
    return text + "}";
}

// Builds the three lists first and prints the flight as one object on a single line, so several
// flights give one JSON object per line.
void PrintJson(const std::string& path, const AirspaceReport& report,
               const AirspaceChecker& checker, const IgcFlight& flight) {
    std::string infringements, unchecked, near;
    for (const Infringement& entry : report.infringements) {
        // Entries whose height could not be checked go into a list of their own, so a script
        // counting "infringements" does not count them.
        std::string& list = entry.heightChecked ? infringements : unchecked;
        list += (list.empty() ? "" : ",") + JsonInfringement(entry, checker, flight);
    }
    for (const NearMiss& miss : report.nearMisses) {
        const IgcFix& fix = flight.fixes[miss.fix];
        // The comma is chosen from the list as it stands before this item is appended, so the
        // first item gets none.
        near += FormatText(
            "%s{%s,\"utc\":\"%s\",\"lat\":%.6f,\"lon\":%.6f,\"horizontal_m\":%.0f,"
            "\"vertical_m\":%.0f}",
            near.empty() ? "" : ",", JsonAirspace(checker.Airspaces()[miss.airspace]).c_str(),
            TimeOfDayText(fix.time).c_str(), fix.Latitude(), fix.Longitude(), miss.horizontalMetres,
            miss.verticalMetres);
    }
    std::printf(
        "{\"file\":%s,\"infringements\":[%s],\"not_checked\":[%s],\"near_misses\":[%s],"
        "\"flight_levels_from_gnss\":%s}\n",
        JsonString(path).c_str(), infringements.c_str(), unchecked.c_str(), near.c_str(),
        report.pressureFromGnss ? "true" : "false");
}

// The floor and ceiling parts appear when the distance is present. The test is for presence, not
// for a value above zero, so a point exactly on the floor still reads "0 m above the floor".
std::string DeepestText(const DeepestPoint& deepest, const IgcFlight& flight) {
    std::string text =
        FormatText("deepest %s: %.0f m inside",
                   TimeOfDayText(flight.fixes[deepest.fix].time).c_str(), deepest.insideMetres);
    if (deepest.aboveFloorMetres) {
        text += FormatText(", %.0f m above the floor", *deepest.aboveFloorMetres);
    }
    if (deepest.belowCeilingMetres) {
        text += FormatText(", %.0f m below the ceiling", *deepest.belowCeilingMetres);
    }
    return text;
}

void PrintText(const std::string& path, const AirspaceReport& report,
               const AirspaceChecker& checker, const IgcFlight& flight) {
    std::printf("%s\n", path.c_str());
    // Counts height-checked entries alone, while the loop below prints all of them. With three
    // entries, one of them unchecked, the heading says 2 and three lines follow, one ending in the
    // note.
    const auto count = std::count_if(report.infringements.begin(), report.infringements.end(),
                                     [](const Infringement& e) { return e.heightChecked; });
    // count_if returns a signed type, and %zu needs a size_t.
    std::printf("  Infringements  %zu\n", std::size_t(count));
    for (const Infringement& entry : report.infringements) {
        const Airspace& airspace = checker.Airspaces()[entry.airspace];
        // The temporary strings behind these c_str() calls live until the end of the whole
        // statement, so the pointers hold while printf runs.
        std::printf("    %s-%s  %s (%s, %s)  %s%s\n",
                    TimeOfDayText(flight.fixes[entry.entryFix].time).c_str(),
                    TimeOfDayText(flight.fixes[entry.exitFix].time).c_str(),
                    IgcTextUtf8(airspace.name).c_str(), IgcTextUtf8(airspace.airspaceClass).c_str(),
                    LimitsText(airspace).c_str(), DeepestText(entry.deepest, flight).c_str(),
                    entry.heightChecked ? "" : FormatText(" (%s)", AGL_NOT_CHECKED).c_str());
    }
    std::printf("  Near misses    %zu\n", report.nearMisses.size());
    for (const NearMiss& miss : report.nearMisses) {
        const Airspace& airspace = checker.Airspaces()[miss.airspace];
        std::printf("    %s  %s (%s, %s)  %.0f m beside, %.0f m above or below\n",
                    TimeOfDayText(flight.fixes[miss.fix].time).c_str(),
                    IgcTextUtf8(airspace.name).c_str(), IgcTextUtf8(airspace.airspaceClass).c_str(),
                    LimitsText(airspace).c_str(), miss.horizontalMetres, miss.verticalMetres);
    }
    if (report.pressureFromGnss) {
        std::printf(
            "  The flight has no pressure altitude: flight levels were checked with the "
            "GNSS altitude.\n");
    }
}

// A bad option or an airspace file that cannot be read ends the command before any flight is
// checked, since results against part of the airspaces could mislead. A flight that cannot be read
// is reported and the remaining flights still run.
int RunCheck(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {"--airspace", "--margin"}, {"--json"}, error)) {
        std::fprintf(stderr, "vtm %s check: %s\n", COMMAND, error.c_str());
        return EXIT_BAD_USE;
    }
    const auto airspacePath = options.Value("--airspace");
    if (options.Positionals().empty() || !airspacePath) {
        std::fprintf(stderr, "vtm %s check: name IGC files and --airspace FILE.txt or DIR\n",
                     COMMAND);
        return EXIT_BAD_USE;
    }
    AirspaceMargin margin;
    if (const auto text = options.Value("--margin")) {
        const auto parsed = ParseMargin(*text);
        if (!parsed) {
            std::fprintf(stderr,
                         "vtm %s check: the margin is metres (H, or H,V), 0 or more, not %s\n",
                         COMMAND, text->c_str());
            return EXIT_BAD_USE;
        }
        margin = *parsed;
    }
    std::vector<std::filesystem::path> files;
    if (!AirspaceFiles(*airspacePath, files)) return EXIT_BAD_USE;
    std::vector<Airspace> airspaces;
    for (const auto& file : files) {
        OpenAirFile read = ReadOpenAirFile(file);
        if (read.readError != 0) {
            std::fprintf(stderr, "vtm %s check: %s cannot be read: %s\n", COMMAND, file.c_str(),
                         ReadErrorText(read.readError).c_str());
            return EXIT_BAD_USE;
        }
        // Refused lines do not stop the check or change its exit status; the airspaces that were
        // read are used.
        if (read.refusedCount > 0) {
            std::fprintf(stderr,
                         "vtm %s check: %s: lines refused: %zu (vtm airspace list shows them)\n",
                         COMMAND, file.c_str(), read.refusedCount);
        }
        // Moves the airspaces with their boundary points instead of copying them. The error and
        // the refused count have been used by now.
        std::move(read.airspaces.begin(), read.airspaces.end(), std::back_inserter(airspaces));
    }
    // The local vector is given up here; from now on the airspaces are reached through
    // checker.Airspaces(), which the report's indexes refer to.
    const AirspaceChecker checker(std::move(airspaces), margin);

    int exitCode = EXIT_NONE;
    for (const std::string& path : options.Positionals()) {
        const IgcFile file = ReadIgcFile(path);
        // A file that opens but yields no fixes counts as unreadable, so it cannot pass for a
        // flight that entered nothing.
        if (file.seal.readError != 0 || file.flight.fixes.empty()) {
            std::fprintf(stderr, "vtm %s check: %s cannot be read as an IGC flight\n", COMMAND,
                         path.c_str());
            exitCode = EXIT_BAD_USE;
            continue;
        }
        const AirspaceReport report = checker.Check(file.flight);
        if (options.Has("--json")) {
            PrintJson(path, report, checker, file.flight);
        } else {
            PrintText(path, report, checker, file.flight);
        }
        // Puts this flight's result out before the next one is read, which also keeps it in order
        // with messages on stderr.
        std::fflush(stdout);
        const bool some = std::any_of(report.infringements.begin(), report.infringements.end(),
                                      [](const Infringement& e) { return e.heightChecked; });
        // The worst status wins: an unreadable flight overwrites the status, and an entry raises
        // it from EXIT_NONE alone. Flights that are entered, unreadable, entered give 1, 2, 2.
        if (some && exitCode == EXIT_NONE) exitCode = EXIT_SOME;
    }
    return exitCode;
}

// Takes exactly one file and no options; an argument starting with "-" is turned away instead of
// being opened as a file.
int RunList(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].starts_with("-")) {
        std::fprintf(stderr, "vtm %s list: name one OpenAir file\n", COMMAND);
        return EXIT_BAD_USE;
    }
    const OpenAirFile file = ReadOpenAirFile(args[0]);
    if (file.readError != 0) {
        std::fprintf(stderr, "vtm %s list: %s cannot be read: %s\n", COMMAND, args[0].c_str(),
                     ReadErrorText(file.readError).c_str());
        return EXIT_BAD_USE;
    }
    for (const Airspace& airspace : file.airspaces) {
        std::printf("line %zu: %s %s, %s, %zu points\n", airspace.line,
                    IgcTextUtf8(airspace.airspaceClass).c_str(), IgcTextUtf8(airspace.name).c_str(),
                    LimitsText(airspace).c_str(), airspace.boundary.size());
    }
    for (const RefusedLine& refused : file.refused) {
        std::printf("refused line %zu: %s\n", refused.line, IgcTextUtf8(refused.reason).c_str());
    }
    // The stored list of refused lines can be shorter than their count. With 130 refused and 100
    // stored, this reports 30 not shown.
    if (file.refusedCount > file.refused.size()) {
        std::printf("lines refused but not shown: %zu\n", file.refusedCount - file.refused.size());
    }
    std::printf("airspaces read: %zu, lines refused: %zu\n", file.airspaces.size(),
                file.refusedCount);
    // Decided by the full count, not by the lines printed.
    return file.refusedCount == 0 ? EXIT_NONE : EXIT_SOME;
}

int RunAirspace(const std::vector<std::string>& args) {
    // With no arguments, begin() + 1 would lie past the end, so the range starts at end() and is
    // empty.
    const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
    if (!args.empty() && args[0] == "check") return RunCheck(rest);
    if (!args.empty() && args[0] == "list") return RunList(rest);
    std::fprintf(stderr, "vtm %s: name check or list\n", COMMAND);
    return EXIT_BAD_USE;
}

}  // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// files refer to it. The help below repeats the margin defaults and JSON member names as plain
// text, so a change to AirspaceMargin or the JSON functions must be made here too.
extern const CliCommand AIRSPACE_COMMAND = {
    "airspace",
    "IGC flights checked against OpenAir airspace files; what such a file holds",
    "Usage: vtm airspace check FILE.IGC... --airspace FILE.txt|DIR [--json] [--margin H[,V]]\n"
    "       vtm airspace list FILE.txt\n\n"
    "check: every valid fix of each flight against every airspace of the OpenAir file, or of\n"
    "the .txt files in the folder. Inside is decided on the sphere (the boundary's points\n"
    "joined by great circles; arcs and circles drawn with chords at most 5 m inside the curve),\n"
    "between the limits as the contests check them: flight levels against the pressure\n"
    "altitude (the GNSS altitude when the flight has none), heights above sea level against\n"
    "the GNSS altitude. Limits above the ground need the terrain: such an airspace entered is\n"
    "shown as \"above ground: not checked without terrain\" and is no infringement. Prints\n"
    "each infringement (airspace, class, limits, entry and exit time UTC, the deepest point:\n"
    "how far inside, above the floor and below the ceiling) and each near miss (a pass within\n"
    "the margin that never went in: its closest fix). Lines of an airspace file that cannot be\n"
    "read are counted on stderr and the rest is used.\n\n"
    "  --airspace P   an OpenAir file, or a folder of them (*.txt)\n"
    "  --margin H,V   near misses within H metres beside or V metres above or below (default\n"
    "                 100,30; H alone keeps V at 30)\n"
    "  --json         one JSON object per flight on one line: file, infringements (name,\n"
    "                 class, floor, ceiling, entry_utc, exit_utc \"HH:MM:SS\", deepest with utc,\n"
    "                 lat, lon, inside_m, above_floor_m, below_ceiling_m), not_checked (the\n"
    "                 same, for airspaces with limits above the ground), near_misses (name,\n"
    "                 class, floor, ceiling, utc, lat, lon, horizontal_m, vertical_m),\n"
    "                 flight_levels_from_gnss\n\n"
    "list: each airspace the file holds (its AC line, class, name, limits and points) and each\n"
    "line refused, with its number and reason.\n\n"
    "Exit status: check: 0 when no flight entered an airspace, 1 when one did; list: 0 when\n"
    "every line was read, 1 when some were refused; 2 for wrong arguments or a file that\n"
    "cannot be read.\n",
    RunAirspace,
};
