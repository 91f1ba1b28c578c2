// `vtm info`: connects, shows the recorder's information as the status page does, disconnects.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "cli_options.h"
#include "command.h"
#include "flight_commands.h"
#include "link/device_info_text.h"
#include "records/latin1.h"

namespace {

constexpr const char* COMMAND = "info";
constexpr std::string_view OPEN_ERROR_PREFIX = "ERROR openning COM port";

bool PortExists(const std::string& port) {
    struct stat st{};
    return ::stat(port.c_str(), &st) == 0 || ::stat(("/dev/" + port).c_str(), &st) == 0;
}

// The session reports the program's own texts, with the permission hint on a line of its own;
// the user gets the line that says what to do.
std::string OneLineReason(const std::string& port, const std::string& error) {
    const std::size_t lastBreak = error.rfind('\n');
    if (lastBreak != std::string::npos) return error.substr(lastBreak + 1);
    if (error.starts_with(OPEN_ERROR_PREFIX) && !PortExists(port))
        return "no such port " + port + " (vtm ports lists the serial ports)";
    return error;
}

int RunInfo(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    RecorderOptions recorder;
    if (!options.Parse(args, {"--port", "--baud"}, {"--verbose"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_NO_RECORDER;
    }
    if (!TakeRecorderOptions(COMMAND, options, recorder)) return EXIT_NO_RECORDER;

    RecorderSession session(recorder.verbose);
    if (!session.Connect(recorder.port, recorder.baud, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, OneLineReason(recorder.port, error).c_str());
        return EXIT_NO_RECORDER;
    }
    const sDeviceInfo info = *session.Listener().DeviceInfo();
    session.Disconnect();

    const auto& labels = DeviceInfoLabels();
    const auto values = DeviceInfoValues(info);
    std::size_t width = 0;
    for (std::string_view label : labels) width = std::max(width, label.size());
    for (std::size_t row = 0; row < DEVICE_INFO_ROWS; ++row) {
        std::printf("%-*.*s  %s\n", static_cast<int>(width), static_cast<int>(labels[row].size()),
                    labels[row].data(), Latin1ToUtf8(values[row]).c_str());
    }
    return 0;
}

}  // namespace

extern const CliCommand INFO_COMMAND = {
    "info",
    "show the recorder's identity, versions, memory and seal state",
    "Usage: vtm info --port PORT [--baud RATE] [--verbose]\n\n"
    "Connects to the recorder on PORT (a name such as ttyACM0, or a path), shows what the\n"
    "status page shows of it and disconnects.\n\n"
    "  --port PORT   the recorder's serial port (see vtm ports)\n"
    "  --baud RATE   9600, 19200, 38400, 57600, 115200 (default) or 256000\n"
    "  --verbose     print the connection's status and debug lines on stderr\n\n"
    "Exit status: 0 shown, 2 no recorder (port missing or refused, recorder not responding).\n",
    RunInfo,
};
