// `vtm igc-info`: the figures of IGC files on disk as the process prints them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string IGC_DIR = std::string(VTM_TEST_DATA_DIR) + "/igc/";
const std::string SEALED = std::string(VTM_TEST_DATA_DIR) + "/flights/sealed-001.igc";

// Returns the keys in the order of the text, repeats included, so comparing the result also checks
// their order. A key is recognised by what follows its colon: a quote, an opening bracket, a
// minus, a digit, or the n or t of null and true. A key whose value is false or an object is not
// found; widen the pattern before adding one.
std::vector<std::string> Keys(const std::string& jsonLine) {
    std::vector<std::string> keys;
    // Keys are the strings followed by a colon outside any other string.
    static const std::regex key(R"re("([a-z_0-9]+)":(?=["\[\-0-9nt]))re");
    for (auto it = std::sregex_iterator(jsonLine.begin(), jsonLine.end(), key);
         it != std::sregex_iterator(); ++it) {
        keys.push_back((*it)[1]);
    }
    return keys;
}

}  // namespace

TEST(IgcInfoCommand, JsonHasOneObjectPerFileWithEveryKey) {
    const ProcessResult result =
        RunProgram(VTM_CLI_PROGRAM, {"igc-info", "--json", IGC_DIR + "figures.igc", SEALED});
    EXPECT_EQ(result.exitCode, 1) << result.err;  // the hand-made file carries no seal
    const auto newline = result.out.find('\n');
    // Without this stop, npos + 1 would wrap to 0 and `second` would be the whole output.
    ASSERT_NE(newline, std::string::npos);
    const std::string first = result.out.substr(0, newline);
    // Takes everything after the first line, so a third object would add its keys and fail the
    // comparison below.
    const std::string second = result.out.substr(newline + 1);

    const std::vector<std::string> keys = {"file",           "date",
                                           "pilot",          "glider_type",
                                           "glider_id",      "competition_id",
                                           "fixes",          "valid_fixes",
                                           "first_fix",      "last_fix",
                                           "takeoff",        "landing",
                                           "flight_time_s",  "max_pressure_alt_m",
                                           "max_gnss_alt_m", "min_pressure_alt_m",
                                           "best_climb_30s", "worst_sink_30s",
                                           "track_km",       "task",
                                           "task_km",        "seal",
                                           "skipped_lines"};
    EXPECT_EQ(Keys(first), keys) << first;
    EXPECT_EQ(Keys(second), keys) << second;
    // The figures belong together: from take-off at 10:00:20 to landing at 10:01:50 is the flight
    // time of 90 seconds.
    for (const char* part :
         {"\"date\":\"2026-07-01\"", "\"pilot\":\"Anna Example\"", "\"fixes\":12",
          "\"takeoff\":\"10:00:20\"", "\"landing\":\"10:01:50\"", "\"flight_time_s\":90",
          "\"max_pressure_alt_m\":620", "\"best_climb_30s\":2.00", "\"worst_sink_30s\":-3.33",
          "\"task\":[\"START HOME\",\"TURN NORTH\",\"FINISH HOME\"]", "\"seal\":\"other_maker\"",
          "\"skipped_lines\":0"}) {
        EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
    }
    EXPECT_NE(second.find("\"seal\":\"valid\""), std::string::npos) << second;
}

TEST(IgcInfoCommand, ExitStatusFollowsTheSeals) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // The worst file decides: 0 when every seal is valid, 1 when a file was read but its seal is
    // not valid, 2 when a file is absent, even beside a valid one, or when none is named.
    const Case cases[] = {
        {{"igc-info", SEALED}, 0},
        {{"igc-info", SEALED, IGC_DIR + "no-fixes.igc"}, 1},
        {{"igc-info", "--json", SEALED, IGC_DIR + "absent.igc"}, 2},
        {{"igc-info"}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunProgram(VTM_CLI_PROGRAM, c.args).exitCode, c.exitCode) << c.args.size();
    }
    // A phone tracker's file ("AXSR", no serial) is a flight whose seal fails.
    const ProcessResult phone =
        RunProgram(VTM_CLI_PROGRAM, {"igc-info", IGC_DIR + "short-a-record.igc"});
    // Exit code 1 and not 2: the file counts as read, and its fixes are printed as for any other
    // flight.
    EXPECT_EQ(phone.exitCode, 1) << phone.err;
    EXPECT_NE(phone.out.find("Fixes             3 (3 valid)"), std::string::npos) << phone.out;
    // The maker is the three letters after the A of the file's first record.
    EXPECT_NE(phone.out.find("maker XSR"), std::string::npos) << phone.out;
    const ProcessResult text = RunProgram(VTM_CLI_PROGRAM, {"igc-info", IGC_DIR + "no-fixes.igc"});
    // A file without fixes still gets its full text, with zero counts and a dash where there is no
    // time to show.
    EXPECT_NE(text.out.find("Fixes             0 (0 valid)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Take-off (fixes)  -"), std::string::npos) << text.out;
}
