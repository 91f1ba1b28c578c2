// `vtm task-check`: a declared out-and-return flown, and the same flight with an engine run on
// the way home, as the process prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace {

// Declared HOME - TURN (10' east) - HOME; flown at 25 m/s from 2 km west of home to 2 km beyond
// the turn and back, fixes 10 s apart from 10:00:00, then 120 s standing.
const std::string FLOWN = std::string(VTM_TEST_DATA_DIR) + "/igc/task-flown.igc";
// The same with ENL 850 from 10:15:00 to 10:17:00, 8.2 km before home.
const std::string ENGINE = std::string(VTM_TEST_DATA_DIR) + "/igc/task-engine.igc";

void ExpectParts(const std::string& out, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(out.find(part), std::string::npos) << part << "\nin " << out;
}

}  // namespace

TEST(TaskCheckCommand, JsonOfACompletedAndAnEngineRunFlight) {
    const ProcessResult result =
        RunProgram(VTM_CLI_PROGRAM, {"task-check", "--json", FLOWN, ENGINE});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string flown = result.out.substr(0, result.out.find('\n') + 1);
    const std::string engine = result.out.substr(flown.size());
    ExpectParts(flown,
                {R"({"file":")", R"("task":{"name":"OUT AND RETURN","type":"racing",)",
                 R"("points":["HOME","TURN","HOME"]},"completed":true,"start_utc":"10:01:20",)",
                 R"("finish_utc":"10:20:29","task_time_s":1149,)",
                 R"("points":[{"name":"HOME","reached_utc":"10:01:20"},)",
                 R"({"name":"TURN","reached_utc":"10:09:34"},)", R"("engine":[],"reasons":[]})"});
    ExpectParts(engine, {R"("completed":false,"start_utc":"10:01:20","finish_utc":null,)",
                         R"("task_time_s":null,"speed_kmh":null,)",
                         R"("engine":[{"from_utc":"10:15:00","to_utc":"10:17:00",)",
                         R"("height_change_m":120}])", "engine run from 10:15:00"});
    EXPECT_EQ(engine.find('\n'), engine.size() - 1);
}

TEST(TaskCheckCommand, WrongArgumentsAndUnreadableFilesExit2) {
    const std::vector<std::vector<std::string>> cases = {
        {"task-check"},
        {"task-check", "--earth", "flat", FLOWN},
        {"task-check", "--bogus", FLOWN},
        {"task-check", "--task", "/nonexistent/none.tsk", FLOWN},
        {"task-check", FLOWN, std::string(VTM_TEST_DATA_DIR) + "/igc/absent.igc"},
        {"task-check", std::string(VTM_TEST_DATA_DIR) + "/igc/no-fixes.igc"},
    };
    for (const auto& args : cases) {
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, args);
        EXPECT_EQ(result.exitCode, 2) << args.back();
        EXPECT_FALSE(result.err.empty()) << args.back();
    }
}
