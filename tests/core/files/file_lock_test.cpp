/*
 * Checks how FileLock::Take serialises writers of one file through a ".lock" file beside it. The
 * first lock is held in an optional, and the second attempt is steered by a LockWait whose sleep
 * hook replaces real sleeping, so waits of many seconds run at once. A failed Take returns an
 * empty value and puts its reason into the error string.
 */
#include "core/files/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

using FileLockTest = TempFolderTest;

// Each lock opens the lock file anew, so two locks of one process exclude each other as two
// processes do.
TEST_F(FileLockTest, ASecondWriterWaitsUntilTheFirstIsDone) {
    const fs::path file = dir_ / "tasks.xml";
    std::string error;
    std::optional<FileLock> first = FileLock::Take(file, {}, error);
    ASSERT_TRUE(first) << error;
    EXPECT_TRUE(fs::exists(dir_ / "tasks.xml.lock"));

    int notices = 0;
    int pauses = 0;
    LockWait wait;
    wait.onWait = [&] { ++notices; };
    wait.sleep = [&](milliseconds) {
        // The first writer finishes while the second waits.
        if (++pauses == 3) first.reset();
    };
    // Take fails at first, reports the wait once and sleeps; the third sleep releases the first
    // lock, so the attempt after it succeeds.
    const std::optional<FileLock> second = FileLock::Take(file, wait, error);
    EXPECT_TRUE(second) << error;
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(notices, 1);
}

TEST_F(FileLockTest, AWriterThatWaitsTooLongGivesUpWithAReason) {
    const fs::path file = dir_ / "VtmCfg.xml";
    std::string error;
    const std::optional<FileLock> first = FileLock::Take(file, {}, error);
    ASSERT_TRUE(first);
    milliseconds slept{0};
    LockWait wait;
    wait.pause = milliseconds(50);
    wait.sleep = [&](milliseconds pause) { slept += pause; };
    EXPECT_FALSE(FileLock::Take(file, wait, error));
    // The default timeout is used up in full: 600 pauses of 50 ms are 30000 ms.
    EXPECT_EQ(slept, milliseconds(30000));
    EXPECT_EQ(error, "another program is still writing " + file.string() +
                         " (waited 30 s); try again later");

    EXPECT_FALSE(FileLock::Take(dir_ / "missing" / "TaskA.xml", {}, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(FileLockTest, TheLockSitsBesideTheFileALinkLeadsTo) {
    fs::create_directories(dir_ / "elsewhere");
    // The target is relative to the link's own folder and does not exist yet, so Take must resolve
    // a dangling link.
    fs::create_symlink("elsewhere/tasks.xml", dir_ / "tasks.xml");
    std::string error;
    const std::optional<FileLock> viaLink = FileLock::Take(dir_ / "tasks.xml", {}, error);
    ASSERT_TRUE(viaLink) << error;
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "tasks.xml.lock"));
    // A zero timeout makes the refusal immediate.
    LockWait noWait;
    noWait.timeout = milliseconds(0);
    EXPECT_FALSE(FileLock::Take(dir_ / "elsewhere" / "tasks.xml", noWait, error));
}

}  // namespace
