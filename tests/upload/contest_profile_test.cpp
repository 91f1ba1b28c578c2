/*
 * Checks the contest profile, a text of key=value lines, through writing, parsing, reading and
 * updating, with its files in a fresh folder for each test. A missing file or a bad value yields
 * defaults, whereas a file of the wrong type yields no profile and a problem text.
 */
#include "upload/contest_profile.h"

#include "core/files/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ContestProfileTest : public TempFolderTest {};

TEST_F(ContestProfileTest, AProfileWritesItsLinesAndReadsBack) {
    ContestProfile profile;
    profile.clientId = "vtm-desktop";
    profile.userId = 1234;
    profile.aircraftId = 56;
    const std::filesystem::path file = dir_ / CONTEST_PROFILE_FILE_NAME;
    ASSERT_TRUE(WriteFileAtomically(file, ContestProfileText(profile)));
    EXPECT_EQ(ReadWholeFile(file),
              "base_url=https://api.weglide.org/v1\nclient_id=vtm-desktop\n"
              "user_id=1234\naircraft_id=56\n");
    std::string problem;
    EXPECT_EQ(ReadContestProfile(file, problem), profile);
}

TEST_F(ContestProfileTest, MissingOrBadValuesKeepTheDefaults) {
    std::string problem;
    EXPECT_EQ(ReadContestProfile(dir_ / "missing.txt", problem), ContestProfile{});
    // A value of only \r counts as empty. The negative -3 and the trailing letter of 12x both
    // leave the id at 0. The line without = is skipped, and a=b survives because only the first =
    // splits.
    const ContestProfile parsed =
        ParseContestProfile("base_url=\r\nuser_id=-3\naircraft_id=12x\nnoise\nclient_id=a=b\n");
    EXPECT_EQ(parsed.baseUrl, DEFAULT_CONTEST_BASE_URL);
    EXPECT_EQ(parsed.userId, 0);
    EXPECT_EQ(parsed.aircraftId, 0);
    EXPECT_EQ(parsed.clientId, "a=b");
}

TEST_F(ContestProfileTest, AFifoInThePlaceOfTheProfileIsNotARegularFile) {
    const std::filesystem::path file = dir_ / CONTEST_PROFILE_FILE_NAME;
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    std::string problem;
    // Opening a fifo for reading can block until a writer comes, so its type has to be noticed
    // without waiting for one.
    EXPECT_FALSE(ReadContestProfile(file, problem));
    EXPECT_EQ(problem, "cannot read " + file.string() + ": not a regular file");
}

TEST_F(ContestProfileTest, AnUpdateKeepsWhatAnotherProgramWroteMeanwhile) {
    const std::filesystem::path file = dir_ / CONTEST_PROFILE_FILE_NAME;
    ContestProfile seen;
    seen.aircraftId = 56;
    ASSERT_TRUE(WriteFileAtomically(file, ContestProfileText(seen)));
    // Another program signs in with a client id after this one read the profile.
    ContestProfile other = seen;
    other.clientId = "vtm-desktop";
    ASSERT_TRUE(WriteFileAtomically(file, ContestProfileText(other)));
    ContestProfile updated;
    // The change is applied to what the file holds now, not to `seen`, so the other program's
    // client id stays.
    ASSERT_TRUE(UpdateContestProfile(
                    file, [](ContestProfile& profile) { profile.aircraftId = 78; }, updated)
                    .ok());
    EXPECT_EQ(updated.clientId, "vtm-desktop");
    EXPECT_EQ(updated.aircraftId, 78);
    std::string problem;
    EXPECT_EQ(ReadContestProfile(file, problem), updated);
}

}  // namespace
