// `vtm` against `vtm-recorder-sim` on a pseudo-terminal: both real programs, nothing faked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"

namespace {

// Starts a recorder simulator on a terminal of its own, runs the command-line program against the
// simulator's path, and compares exit code, standard output and standard error. The tests cover a
// good answer, a late one, none at all and a port that does not exist; the last two tests need no
// simulator, as they check arguments and help. A simulator has to stay alive until the program run
// against it has returned, so it is a local variable declared before that run.
constexpr int EXIT_NO_RECORDER = 2;

// The serial number is shown in base 36 with three digits: the simulator is started with 123,
// which is 3 * 36 + 15, and 15 is the digit F, hence 03F. The column spacing is part of the
// expected text.
const std::vector<std::string> INFO_LINES = {
    "Flight Recorder type:  KX-5\n", "Serial number:         03F\n", "Hardware version:      3\n",
    "IGC file count:        3\n",    "Security status:       OK\n",
};

// Extra arguments go after the port, so a test adds only what differs from a plain info call.
ProcessResult Info(const SimulatorProcess& sim, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"info", "--port", sim.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram(VTM_CLI_PROGRAM, args);
}

TEST(CliEndToEnd, InfoShowsTheSimulatedRecorder) {
    struct Case {
        std::vector<std::string> simArgs;
        std::vector<std::string> infoArgs;
    };
    // The second case sets the same baud rate on both sides and must give the same lines as the
    // first, in spite of --garbage.
    const Case cases[] = {
        {{"--serial", "123"}, {}},
        {{"--serial", "123", "--garbage", "--baud", "115200"}, {"--baud", "115200"}},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so every case gets a fresh simulator and the previous one is
        // destroyed first.
        SimulatorProcess sim(c.simArgs);
        ASSERT_FALSE(sim.Path().empty());
        const ProcessResult result = Info(sim, c.infoArgs);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        for (const std::string& line : INFO_LINES)
            EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
        // Nothing may reach standard error on success, not even a warning about skipped bytes.
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliEndToEnd, VerboseShowsTheDebugLines) {
    SimulatorProcess sim({});
    const ProcessResult result = Info(sim, {"--verbose"});
    EXPECT_EQ(result.exitCode, 0);
    // Debug lines go to standard error, which keeps standard output free for the recorder's data.
    EXPECT_NE(result.err.find("Recv message GET_DEVICE_INFO"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Message rec: ID=130"), std::string::npos) << result.err;
}

// Runs vtm's link clock fast, so its 6000 ms reply time-outs pass in 300 ms: short enough for
// a quick test, long enough for a simulator on a loaded machine to answer in time.
class FastLinkClock {
public:
    // The rate is passed through the environment, so the object must exist before the program is
    // started: 6000 ms / 20 = 300 ms.
    FastLinkClock() { setenv("VTM_TEST_CLOCK_RATE", "20", 1); }
    // Removes the variable so that later tests in this process run at normal speed; a value set
    // before the test is not put back.
    ~FastLinkClock() { unsetenv("VTM_TEST_CLOCK_RATE"); }
};

// The first connect gets no answer, so exit code 0 shows that the program waited out its time-out
// and tried again.
TEST(CliEndToEnd, RecorderAnsweringOnlyTheSecondConnect) {
    FastLinkClock fastClock;
    SimulatorProcess sim({"--answer-connect-from", "2"});
    const ProcessResult result = Info(sim);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(INFO_LINES[0]), std::string::npos) << result.out;
}

TEST(CliEndToEnd, SilentRecorderIsReportedAsNotResponding) {
    FastLinkClock fastClock;
    SimulatorProcess sim({"--silent"});
    const ProcessResult result = Info(sim);
    EXPECT_EQ(result.exitCode, EXIT_NO_RECORDER);
    // Compared whole, not searched: the retries must not add lines of their own.
    EXPECT_EQ(result.err, "vtm info: Flight Recorder not responding !!!\n");
    EXPECT_EQ(result.out, "");
}

TEST(CliEndToEnd, MissingPortIsNamed) {
    const ProcessResult result =
        RunProgram(VTM_CLI_PROGRAM, {"info", "--port", "/dev/vtm-no-such-port"});
    EXPECT_EQ(result.exitCode, EXIT_NO_RECORDER);
    EXPECT_EQ(result.err, "vtm info: No such device: /dev/vtm-no-such-port\n");
}

// Every command used wrongly exits with 2 and says what was wrong, before any port is opened.
TEST(CliEndToEnd, BadUseExitsWithTwoInEveryCommand) {
    constexpr int EXIT_BAD_USE = 2;
    // The port does not exist on purpose. A command that opened it before checking its arguments
    // would report a missing device, also with exit code 2, so it is the reason text that tells
    // the two apart.
    const std::string port = "/dev/vtm-no-such-port";
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // A reason is any part of standard error, so some rows hold the full message and others only
    // its telling piece. The row without arguments runs the bare program.
    const Case cases[] = {
        {{}, "Usage: vtm <command>"},
        {{"fly"}, "unknown command 'fly'"},
        {{"ports", "--all"}, "unknown option --all"},
        {{"info", "--port", port, "--baud", "12345"},
         "--baud 12345 is not one of the recorder's rates (9600, 19200, 38400, 57600, 115200, "
         "256000)"},
        {{"flights", "--baud", "115201", "--port", port}, "--baud 115201 is not one of"},
        {{"download", "--port", port, "--all", "--baud", "12345"}, "--baud 12345 is not one of"},
        {{"download", "--port", port}, "name the flights by Id, or give --all or --new"},
        {{"settings", "get"}, "vtm settings: name the recorder's port with --port"},
        {{"settings", "get", "--port", port, "--baud", "12345"}, "--baud 12345 is not one of"},
        {{"settings", "put", "--port", port}, "expected get [FILE] or put FILE"},
        {{"settings", "get", "a.xml", "b.xml", "--port", port}, "expected get [FILE] or put FILE"},
        {{"declaration", "get", "A"}, "vtm declaration: name the recorder's port with --port"},
        {{"declaration", "get", "C", "--port", port}, "expected get A|B [FILE] or put A|B FILE"},
        {{"declaration", "show", "C"}, "expected A|B [FILE]"},
        {{"export"}, "expected one destination folder"},
        {{"export", "--everything", "/tmp"}, "unknown option --everything"},
        {{"validate"}, "name at least one IGC file"},
        {{"igc-info", "--xml", "a.igc"}, "unknown option --xml"},
        {{"igc-plot", "a.igc"}, "name one IGC file and the picture to write"},
        {{"import-cup"}, "wrong number of arguments"},
        {{"waypoints", "a", "b"}, "wrong number of arguments"},
        {{"tasks", "--all"}, "unknown option --all"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, c.args);
        // The bare program has no first argument to label a failure with, and c.args[0] would be
        // out of range.
        const std::string shown = c.args.empty() ? "vtm" : c.args[0];
        EXPECT_EQ(result.exitCode, EXIT_BAD_USE) << shown << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << shown << ": " << result.err;
        EXPECT_EQ(result.out, "") << shown;
    }
    const ProcessResult overview = RunProgram(VTM_CLI_PROGRAM, {"--help"});
    EXPECT_NE(overview.out.find("2 when it was used wrongly"), std::string::npos) << overview.out;
}

TEST(CliEndToEnd, UsageAndHelp) {
    const ProcessResult help = RunProgram(VTM_CLI_PROGRAM, {"info", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: vtm info --port PORT"), std::string::npos);
    const ProcessResult noPort = RunProgram(VTM_CLI_PROGRAM, {"info"});
    EXPECT_NE(noPort.exitCode, 0);
    EXPECT_NE(noPort.err.find("--port"), std::string::npos);
    const ProcessResult overview = RunProgram(VTM_CLI_PROGRAM, {"--help"});
    EXPECT_EQ(overview.exitCode, 0);
    // The spaces on both sides make the name match as a separate word in the list of commands.
    EXPECT_NE(overview.out.find("  info "), std::string::npos);
    EXPECT_NE(overview.out.find("  ports "), std::string::npos);
}

}  // namespace
