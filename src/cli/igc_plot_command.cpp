// `vtm igc-plot`: a picture of a flight's track and barogram. The drawing needs Qt's GUI and
// chart libraries; a helper program beside `vtm` holds them, so that the other commands start
// without them and never look for a display.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/scoring/contest_score.h"
#include "seal_options.h"

namespace {

constexpr const char* COMMAND = "igc-plot";
// Serves both as the file name looked for beside the running program and as the helper's argv[0].
constexpr const char* HELPER_NAME = "vtm-igc-plot";
// The defaults are texts because they take the same path through parsing and checking as values
// given by the user.
constexpr const char* DEFAULT_SIZE = "1200x900";
// A picture waits no longer for the route's proof: it draws the best found by then.
constexpr const char* DEFAULT_MAX_SECONDS = "5";
// Both limits are themselves allowed, and they apply to width and height alike.
constexpr std::uint32_t MIN_SIDE_PX = 200;
constexpr std::uint32_t MAX_SIDE_PX = 10000;

// Splits at the first x, so 1200x900 gives 1200 and 900. The results are also stored when they are
// out of range: 100x900 sets both and returns false, so the caller may use them only after true.
bool ParseSize(const std::string& text, std::uint32_t& width, std::uint32_t& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const auto w = ParseUnsigned(std::string_view(text).substr(0, x));
    const auto h = ParseUnsigned(std::string_view(text).substr(x + 1));
    if (!w || !h) return false;
    width = *w;
    height = *h;
    return width >= MIN_SIDE_PX && height >= MIN_SIDE_PX && width <= MAX_SIDE_PX &&
           height <= MAX_SIDE_PX;
}

int RunIgcPlot(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {"--size", "--key-table", "--rules", "--max-seconds"}, {}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_BAD_USE;
    }
    // Exactly two names are needed because they are passed on by position: the first is the flight
    // to read, the second the picture to write.
    if (options.Positionals().size() != 2) {
        std::fprintf(stderr, "vtm %s: name one IGC file and the picture to write\n", COMMAND);
        return EXIT_BAD_USE;
    }
    std::uint32_t width = 0, height = 0;
    const std::string size = options.Value("--size").value_or(DEFAULT_SIZE);
    if (!ParseSize(size, width, height)) {
        std::fprintf(stderr, "vtm %s: size %s is not WIDTHxHEIGHT of %u to %u pixels\n", COMMAND,
                     size.c_str(), MIN_SIDE_PX, MAX_SIDE_PX);
        return EXIT_BAD_USE;
    }
    const std::string rules = options.Value("--rules").value_or("xcontest");
    // The parsed rules are not kept. The check rejects a wrong name here, and the helper receives
    // the text itself.
    if (!ParseContestRules(rules)) {
        std::fprintf(stderr, "vtm %s: the rules are xcontest, olc or weglide, not %s\n", COMMAND,
                     rules.c_str());
        return EXIT_UNREADABLE;
    }
    const std::string maxSeconds = options.Value("--max-seconds").value_or(DEFAULT_MAX_SECONDS);
    // Only checked here as well; the helper gets the seconds as they were written.
    if (!ParsePositive(maxSeconds)) {
        std::fprintf(stderr, "vtm %s: --max-seconds %s is not a number above 0\n", COMMAND,
                     maxSeconds.c_str());
        return EXIT_BAD_USE;
    }
    SealKeys keys;
    // The loaded keys are not used further in this function. Loading them makes an unusable table
    // end the command before the helper starts, and the helper is given the table's path instead.
    if (!TakeSealKeys(COMMAND, options, keys)) return EXIT_UNREADABLE;

    std::error_code failure;
    // On Linux this link names the running executable, so the helper is found in the same folder
    // whatever the working directory or PATH.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", failure);
    const std::string helper = (self.parent_path() / HELPER_NAME).string();
    // These need names of their own: argv holds bare pointers into them, which must stay valid
    // until execv.
    const std::string widthText = std::to_string(width), heightText = std::to_string(height);
    std::vector<const char*> argv = {HELPER_NAME,
                                     options.Positionals()[0].c_str(),
                                     options.Positionals()[1].c_str(),
                                     widthText.c_str(),
                                     heightText.c_str(),
                                     rules.c_str(),
                                     maxSeconds.c_str()};
    // The optional path comes last, so the six arguments before it keep their positions with or
    // without a table. The variable has to live in this scope, as argv points into it.
    const auto table = options.Value("--key-table");
    if (table) argv.push_back(table->c_str());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // execv replaces the process without flushing stdio, so text still in the buffers would be
    // lost.
    std::fflush(nullptr);
    // On success this does not return, and the helper's exit status becomes the command's. The
    // lines below run only when it could not be started. No shell is involved, so spaces in file
    // names need no quoting. The cast only satisfies the signature of execv, which does not change
    // the strings.
    execv(helper.c_str(), const_cast<char* const*>(argv.data()));
    std::fprintf(stderr, "vtm %s: cannot run the drawing helper %s: %s\n", COMMAND, helper.c_str(),
                 std::strerror(errno));
    return EXIT_UNREADABLE;
}

}  // namespace

// Declared extern because a const at namespace scope would otherwise be visible in this source
// file only.
extern const CliCommand IGC_PLOT_COMMAND = {
    "igc-plot",
    "a picture of an IGC file's track and barogram (PNG)",
    "Usage: vtm igc-plot [--size WxH] [--rules R] [--max-seconds S] [--key-table FILE] FILE "
    "OUT.png\n\n"
    "Draws the flight of an IGC file as the window's flight view shows it: the track north up,\n"
    "coloured by the climb or sink over the next 30 s, take-off and landing marked, the\n"
    "declared task and the best contest route (as vtm score finds it) over it; the barogram\n"
    "(pressure and GNSS altitude against UTC) below; the date, pilot, glider type,\n"
    "registration and competition id above, with the electronic seal's state as a badge. No\n"
    "display is needed.\n\n"
    "  --size WxH        the picture's size in pixels (default 1200x900)\n"
    "  --rules R         the contest rules of the route: xcontest (default), olc or weglide\n"
    "  --max-seconds S   the time the route's search may take (default 5); a search cut short\n"
    "                    draws its best route so far, captioned and printed as not proven\n"
    "  --key-table FILE  the recorders' key table to check the seal with\n\n"
    "Exit status: 0 when the picture was written, 2 when the file could not be read, the\n"
    "picture not written or the command was used wrongly.\n",
    RunIgcPlot,
};
