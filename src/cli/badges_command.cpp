// `vtm badges`: the evidence a sealed flight gives for the FAI Silver, Gold and Diamond legs.
#include <cstdio>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/analysis/badge_claims.h"
#include "core/flights/flight_figures.h"
#include "core/flights/igc_flight.h"
#include "json_text.h"

namespace {

constexpr const char* COMMAND = "badges";

// Gives a JSON array: two texts a and b become ["a","b"], an empty list []. The quotes have to
// come from JsonString, as nothing here adds them.
std::string JsonList(const std::vector<std::string>& texts) {
    std::string out;
    // A comma goes in once out holds something, so the first text gets none; this counts on
    // JsonString giving at least the quotes for an empty text.
    for (const std::string& text : texts) out += (out.empty() ? "" : ",") + JsonString(text);
    return "[" + out + "]";
}

// Checks the command line, reads the file, has CheckBadges judge the flight, then prints the same
// report either as JSON or as text. Errors go to stderr, so stdout carries results alone.
int RunBadges(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {}, {"--json"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_BAD_USE;
    }
    if (options.Positionals().size() != 1) {
        std::fprintf(stderr, "vtm %s: name one IGC file\n", COMMAND);
        return EXIT_BAD_USE;
    }
    const std::string& path = options.Positionals().front();
    const IgcFile file = ReadIgcFile(path);
    // Only an unreadable file ends the command here. One whose seal fails goes on, so that the
    // user still gets the figures and reasons.
    if (file.seal.result == SealResult::Unreadable) {
        std::fprintf(stderr, "vtm %s: %s cannot be read\n", COMMAND, path.c_str());
        return EXIT_BAD_USE;
    }
    // The second argument is true for Validated alone; every other seal result counts as not
    // sealed.
    const BadgeReport report = CheckBadges(file.flight, file.seal.result == SealResult::Validated);
    if (options.Has("--json")) {
        std::string legs;
        for (const BadgeLeg& leg : report.legs) {
            legs += (legs.empty() ? "" : ",") + std::string("{\"leg\":") + JsonString(leg.name) +
                    ",\"achieved\":" + (leg.achieved ? "true" : "false") +
                    ",\"figure\":" + JsonString(leg.figure) +
                    ",\"reasons\":" + JsonList(leg.reasons) + "}";
        }
        std::printf("{\"file\":%s,\"seal\":%s,\"legs\":[%s],\"observer\":%s}\n",
                    JsonString(path).c_str(), JsonString(SealStateText(file.seal)).c_str(),
                    legs.c_str(), JsonList(report.observerChecks).c_str());
        // 0 says that the flight was evaluated; a leg that was not achieved does not change it.
        return 0;
    }
    std::printf("%s\n  Seal      %s\n", path.c_str(), SealStateText(file.seal).c_str());
    for (const BadgeLeg& leg : report.legs) {
        // The widths line the columns up but cut nothing: a name of over 17 bytes pushes the rest
        // of its line to the right.
        std::printf("  %-17s %-13s %s\n", leg.name.c_str(), leg.figure.c_str(),
                    leg.achieved ? "achieved" : "not achieved");
        for (const std::string& reason : leg.reasons) std::printf("      %s\n", reason.c_str());
    }
    std::printf("  Still to be checked by an official observer:\n");
    for (const std::string& check : report.observerChecks) std::printf("      %s\n", check.c_str());
    return 0;
}

}  // namespace

// extern is needed because a const object at namespace scope is otherwise local to its file, and
// the table in command_table.cpp takes this object's address.
extern const CliCommand BADGES_COMMAND = {
    "badges",
    "the evidence of a sealed IGC flight for the FAI Silver, Gold and Diamond legs",
    "Usage: vtm badges [--json] FILE.IGC\n\n"
    "Gives each Silver, Gold and Diamond leg a verdict with its reasons: duration (5 h from the\n"
    "release or the engine's stop to the landing), height gain (the highest point less the\n"
    "lowest before it: 1000, 3000, 5000 m), distance (50 km straight from the release and\n"
    "from the start of the take-off roll; 300 and 500 km from the release to the landing\n"
    "through up to three turn points, declared or chosen after the flight), the\n"
    "Diamond goal (a 300 km out-and-return or triangle declared before take-off and completed),\n"
    "the loss of height (up to 100 km: 1 % of the distance; beyond, 100 times the loss over\n"
    "1000 m off the distance) and engine runs, which end the badge flight. A file whose seal\n"
    "does not hold achieves nothing. The program gives evidence, not the badge: an official\n"
    "observer still checks the recorder's approval, the calibration and the pilot.\n\n"
    "  --json   one JSON object on one line: file, seal, legs (leg, achieved, figure,\n"
    "           reasons), observer\n\n"
    "Exit status: 0 when the flight was evaluated, 2 for bad use or a file that cannot be read.\n",
    RunBadges,
};
