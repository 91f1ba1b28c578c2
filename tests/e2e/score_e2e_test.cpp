// `vtm score`: the best contest route of a small triangle flight, as the process prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"

namespace {

// A triangle of 10.14, 11.21 and 11.21 km flown back to its first fix.
const std::string TRIANGLE = std::string(VTM_TEST_DATA_DIR) + "/igc/triangle.igc";

}  // namespace

TEST(ScoreCommand, JsonGivesTheBestRouteAndEveryShape) {
    const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"score", "--json", TRIANGLE});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_EQ(out.find(R"({"file":")"), 0u) << out;
    for (const char* part :
         {R"("rules":"xcontest","best":{"type":"closed_fai_triangle","score":52.10,)"
          R"("distance_km":32.56,"multiplier":1.6000,"closing_km":0.00,"turnpoints":[)"
          R"({"fix":0,"time":"10:00:00","lat":47.000000,"lon":13.000000},)"
          R"({"fix":10,"time":"10:03:20","lat":47.000000,"lon":13.133333},)"
          R"({"fix":20,"time":"10:06:40","lat":47.090000,"lon":13.066667},)"
          R"({"fix":30,"time":"10:10:00","lat":47.000000,"lon":13.000000},)"
          R"({"fix":30,"time":"10:10:00","lat":47.000000,"lon":13.000000}],)"
          R"("legs_km":[11.21,11.21,10.14]},"types":[{"type":"free","score":32.56,)",
          R"({"type":"flat_triangle","score":39.07,)", R"({"type":"fai_triangle","score":45.58,)",
          R"({"type":"closed_flat_triangle","score":45.58,)", R"("optimal":true,"bound":52.1)"}) {
        // Fragments are searched one by one, so the fields between them can change without failing
        // the test. The lesser shapes use the same 32.56 km: times 1.2 gives 39.07 and times 1.4
        // gives 45.58.
        EXPECT_NE(out.find(part), std::string::npos) << part << "\nin " << out;
    }
    // The first line break is the last character, so the whole JSON is one line.
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

TEST(ScoreCommand, RulesAndIndexChangeTheScore) {
    const ProcessResult olc =
        RunProgram(VTM_CLI_PROGRAM, {"score", "--rules", "olc", "--index", "125", TRIANGLE});
    ASSERT_EQ(olc.exitCode, 0) << olc.err;
    // The sum is 32.56 + 0.3 × 32.56 = 42.33, and index 125 scales it by 100 / 125 = 0.8 to 33.86.
    EXPECT_NE(olc.out.find("Best    plus, 33.86 points"), std::string::npos) << olc.out;
    EXPECT_NE(olc.out.find("Score   (classic 32.6 km + 0.3 \u00d7 FAI triangle 32.6 km) \u00d7 0.8 "
                           "= 33.9 points\n"),
              std::string::npos)
        << olc.out;
    EXPECT_NE(olc.out.find("Proof   optimal"), std::string::npos) << olc.out;
    // The column spacing is part of the comparison, so a change to the table's layout fails here.
    EXPECT_NE(olc.out.find("    plus                  33.86     42.33                    0.8\n"),
              std::string::npos)
        << olc.out;
    // Under 50 points weglide counts nothing; the bonus shapes still show.
    const ProcessResult weglide =
        RunProgram(VTM_CLI_PROGRAM, {"score", "--rules", "weglide", "--json", TRIANGLE});
    EXPECT_NE(weglide.out.find(R"("best":{"type":"free","score":0.00,)"), std::string::npos)
        << weglide.out;
    // 0.3 × 32.56 = 9.77: the bonus is listed even though the best score is zero.
    EXPECT_NE(weglide.out.find(R"({"type":"fai_triangle","score":9.77,)"), std::string::npos)
        << weglide.out;
}

TEST(ScoreCommand, WrongArgumentsAndUnreadableFilesExit2) {
    // "1e2" would be 100 to a floating-point parser, yet it is refused as an index. In the last
    // case one missing file among the inputs is enough for status 2, although the other can be
    // scored.
    const std::vector<std::vector<std::string>> cases = {
        {"score"},
        {"score", "--rules", "fai", TRIANGLE},
        {"score", "--index", "0", TRIANGLE},
        {"score", "--index", "1e2", TRIANGLE},
        {"score", "--max-seconds", "-1", TRIANGLE},
        {"score", "--bogus", TRIANGLE},
        {"score", TRIANGLE, std::string(VTM_TEST_DATA_DIR) + "/igc/absent.igc"},
    };
    for (const auto& args : cases) {
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, args);
        EXPECT_EQ(result.exitCode, 2) << args[1];
        EXPECT_FALSE(result.err.empty()) << args[1];
    }
}
