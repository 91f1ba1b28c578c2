// `vtm validate`: the electronic-seal check of IGC files on disk.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/flights/seal.h"
#include "seal_options.h"

namespace {

// Works in two stages: the arguments and the key table must be in order before a file is looked
// at, then each path gets one line on standard output. A bad file does not stop the run, so the
// files after it are still checked.
int RunValidate(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {"--key-table"}, {}, error)) {
        std::fprintf(stderr, "vtm validate: %s\n", error.c_str());
        return EXIT_BAD_USE;
    }
    if (options.Positionals().empty()) {
        std::fprintf(stderr, "vtm validate: name at least one IGC file\n");
        return EXIT_BAD_USE;
    }
    SealKeys keys;
    if (!TakeSealKeys("validate", options, keys)) return EXIT_UNREADABLE;

    // Holds the worst outcome so far, in the order of the exit statuses in the usage text: 0, then
    // 1 for a failed seal, then 2 for an unreadable file.
    int exitCode = EXIT_ALL_VALID;
    for (const std::string& path : options.Positionals()) {
        const SealVerdict seal = CheckIgcSeal(path, keys);
        const std::string reason = SealReasonText(seal);
        if (seal.Valid()) {
            std::printf("%s validated\n", path.c_str());
        } else if (seal.result == SealResult::Unreadable) {
            std::printf("%s FAILED (cannot be read: %s)\n", path.c_str(), reason.c_str());
            exitCode = EXIT_UNREADABLE;
        } else {
            std::printf("%s FAILED (%s)\n", path.c_str(), reason.c_str());
            // The maximum keeps an earlier 2: an unreadable file followed by a failed seal still
            // ends with 2, not 1.
            exitCode = std::max(exitCode, EXIT_SEAL_FAILED);
        }
    }
    return exitCode;
}

}  // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// files refer to this one.
extern const CliCommand VALIDATE_COMMAND = {
    "validate",
    "check the electronic seal of IGC files",
    "Usage: vtm validate [--key-table FILE] FILE...\n\n"
    "Checks the electronic seal of each IGC file and prints its path with \"validated\" or\n"
    "\"FAILED\" and the reason in brackets: the file was changed after it was sealed, has no\n"
    "seal, was written by another recorder, names a serial the key table holds no key for, is\n"
    "not an IGC file or cannot be read.\n\n"
    "  --key-table FILE  the recorders' key table to check with (the maker's table for real\n"
    "                    recorders); the built-in table holds the simulator's test keys\n\n"
    "Exit status: 0 when every file is validated, 1 when any seal failed, 2 when a file could\n"
    "not be read (or the key table could not be used) and when the command was used wrongly.\n",
    RunValidate,
};
