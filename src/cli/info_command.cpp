// `vtm info`: connects, shows the recorder's information as the status page does, disconnects.
#include <algorithm>
#include <cstdio>

#include "command.h"
#include "core/link/device_info_text.h"
#include "core/records/latin1.h"
#include "flight_commands.h"

namespace {

constexpr const char* COMMAND = "info";

int RunInfo(const std::vector<std::string>& args) {
    RecorderOptions recorder;
    if (!ParseRecorderOptions(COMMAND, args, recorder)) return EXIT_BAD_USE;

    RecorderSession session(recorder.verbose);
    if (!ConnectRecorder(COMMAND, session, recorder)) return EXIT_NO_RECORDER;
    // Read only after ConnectRecorder has succeeded. The information is copied, so the connection
    // can be closed before anything is printed.
    const sDeviceInfo info = *session.Recorder().DeviceInfo();
    session.Disconnect();

    const auto& labels = DeviceInfoLabels();
    const auto values = DeviceInfoValues(info);
    std::size_t width = 0;
    // The longest label sets the column's width, so a new label needs no change here.
    for (std::string_view label : labels) width = std::max(width, label.size());
    // The same index runs through labels and values, so both must hold DEVICE_INFO_ROWS entries in
    // the same order.
    for (std::size_t row = 0; row < DEVICE_INFO_ROWS; ++row) {
        // The first number pads, the second limits how much is read, since a string_view need not
        // end in a null byte. With a width of 12, a label of 6 characters is followed by 6 spaces
        // and the 2 of the gap.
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
    "Exit status: 0 shown, 2 wrong arguments or no recorder (port refused, recorder not\n"
    "responding).\n",
    RunInfo,
};
