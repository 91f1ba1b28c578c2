// `vtm logbook`: the pilot's logbook in the data folder: add IGC files, list the flights, their
// totals, the licence currency, and export them for a spreadsheet.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/common/format_text.h"
#include "core/files/atomic_file.h"
#include "core/flights/flight_figures.h"
#include "core/logbook/logbook.h"
#include "core/records/record_folders.h"
#include "json_text.h"

namespace {

constexpr const char* COMMAND = "logbook";
// Kept apart from EXIT_BAD_USE so that a script can tell a logbook or file problem from wrong
// arguments.
constexpr int EXIT_FAILED = 1;

// For wrong arguments. It returns the exit code so that a caller can print and leave in one
// statement. The actions call it before they open the logbook, so a mistyped command neither
// creates nor fills one.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "vtm %s: %s\n", COMMAND, why.c_str());
    return EXIT_BAD_USE;
}

// For a failure of the logbook or of a file. The helpers that return bool call it for the message
// alone and drop the code; their callers then return EXIT_FAILED.
int Fail(const std::string& why) {
    std::fprintf(stderr, "vtm %s: %s\n", COMMAND, why.c_str());
    return EXIT_FAILED;
}

// The width of a UTF-8 text in characters.
std::size_t Width(const std::string& text) {
    std::size_t width = 0;
    // Counts each byte except the UTF-8 continuation bytes, whose top two bits are 10. The letter
    // é is the bytes C3 A9 and counts as one. The width in a printf format would count it as two
    // and shift the columns.
    for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

// The widths are minimums: a longer cell is printed whole and pushes the rest of its row to the
// right. The last cell is not padded, so widths may be one entry shorter than cells, as it is in
// the tables below.
void PrintRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        // Must come before widths[i] is read, as there is no width for the last cell.
        if (i + 1 == cells.size()) break;
        if (Width(cells[i]) < widths[i]) line.append(widths[i] - Width(cells[i]), ' ');
        // The gap is added even when the last cell is empty, for instance a flight without
        // remarks; the loop below takes such trailing spaces off again.
        line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
}

// Gives hours and minutes, with the seconds cut and not rounded: 5459 s is 1:30. The hours do not
// wrap at a day, so a total of 90000 s is 25:00. The casts are there because std::int64_t need not
// be long long, which the format expects.
std::string Duration(std::int64_t seconds) {
    return FormatText("%lld:%02lld", (long long)(seconds / 3600), (long long)(seconds / 60 % 60));
}

// What an action needs while the logbook is open. After OpenLogbook, reading points into store, so
// the object must stay where it is: a copy or a move would leave the pointer on the old store. It
// is therefore created by the caller and filled in place.
struct OpenedLogbook {
    std::unique_ptr<Logbook> logbook;
    FlightReadOptions reading;
    WaypointStore store;
};

// The data folder's logbook; a new one (or one rebuilt after a rescue) takes the flights of the
// IGC folder and of the folders added before.
bool OpenLogbook(OpenedLogbook& opened, std::optional<ContestRules> rules) {
    const DataFolders folders = CreateDataFolders(GenericDataLocation());
    if (folders.data.empty()) {
        Fail("no data folder: neither XDG_DATA_HOME nor HOME is set");
        return false;
    }
    // Place names come from the store; without one the places are coordinates.
    LoadStore(opened.store, folders.data / STORE_FILE_NAME);
    // A pointer to the member, not to a local, so that it is still valid when the caller adds
    // files after this function has returned.
    opened.reading.waypoints = &opened.store.waypoints;
    // Without rules the default of FlightReadOptions stands. Of the actions only add passes rules
    // on; the others give nullopt.
    if (rules) opened.reading.scoring.rules = *rules;

    const std::filesystem::path path = folders.data / LOGBOOK_FILE_NAME;
    LogbookRescue rescue;
    std::string error;
    // There are two separate results to look at: the returned pointer is null when there is no
    // usable logbook, while rescue can report a problem even though opening succeeded. The rescue
    // message is therefore printed before and apart from the check for null.
    opened.logbook = Logbook::Open(path, std::time(nullptr), rescue, error);
    if (!rescue.problem.empty())
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, LogbookRescueMessage(path, rescue).c_str());
    if (!opened.logbook) {
        Fail(error);
        return false;
    }
    // This applies to whichever action opens the logbook first, so even list or totals can read
    // IGC files here before it prints. The count goes to stderr and leaves JSON lines on stdout
    // undisturbed.
    if (opened.logbook->Rebuilding()) {
        std::vector<std::filesystem::path> sources = opened.logbook->Folders(error);
        std::error_code missing;
        // The overload with an error code does not throw, so a folder that is absent or cannot be
        // examined is simply left out of the sources.
        if (std::filesystem::is_directory(folders.igc, missing)) sources.push_back(folders.igc);
        const AddSummary summary = opened.logbook->Add(sources, opened.reading);
        if (summary.added > 0)
            std::fprintf(stderr, "vtm %s: %zu flights taken from the IGC folders\n", COMMAND,
                         summary.added);
    }
    return true;
}

// Needs a logbook that OpenLogbook has opened, since the pointer is used without a check.
bool ReadFlights(OpenedLogbook& opened, std::vector<LogbookFlight>& flights) {
    std::string error;
    flights = opened.logbook->Flights(error);
    // The error text alone tells failure from success. An empty list without an error is a logbook
    // with no flights, and the actions carry on with it.
    if (error.empty()) return true;
    Fail("cannot read the logbook: " + error);
    return false;
}

int RunAdd(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {"--rules"}, {}, error)) return Refuse(error);
    if (options.Positionals().empty()) return Refuse("name at least one IGC file or folder");
    std::optional<ContestRules> rules;
    if (const auto name = options.Value("--rules")) {
        // Parsed before the logbook is opened, so a wrong name changes nothing. Without the
        // option, rules stays empty and the default applies.
        rules = ParseContestRules(*name);
        if (!rules) return Refuse("the rules are xcontest, olc or weglide, not " + *name);
    }
    OpenedLogbook opened;
    if (!OpenLogbook(opened, rules)) return EXIT_FAILED;
    const std::vector<std::filesystem::path> paths(options.Positionals().begin(),
                                                   options.Positionals().end());
    const AddSummary summary = opened.logbook->Add(paths, opened.reading);
    // The problems go to stderr one by one, the counts to stdout as a single line.
    for (const std::string& problem : summary.problems)
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, problem.c_str());
    std::printf("added %zu, known %zu, unreadable %zu\n", summary.added, summary.known,
                summary.unreadable);
    // Files already known are no failure: 3 added, 2 known and 0 unreadable exits with 0, while a
    // single unreadable file makes it 1 however many were added.
    return summary.unreadable == 0 ? 0 : EXIT_FAILED;
}

// Returns the object without a line end, which the caller adds. A missing date or time becomes
// null, but a missing text stays a string and prints as "". The launch method and the hash are put
// between quotes without escaping, so they must be free of quotes and backslashes.
std::string FlightJson(const LogbookFlight& f) {
    const auto text = [](const std::string& value) { return JsonString(value); };
    const auto time = [](const std::optional<std::int32_t>& t) {
        return t ? "\"" + TimeOfDayText(*t) + "\"" : std::string("null");
    };
    // Placeholders and arguments must stay in step. The temporary strings behind c_str() last
    // until FormatText returns its own string.
    return FormatText(
        "{\"date\":%s,\"pilot\":%s,\"copilot\":%s,\"glider_type\":%s,\"registration\":%s,"
        "\"competition_id\":%s,\"take_off\":%s,\"take_off_place\":%s,\"landing\":%s,"
        "\"landing_place\":%s,\"duration_s\":%d,\"launch\":\"%s\",\"score\":%.2f,"
        "\"score_rules\":%s,\"score_quick\":%s,\"distance_km\":%.2f,\"task\":%s,\"task_km\":%.1f,\"seal\":%s,"
        "\"training\":%s,\"passenger\":%s,\"remarks\":%s,\"file\":%s,\"sha256\":\"%s\"}",
        f.date ? ("\"" + IgcDateText(*f.date) + "\"").c_str() : "null", text(f.Pilot()).c_str(),
        text(f.Copilot()).c_str(), text(f.gliderType).c_str(), text(f.registration).c_str(),
        text(f.competitionId).c_str(), time(f.takeOff).c_str(), text(f.takeOffPlace).c_str(),
        time(f.landing).c_str(), text(f.landingPlace).c_str(), f.durationS,
        LaunchMethodName(f.Launch()), f.score, text(f.scoreRules).c_str(),
        f.scoreQuick ? "true" : "false", f.scoreKm,
        text(f.taskName).c_str(), f.taskKm, text(f.seal).c_str(),
        f.notes.training ? "true" : "false", text(f.notes.passenger).c_str(),
        text(f.notes.remarks).c_str(), text(f.path).c_str(), f.hash.c_str());
}

int RunList(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    if (!options.Parse(args, {"--year", "--glider"}, {"--json"}, error)) return Refuse(error);
    std::optional<std::uint32_t> year;
    if (const auto text = options.Value("--year")) {
        // Checked before the logbook is opened, as are the other arguments in this file.
        year = ParseUnsigned(*text);
        if (!year) return Refuse("--year " + *text + " is not a year");
    }
    const auto glider = options.Value("--glider");
    OpenedLogbook opened;
    std::vector<LogbookFlight> flights;
    // The order matters: when opening fails, the second call is skipped and the null logbook is
    // not touched.
    if (!OpenLogbook(opened, std::nullopt) || !ReadFlights(opened, flights)) return EXIT_FAILED;

    // Eight widths for nine columns; Remarks comes last and runs on freely. The header and the
    // rows share them, so a new column has to be added to all three.
    const std::vector<std::size_t> widths = {10, 8, 6, 10, 20, 11, 20, 8};
    if (!options.Has("--json"))
        PrintRow(
            {"Date", "Take-off", "Time", "Glider", "Pilot", "Launch", "From", "Score", "Remarks"},
            widths);
    for (const LogbookFlight& f : flights) {
        // A flight without a date matches no year, so it is listed only when --year is not given.
        if (year && (!f.date || f.date->year != int(*year))) continue;
        // The registration has to match exactly, including upper and lower case.
        if (glider && f.registration != *glider) continue;
        if (options.Has("--json")) {
            std::printf("%s\n", FlightJson(f).c_str());
            continue;
        }
        // A dash marks a missing date, take-off or score. Whether there is a score is told by
        // scoreRules, not by the number, so a score of 0.00 still shows. The sign ≈ marks a quick
        // score; it takes three bytes, but Width counts it as one, so the column stays aligned.
        PrintRow({f.date ? IgcDateText(*f.date) : "-",
                  f.takeOff ? TimeOfDayText(*f.takeOff).substr(0, 5) : "-", Duration(f.durationS),
                  f.registration, f.Pilot(), LaunchMethodName(f.Launch()), f.takeOffPlace,
                  f.scoreRules.empty() ? "-"
                                       : FormatText(f.scoreQuick ? "≈ %.2f" : "%.2f", f.score),
                  f.notes.remarks},
                 widths);
    }
    return 0;
}

int RunTotals(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    if (!options.Parse(args, {"--by"}, {"--json"}, error)) return Refuse(error);
    // Stays at All when --by is absent, which also leaves out the key column and the JSON key.
    TotalsBy by = TotalsBy::All;
    if (const auto text = options.Value("--by")) {
        if (*text == "year") {
            by = TotalsBy::Year;
        } else if (*text == "glider") {
            by = TotalsBy::Glider;
        } else if (*text == "pilot") {
            by = TotalsBy::Pilot;
        } else {
            return Refuse("--by is year, glider or pilot, not " + *text);
        }
    }
    OpenedLogbook opened;
    std::vector<LogbookFlight> flights;
    if (!OpenLogbook(opened, std::nullopt) || !ReadFlights(opened, flights)) return EXIT_FAILED;

    const bool keyed = by != TotalsBy::All;
    // The launch columns are named by hand, while the rows below fill them by walking
    // LAUNCH_METHODS. The order of that list must match these names, with Unknown after it.
    std::vector<std::string> header = {"Flights", "Hours", "Aerotow", "Winch", "Self-launch",
                                       "Bungee",  "Car",   "Unknown", "km"};
    std::vector<std::size_t> widths = {7, 8, 7, 5, 11, 6, 3, 7};
    if (keyed) {
        // The key's heading and its width are both inserted at the front, so the other columns
        // keep their pairing. The rows do the same by pushing the key first.
        header.insert(header.begin(), by == TotalsBy::Year     ? "Year"
                                      : by == TotalsBy::Glider ? "Glider"
                                                               : "Pilot");
        widths.insert(widths.begin(), 20);
    }
    if (!options.Has("--json")) PrintRow(header, widths);
    for (const LogbookTotal& total : LogbookTotals(flights, by)) {
        // The counts are indexed by the enum's own value, so the launches array needs a slot for
        // each method, Unknown included.
        const auto launches = [&](LaunchMethod m) { return total.launches[std::size_t(m)]; };
        if (options.Has("--json")) {
            // Each entry starts with a comma because it follows the unknown count, which the
            // format prints first. One unknown launch and three by a method called winch would
            // give {"unknown":1,"winch":3}.
            std::string byMethod;
            for (const LaunchMethod m : LAUNCH_METHODS)
                byMethod += FormatText(",\"%s\":%zu", LaunchMethodName(m), launches(m));
            std::printf(
                "{%s\"flights\":%zu,\"seconds\":%lld,\"launches\":{\"unknown\":%zu%s},"
                "\"km\":%.2f}\n",
                keyed ? ("\"key\":" + JsonString(total.key) + ",").c_str() : "", total.flights,
                (long long)total.seconds, launches(LaunchMethod::Unknown), byMethod.c_str(),
                total.km);
            continue;
        }
        std::vector<std::string> row;
        // A total without a key, such as flights with no registration, shows a dash here; in JSON
        // the key stays an empty string.
        if (keyed) row.push_back(total.key.empty() ? "-" : total.key);
        row.push_back(std::to_string(total.flights));
        row.push_back(Duration(total.seconds));
        // Unknown is not part of this list and gets its own cell afterwards, under the heading
        // next to last.
        for (const LaunchMethod m : LAUNCH_METHODS) row.push_back(std::to_string(launches(m)));
        row.push_back(std::to_string(launches(LaunchMethod::Unknown)));
        row.push_back(FormatText("%.1f", total.km));
        PrintRow(row, widths);
    }
    return 0;
}

int RunCurrency(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    if (!options.Parse(args, {"--today"}, {"--json"}, error)) return Refuse(error);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The default day is the one on the local calendar, not the UTC day of the flight times.
    // localtime_r writes into the caller's buffer and not into shared storage.
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 stand for January 2000.
    IgcDate today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    if (const auto text = options.Value("--today")) {
        const auto date = ParseDateText(*text);
        if (!date) return Refuse("--today " + *text + " is no date YYYY-MM-DD");
        today = *date;
    }
    OpenedLogbook opened;
    std::vector<LogbookFlight> flights;
    if (!OpenLogbook(opened, std::nullopt) || !ReadFlights(opened, flights)) return EXIT_FAILED;

    // The rules get the whole logbook and not a selection, and --today replaces only the day they
    // are checked for.
    for (const CurrencyRule& rule : CheckCurrency(flights, today)) {
        // An empty text stands for no date, which the JSON branch turns into null.
        const std::string until = rule.holdsUntil ? IgcDateText(*rule.holdsUntil) : "";
        if (options.Has("--json")) {
            std::printf(
                "{\"name\":%s,\"rule\":%s,\"need\":%s,\"met\":%s,\"missing\":%s,"
                "\"holds_until\":%s}\n",
                JsonString(rule.name).c_str(), JsonString(rule.rule).c_str(),
                JsonString(rule.need).c_str(), rule.met ? "true" : "false",
                JsonString(rule.missing).c_str(),
                until.empty() ? "null" : ("\"" + until + "\"").c_str());
        } else if (rule.met) {
            std::printf("%-12s %-12s current until %s  (%s)\n", rule.name.c_str(),
                        rule.rule.c_str(), until.c_str(), rule.need.c_str());
        } else {
            std::printf("%-12s %-12s NOT current: missing %s  (%s)\n", rule.name.c_str(),
                        rule.rule.c_str(), rule.missing.c_str(), rule.need.c_str());
        }
    }
    return 0;
}

int RunExport(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    if (!options.Parse(args, {"--csv"}, {}, error)) return Refuse(error);
    const auto file = options.Value("--csv");
    // --csv is written as an option but export cannot do without it, so its absence is refused
    // before the logbook is opened.
    if (!file) return Refuse("name the file: export --csv FILE");
    OpenedLogbook opened;
    std::vector<LogbookFlight> flights;
    if (!OpenLogbook(opened, std::nullopt) || !ReadFlights(opened, flights)) return EXIT_FAILED;
    // The logbook is read in full before the file is written, so a failed read leaves an existing
    // export as it was. The message takes its cause from errno, so no other call should come
    // between the failure and its use.
    if (!WriteFileAtomically(*file, LogbookCsv(flights)))
        return Fail("cannot write " + *file + ": " + std::strerror(errno));
    std::printf("%zu flights written to %s\n", flights.size(), file->c_str());
    return 0;
}

int RunLogbook(const std::vector<std::string>& args) {
    // Has to come first: front() and begin() + 1 below are valid only when there is at least one
    // argument.
    if (args.empty()) return Refuse("name what to do: add, list, totals, currency or export");
    // The action's name is taken off, so each action parses only its own options and an option
    // placed before the action is refused as an unknown action.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::string& action = args.front();
    if (action == "add") return RunAdd(rest);
    if (action == "list") return RunList(rest);
    if (action == "totals") return RunTotals(rest);
    if (action == "currency") return RunCurrency(rest);
    if (action == "export") return RunExport(rest);
    return Refuse("no such action: " + action + " (add, list, totals, currency, export)");
}

}  // namespace

// Declared extern because a const at namespace scope is otherwise private to this source file.
extern const CliCommand LOGBOOK_COMMAND = {
    "logbook",
    "the pilot's logbook of the IGC folders: add flights, list, totals, currency, CSV",
    "Usage: vtm logbook add [--rules xcontest|olc|weglide] DIR|FILE...\n"
    "       vtm logbook list [--year Y] [--glider REG] [--json]\n"
    "       vtm logbook totals [--by year|glider|pilot] [--json]\n"
    "       vtm logbook currency [--today YYYY-MM-DD] [--json]\n"
    "       vtm logbook export --csv FILE\n\n"
    "The logbook is a database in the data folder (logbook.sqlite) that indexes the IGC files\n"
    "and keeps what only the pilot knows; the notes are also kept in logbook-notes.txt beside\n"
    "it. A flight is known by its content: a copy or a renamed file is the same flight, a\n"
    "changed file a new version. A logbook that cannot be opened is moved aside, with a\n"
    "message, and rebuilt from the IGC folders and the notes.\n\n"
    "  add       reads the IGC files named and those in the folders named (the folders are\n"
    "            remembered): date, crew, glider, take-off and landing with their places (a\n"
    "            waypoint of the store within 2 km, else the coordinates), duration, launch\n"
    "            method, a first contest score (--rules, default xcontest), the declared task\n"
    "            and the seal. A file unchanged since the last add is not read again. Prints\n"
    "            added, known and unreadable.\n"
    "  list      the flights, newest first; --year and --glider (registration) select\n"
    "  totals    flights, hours, launches by method and contest kilometres, all together or\n"
    "            by year, glider or pilot\n"
    "  currency  the sailplane licence's recency: as pilot in command (SFCL.160: 5 h as PIC,\n"
    "            15 launches and 2 training flights in 24 months), for passengers\n"
    "            (SFCL.160(e): 3 launches in 90 days) and per launch method used (SFCL.155: 5\n"
    "            launches in 24 months, bungee and car 2); each says until when it holds or\n"
    "            what is missing. --today checks another day.\n"
    "  export    one CSV row a flight, the columns named in the first row (UTF-8, RFC 4180)\n"
    "  --json    one JSON object per flight, total or rule, on one line\n\n"
    "Exit status: 0 on success, 1 when a file could not be read or the logbook not used, 2\n"
    "when the arguments are wrong.\n",
    RunLogbook,
};
