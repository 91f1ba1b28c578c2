/*
 * Checks the comparison of a record sent to the recorder with the one read back, and the status
 * text made from the result. Differences come out as field names in a fixed order, and reserved
 * bytes are not compared.
 */
#include "core/records/read_back.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using ::testing::ElementsAre;

TEST(ReadBackTest, DeclarationFieldsThatDifferAreNamedByTheirPoint) {
    sDecl sent{};
    std::strcpy(sent.pilotName, "Anna");
    sent.count = 2;
    for (sTaskPoint& point : sent.points) point.zone.SetR1(500);
    sDecl back = sent;
    EXPECT_TRUE(DeclarationDifferences(sent, back).empty());

    back.pilotName[0] = 'E';
    back.reserved212[3] = 7;  // the recorder's own bytes
    back.year = 26;
    // With a count of 2, point 0 is the takeoff, 1 the start, 2 and 3 the turn points, 4 the
    // finish and 5 the landing, so a change in point 3 is reported as TP2.
    back.points[3].zone.SetR1(501);
    back.points[4].latitude = 1.0f;
    back.points[5].name[0] = 'X';
    EXPECT_THAT(DeclarationDifferences(sent, back),
                ElementsAre("pilot name", "date", "TP2 zone", "finish position", "landing name"));
}

TEST(ReadBackTest, SettingsFieldsThatDifferAreNamed) {
    VtmConfig sent = NewVtmConfig();
    VtmConfig back = sent;
    back.reserved40[0] = 1;
    EXPECT_TRUE(SettingsDifferences(sent, back).empty());
    back.samplingRate += 1;
    back.pdaVCutOff += 0.5f;
    EXPECT_THAT(SettingsDifferences(sent, back),
                ElementsAre("sampling rate", "PDA cut-off voltage"));
}

TEST(ReadBackTest, StatusTellsVerifiedDifferentOrNotVerified) {
    EXPECT_EQ(ReadBackText("Task A", std::vector<std::string>{}), "Task A uploaded and verified");
    EXPECT_EQ(ReadBackText("Settings", std::vector<std::string>{"sampling rate", "beeps"}),
              "Settings uploaded, but reads back different: sampling rate, beeps");
    // No list at all means nothing was compared; an empty list means a comparison found no
    // difference.
    EXPECT_EQ(ReadBackText("Task B", std::nullopt), "Task B uploaded, not verified");
}

}  // namespace
