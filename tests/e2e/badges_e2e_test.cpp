// `vtm badges`: a flight without a seal achieves no leg, and says what the observer checks.
#include <gtest/gtest.h>

#include <string>

#include "process.h"

// Runs the badges command on one flight and searches its JSON: the silver duration leg is refused,
// no leg anywhere is achieved, and the seal is given as a reason. A flight without badges still
// exits with 0; only a missing argument or an absent file gives 2.
TEST(BadgesCommand, UnsealedFlightAchievesNoLeg) {
    const std::string flight = std::string(VTM_TEST_DATA_DIR) + "/igc/task-flown.igc";
    const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"badges", "--json", flight});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find(R"({"file":")"), 0u) << result.out;
    EXPECT_NE(result.out.find(R"({"leg":"Silver duration","achieved":false,)"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find(R"("achieved":true)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("the file's seal is not valid"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(R"("observer":[")"), std::string::npos) << result.out;
    EXPECT_EQ(RunProgram(VTM_CLI_PROGRAM, {"badges"}).exitCode, 2);
    EXPECT_EQ(RunProgram(VTM_CLI_PROGRAM, {"badges", flight + ".absent"}).exitCode, 2);
}
