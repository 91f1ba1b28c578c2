// `vtm` against `vtm-recorder-sim` on a pseudo-terminal: both real programs, nothing faked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"

namespace {

constexpr int EXIT_NO_RECORDER = 2;

const std::vector<std::string> INFO_LINES = {
    "Flight Recorder type:  KX-5\n", "Serial number:         03F\n", "Hardware version:      3\n",
    "IGC file count:        3\n",    "Security status:       OK\n",
};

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
    const Case cases[] = {
        {{"--serial", "123"}, {}},
        {{"--serial", "123", "--garbage", "--baud", "115200"}, {"--baud", "115200"}},
    };
    for (const Case& c : cases) {
        SimulatorProcess sim(c.simArgs);
        ASSERT_FALSE(sim.Path().empty());
        const ProcessResult result = Info(sim, c.infoArgs);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        for (const std::string& line : INFO_LINES)
            EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliEndToEnd, VerboseShowsTheDebugLines) {
    SimulatorProcess sim({});
    const ProcessResult result = Info(sim, {"--verbose"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.err.find("Recv message GET_DEVICE_INFO"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Message rec: ID=130"), std::string::npos) << result.err;
}

// Runs vtm's link clock fast, so its 6000 ms reply time-outs pass in 300 ms: short enough for
// a quick test, long enough for a simulator on a loaded machine to answer in time.
class FastLinkClock {
public:
    FastLinkClock() { setenv("VTM_TEST_CLOCK_RATE", "20", 1); }
    ~FastLinkClock() { unsetenv("VTM_TEST_CLOCK_RATE"); }
};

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
    EXPECT_EQ(result.err, "vtm info: Flight Recorder not responding !!!\n");
    EXPECT_EQ(result.out, "");
}

TEST(CliEndToEnd, MissingPortIsNamed) {
    const ProcessResult result =
        RunProgram(VTM_CLI_PROGRAM, {"info", "--port", "/dev/vtm-no-such-port"});
    EXPECT_EQ(result.exitCode, EXIT_NO_RECORDER);
    EXPECT_EQ(result.err, "vtm info: No such device: /dev/vtm-no-such-port\n");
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
    EXPECT_NE(overview.out.find("  info "), std::string::npos);
    EXPECT_NE(overview.out.find("  ports "), std::string::npos);
}

}  // namespace
