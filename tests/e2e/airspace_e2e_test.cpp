// `vtm airspace`: the triangle flight checked against the airspaces along its first leg, and
// what an airspace file holds and refuses, as the process prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace {

// Runs the airspace command as a separate process and compares its exit code, standard output and
// standard error with fixed text. The check tests read both the JSON and the plain output for one
// flight; the list test reads the airspace files alone. Exit code 0 goes with nothing found and
// nothing refused, 1 with findings or a refused line, 2 with wrong arguments or unreadable files.
// The expected times, metres and line numbers come from the data files, so a change to those
// changes the text here.
const std::string TRIANGLE = std::string(VTM_TEST_DATA_DIR) + "/igc/triangle.igc";
const std::string AIRSPACE = std::string(VTM_TEST_DATA_DIR) + "/airspace/triangle.txt";
const std::string FAR = std::string(VTM_TEST_DATA_DIR) + "/airspace/far.txt";

// Searches for every part from the start of the output, so neither the order of the parts nor the
// text between them is checked. A missing part does not stop the search for the others.
void ExpectParts(const std::string& out, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        EXPECT_NE(out.find(part), std::string::npos) << part << "\nin " << out;
    }
}

}  // namespace

TEST(AirspaceCommand, JsonGivesTheEntryItsDeepestPointAndTheNearMiss) {
    const ProcessResult result = RunProgram(
        VTM_CLI_PROGRAM, {"airspace", "check", "--json", "--airspace", AIRSPACE, TRIANGLE});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The refused line of the airspace file is counted, the rest used.
    EXPECT_NE(result.err.find("lines refused: 1 "), std::string::npos) << result.err;
    const std::string& out = result.out;
    EXPECT_EQ(out.find(R"({"file":")"), 0u) << out;
    // The first newline is also the last character, so the JSON is a single line. Empty output
    // would make both sides npos and pass here; the check above is the one that fails on it.
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    // Literals without a comma between them join into one part that must match unbroken. A new
    // part starts where fields are skipped or a value is left open: "horizontal_m":6 fixes only
    // the first digit, so 6, 64 or 640 would all match.
    ExpectParts(out, {R"("infringements":[{"name":"TOWER CTR","class":"D","floor":"GND",)"
                      R"("ceiling":"1500m MSL","entry_utc":"10:01:20","exit_utc":"10:02:00",)"
                      // Deepest where the way out is furthest: 230 m below the ceiling at
                      // 10:01:20 against 220 m over the centre at 10:01:40.
                      R"("deepest":{"utc":"10:01:20","lat":47.000000,"lon":13.053333,)",
                      R"("above_floor_m":null,"below_ceiling_m":230}}],)",
                      R"("not_checked":[{"name":"LOW FLYING","class":"E",)"
                      R"("floor":"GND","ceiling":"1000ft AGL","entry_utc":"10:02:20",)"
                      R"("exit_utc":"10:02:40",)",
                      R"("height":"above ground: not checked without terrain"}],)",
                      R"("near_misses":[{"name":"DANGER SOUTH","class":"Q","floor":"GND",)"
                      R"("ceiling":"FL100","utc":"10:01:40","lat":47.000000,"lon":13.066667,)"
                      R"("horizontal_m":6)",
                      R"(,"vertical_m":0}],"flight_levels_from_gnss":false})"});
}

TEST(AirspaceCommand, MarginAndFoldersChangeWhatIsFound) {
    // Far from every airspace: nothing, exit 0; a margin of 0 drops the near miss.
    ProcessResult result =
        RunProgram(VTM_CLI_PROGRAM, {"airspace", "check", "--airspace", FAR, TRIANGLE});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectParts(result.out, {"  Infringements  0\n", "  Near misses    0\n"});

    // Here --airspace names the folder instead of one file, and the tower's airspace must still be
    // found in it. The near miss from the JSON test has to vanish with the margin at 0.
    result = RunProgram(VTM_CLI_PROGRAM, {"airspace", "check", "--margin", "0", "--airspace",
                                          std::string(VTM_TEST_DATA_DIR) + "/airspace", TRIANGLE});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    ExpectParts(result.out,
                {"  Infringements  1\n",
                 "    10:01:20-10:02:00  TOWER CTR (D, GND - 1500m MSL)  deepest 10:01:20: ",
                 " m inside, 230 m below the ceiling\n",
                 "    10:02:20-10:02:40  LOW FLYING (E, GND - 1000ft AGL)  deepest ",
                 "(above ground: not checked without terrain)\n", "  Near misses    0\n"});
}

TEST(AirspaceCommand, ListShowsWhatWasReadAndRefused) {
    const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"airspace", "list", AIRSPACE});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // Listing puts the refused line, with its number and reason, on standard output, while check
    // counts it on standard error. The three good airspaces are still listed, although the exit
    // code is 1.
    ExpectParts(result.out, {"line 2: D TOWER CTR, GND - 1500m MSL, ",
                             "line 9: Q DANGER SOUTH, GND - FL100, 4 points\n",
                             "line 19: E LOW FLYING, GND - 1000ft AGL, ",
                             "refused line 26: unknown record \"XX\"\n",
                             "airspaces read: 3, lines refused: 1\n"});
    EXPECT_EQ(RunProgram(VTM_CLI_PROGRAM, {"airspace", "list", FAR}).exitCode, 0);
}

TEST(AirspaceCommand, WrongArgumentsAndUnreadableFilesExit2) {
    const std::vector<std::vector<std::string>> cases = {
        {"airspace"},
        {"airspace", "draw"},
        {"airspace", "check", TRIANGLE},
        {"airspace", "check", "--airspace", AIRSPACE},
        {"airspace", "check", "--airspace", AIRSPACE, "--margin", "-5", TRIANGLE},
        {"airspace", "check", "--airspace", AIRSPACE, "--margin", "100,x", TRIANGLE},
        {"airspace", "check", "--airspace", AIRSPACE + ".absent", TRIANGLE},
        {"airspace", "check", "--airspace", AIRSPACE, TRIANGLE + ".absent"},
        {"airspace", "list"},
        {"airspace", "list", AIRSPACE + ".absent"},
        {"airspace", "list", AIRSPACE, FAR},
    };
    for (const auto& args : cases) {
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, args);
        // The last argument labels the failing row, so every row needs at least one argument:
        // back() on an empty row is undefined.
        EXPECT_EQ(result.exitCode, 2) << args.back();
        EXPECT_FALSE(result.err.empty()) << args.back();
    }
}
