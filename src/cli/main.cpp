// `vtm`: the recorder's command-line tool. The first argument names a command of the table.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_options.h"
#include "command.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// empty, so that output piped onwards holds no usage text nobody requested.
void PrintOverview(std::FILE* out) {
    std::fprintf(out,
                 "Usage: vtm <command> [options]\n"
                 "       vtm <command> --help\n"
                 "       vtm --version\n\n"
                 "Exit status: 0 when the command did its work, 2 when it was used wrongly (an\n"
                 "unknown command or option, a missing or refused value, a wrong number of\n"
                 "arguments); each command's help names its other statuses.\n\n"
                 "Commands:\n");
    for (const CliCommand* command : CommandTable()) {
        // The precision is the text's own size, so no terminating null is needed and a long name
        // is not cut; "ports" is padded with seven spaces to 12 columns.
        std::fprintf(out, "  %-12.*s %.*s\n", static_cast<int>(command->name.size()),
                     command->name.data(), static_cast<int>(command->summary.size()),
                     command->summary.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Copied after `app` is built, because QCoreApplication takes the arguments meant for Qt
    // itself out of argc and argv.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintOverview(stderr);
        return EXIT_BAD_USE;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintOverview(stdout);
        return 0;
    }
    if (args[0] == "--version") {
        std::printf("vtm %s\n", VTM_VERSION_TEXT);
        return 0;
    }
    const auto& table = CommandTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const CliCommand* c) { return c->name == args[0]; });
    if (found == table.end()) {
        std::fprintf(stderr, "vtm: unknown command '%s' (see vtm --help)\n", args[0].c_str());
        return EXIT_BAD_USE;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is answered before run(), so `vtm settings put --help` prints the usage and neither
    // checks a file nor opens a port.
    if (AsksForHelp(rest)) {
        std::printf("%.*s", static_cast<int>((*found)->usage.size()), (*found)->usage.data());
        return 0;
    }
    return (*found)->run(rest);
}
