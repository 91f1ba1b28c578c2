// `vtm ports`: the machine's serial ports, one name a line.
#include <cstdio>

#include "cli_options.h"
#include "command.h"
#include "serial/qt_serial_port.h"

namespace {

// Both option lists given to Parse are empty, since the command has neither options with a value
// nor flags.
int RunPorts(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    if (!options.Parse(args, {}, {}, error)) {
        std::fprintf(stderr, "vtm ports: %s\n", error.c_str());
        return EXIT_BAD_USE;
    }
    const std::vector<std::string> ports = ListSerialPorts();
    // Finding no port is no failure: the note goes to stderr, stdout stays empty and the status is
    // still 0, so a script simply reads zero names.
    if (ports.empty()) std::fprintf(stderr, "vtm ports: no serial ports found\n");
    for (const std::string& port : ports) std::printf("%s\n", port.c_str());
    return 0;
}

}  // namespace

extern const CliCommand PORTS_COMMAND = {
    "ports",
    "list the machine's serial ports",
    "Usage: vtm ports\n\n"
    "Lists the machine's serial ports (USB, ACM and native), one name a line.\n"
    "A recorder is usually ttyACM0 or ttyUSB0; give it to other commands with --port.\n",
    RunPorts,
};
