// `vtm score`: the best contest route of IGC files under the xcontest, olc or weglide rules, as
// a table or one JSON object per file.
#include <cstdio>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/common/format_text.h"
#include "core/flights/flight_figures.h"
#include "core/scoring/contest_score.h"
#include "json_text.h"
#include "seal_options.h"
#include "text_table.h"

namespace {

// Goes into the stderr messages of this command; the help and the command table spell the name out
// again.
constexpr const char* COMMAND = "score";

// Builds one shape's object by filling two comma-joined lists first and setting them between
// brackets. A shape without turn points or legs gives empty lists, "[]", so the keys are there for
// every shape. The type and the time text go in between plain quotes without JsonString, so
// neither may hold a quote or a backslash.
std::string JsonShape(const ShapeScore& shape) {
    std::string points, legs;
    for (const RoutePoint& p : shape.turnpoints) {
        // The comma depends on whether anything has been written yet, so the first point gets none
        // and the list never ends in one. Six decimals of a degree are about 0.1 m of latitude.
        points += FormatText("%s{\"fix\":%zu,\"time\":\"%s\",\"lat\":%.6f,\"lon\":%.6f}",
                             points.empty() ? "" : ",", p.fix, TimeOfDayText(p.time).c_str(),
                             p.latitude, p.longitude);
    }
    for (const double km : shape.legsKm) legs += FormatText("%s%.2f", legs.empty() ? "" : ",", km);
    return FormatText(
        "{\"type\":\"%s\",\"score\":%.2f,\"distance_km\":%.2f,\"multiplier\":%.4f,"
        "\"closing_km\":%.2f,\"turnpoints\":[%s],\"legs_km\":[%s]}",
        shape.type.c_str(), shape.score, shape.distanceKm, shape.multiplier, shape.closingKm,
        points.c_str(), legs.c_str());
}

// Prints the whole object with one closing newline, so that a reader can take the output line by
// line. The best shape is written out in full under "best", in the same form as the entries of
// "types". JsonString brings its own quotes, which is why the file's %s has none around it while
// the rules' has.
void PrintJson(const std::string& path, const FlightScore& score) {
    std::string types;
    for (const ShapeScore& shape : score.types)
        types += (types.empty() ? "" : ",") + JsonShape(shape);
    std::printf(
        "{\"file\":%s,\"rules\":\"%s\",\"best\":%s,\"types\":[%s],\"optimal\":%s,\"bound\":%.2f,"
        "\"seconds\":%.3f}\n",
        JsonString(path).c_str(), ContestRulesName(score.rules), JsonShape(score.best).c_str(),
        types.c_str(), score.optimal ? "true" : "false", score.bound, score.seconds);
}

// A shape that was not flown shows "-", so that it cannot be taken for a route of 0.00 km.
std::string Km(const ShapeScore& shape, double km) {
    return shape.flown ? FormatText("%.2f", km) : "-";
}

void PrintText(const std::string& path, const FlightScore& score) {
    const ShapeScore& best = score.best;
    std::printf("%s\n  Rules   %s\n", path.c_str(), ContestRulesName(score.rules));
    // A flight without any route still gets its proof line and the table of shapes; only the score
    // breakdown here and the route further down are left out.
    if (!best.flown) {
        std::printf("  Best    no route\n");
    } else {
        std::printf("  Best    %s, %.2f points\n", best.type.c_str(), best.score);
        std::printf("  Score   %s\n", ScoreBreakdown(score).c_str());
    }
    // The bound is worth printing only when the search was cut short: it then tells how much a
    // better route could still gain.
    if (score.optimal) {
        std::printf("  Proof   optimal (%.2f s)\n", score.seconds);
    } else {
        std::printf("  Proof   not proven: best found in %.2f s, no route scores above %.2f\n",
                    score.seconds, score.bound);
    }
    std::printf("\n");
    // The first column is an empty cell that indents the table by its width. The multiplier, the
    // sixth cell, has no width here because nothing follows it.
    const std::vector<std::size_t> widths = {2, 20, 8, 11, 10};
    PrintTableLine({"", "Type", "Points", "Distance km", "Closing km", "Multiplier"}, widths);
    // The closing column has three cases: blank for a shape that need not close, "-" for a closed
    // shape that was not flown, else the gap in km.
    for (const ShapeScore& shape : score.types) {
        PrintTableLine({"", shape.type, shape.flown ? FormatText("%.2f", shape.score) : "-",
                        Km(shape, shape.distanceKm), shape.closed ? Km(shape, shape.closingKm) : "",
                        FormatText("%.4g", shape.multiplier)},
                       widths);
    }
    // Everything below reads the best route's points and legs, so it ends here when there is none.
    if (!best.flown) return;
    std::printf("\n");
    const std::vector<std::size_t> routeWidths = {2, 12, 8, 10, 10};
    PrintTableLine({"", "Point", "Time", "Latitude", "Longitude"}, routeWidths);
    // The loop reads names by the index of the turn point, so there must be at least one name per
    // point, in route order.
    const std::vector<std::string> names = RoutePointNames(best);
    for (std::size_t p = 0; p < best.turnpoints.size(); ++p) {
        const RoutePoint& point = best.turnpoints[p];
        PrintTableLine({"", names[p], TimeOfDayText(point.time), FormatText("%.5f", point.latitude),
                        FormatText("%.5f", point.longitude)},
                       routeWidths);
    }
    std::string legs;
    // Each leg brings its own leading blank, so the line reads "Legs km 10.00 25.50" and the
    // format needs none after "km".
    for (const double km : best.legsKm) legs += FormatText(" %.2f", km);
    std::printf("\n  Legs km%s\n", legs.c_str());
    if (best.closed) std::printf("  Closing gap %.2f km\n", best.closingKm);
}

// Reads an optional number. An option that was not given counts as success and leaves `value` as
// it was, which is how the defaults of ScoreOptions survive. False means that the text was refused
// and the message printed, so the caller only has to return.
bool TakeNumber(const CliOptions& options, std::string_view option, double& value) {
    const auto text = options.Value(option);
    if (!text) return true;
    const auto number = ParsePositive(*text);
    if (!number) {
        // A string_view need not end in a NUL, so its length is passed along with %.*s.
        std::fprintf(stderr, "vtm %s: %.*s %s is not a number above 0\n", COMMAND,
                     int(option.size()), option.data(), text->c_str());
        return false;
    }
    value = *number;
    return true;
}

// Wrong arguments end the command before any file is read. A file that holds no flight only marks
// the exit status, and the files after it are still scored.
int RunScore(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {"--rules", "--index", "--max-seconds"}, {"--json"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_UNREADABLE;
    }
    if (options.Positionals().empty()) {
        std::fprintf(stderr, "vtm %s: name at least one IGC file\n", COMMAND);
        return EXIT_UNREADABLE;
    }
    ScoreOptions scoring;
    if (const auto rules = options.Value("--rules")) {
        const auto parsed = ParseContestRules(*rules);
        if (!parsed) {
            std::fprintf(stderr, "vtm %s: the rules are xcontest, olc or weglide, not %s\n",
                         COMMAND, rules->c_str());
            return EXIT_UNREADABLE;
        }
        scoring.rules = *parsed;
    }
    // The second option is not looked at once the first has failed, so one message is printed at
    // most.
    if (!TakeNumber(options, "--index", scoring.index) ||
        !TakeNumber(options, "--max-seconds", scoring.maxSeconds)) {
        return EXIT_UNREADABLE;
    }

    // Only ever raised in the loop: after one unreadable file the status stays 2, however many
    // later files are scored.
    int exitCode = EXIT_ALL_VALID;
    for (const std::string& path : options.Positionals()) {
        const IgcFile file = ReadIgcFile(path);
        if (!HoldsFlight(file)) {
            std::fprintf(stderr, "vtm %s: %s cannot be read: %s\n", COMMAND, path.c_str(),
                         SealReasonText(file.seal).c_str());
            exitCode = EXIT_UNREADABLE;
            continue;
        }
        const FlightScore score = ScoreFlight(file.flight, scoring);
        if (options.Has("--json")) {
            PrintJson(path, score);
        } else {
            PrintText(path, score);
        }
        // Shows each result as soon as it is known, since one search may take many seconds, and
        // keeps it in order with the messages on stderr when stdout is a pipe.
        std::fflush(stdout);
    }
    return exitCode;
}

}  // namespace

// A const at namespace scope is private to its file unless declared extern; the keyword lets other
// files refer to this entry.
extern const CliCommand SCORE_COMMAND = {
    "score",
    "the best contest route of IGC files and its points (xcontest, olc, weglide)",
    "Usage: vtm score [--rules xcontest|olc|weglide] [--index N] [--max-seconds S] [--json]\n"
    "                 FILE...\n\n"
    "Finds the route of each flight that scores best under the online contests' rules, over\n"
    "every valid fix between take-off and landing, and proves it the best. Distances are\n"
    "geodesics on the WGS84 ellipsoid; each leg is rounded to 0.01 km before the legs are\n"
    "summed. Prints each shape the rules know (free distance, triangles, out and return) with\n"
    "its points, distance, closing gap and multiplier, then the best shape's route: its points\n"
    "with time (UTC), latitude and longitude, and its legs.\n\n"
    "  --rules R          xcontest (default): free distance over 3 turn points, flat and FAI\n"
    "                     triangles, closed within 20 % or 5 %;\n"
    "                     olc: classic over 5 turn points (the finish at most 1000 m below\n"
    "                     the start), FAI triangle closed within 1 km, plus;\n"
    "                     weglide: free distance over 5 turn points plus the better of 0.3 x\n"
    "                     FAI triangle and 0.2 x out and return (below 50 points: 0)\n"
    "  --index N          the glider's index for olc and weglide: points x 100 / N (default\n"
    "                     100)\n"
    "  --max-seconds S    the time a file's search may take (default 30); a search cut short\n"
    "                     prints its best route so far as not proven, with the most any route\n"
    "                     could score\n"
    "  --json             one JSON object per file, on one line: file, rules, best (type,\n"
    "                     score, distance_km, multiplier, closing_km, turnpoints with fix,\n"
    "                     time, lat, lon, and legs_km), types (the same for every shape),\n"
    "                     optimal, bound, seconds\n\n"
    "Exit status: 0 when every file was scored, 2 when a file could not be read or the\n"
    "arguments are wrong.\n",
    RunScore,
};
