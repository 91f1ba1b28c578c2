/*
 * Checks how SyncedFile tells whether the file on disk or the text in memory has moved away from
 * the last synced content. MarkSynced sets the reference text; ChangeOnDisk then compares the disk
 * with it and HoldsChanges compares a given text.
 */
#include "core/files/synced_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using SyncedFileTest = TempFolderTest;

TEST_F(SyncedFileTest, AChangeOnDiskIsToldByTheBytesNotByTheTime) {
    const fs::path path = dir_ / "tasks.xml";
    ASSERT_TRUE(WriteFileAtomically(path, "29 points"));
    SyncedFile file(path);
    ASSERT_TRUE(file.MarkSynced("29 points"));
    EXPECT_FALSE(file.ChangeOnDisk());

    // The same bytes written again (a newer time, another inode) are no change.
    ASSERT_TRUE(WriteFileAtomically(path, "29 points"));
    EXPECT_FALSE(file.ChangeOnDisk());

    // Another program's import: other bytes, even of the same size.
    ASSERT_TRUE(WriteFileAtomically(path, "30 points"));
    // The result describes the file as it is now: nine bytes, the length of "30 points". A removed
    // file is also a change, told with exists set to false.
    std::optional<FileIdentity> change = file.ChangeOnDisk();
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->exists);
    EXPECT_EQ(change->size, 9u);
    EXPECT_GT(change->modified, 0);

    fs::remove(path);
    change = file.ChangeOnDisk();
    ASSERT_TRUE(change);
    EXPECT_FALSE(change->exists);
}

TEST_F(SyncedFileTest, AFileMissingAtTheSyncIsChangedOnceItAppears) {
    const fs::path path = dir_ / "TaskA.xml";
    SyncedFile file(path);
    ASSERT_TRUE(file.MarkSynced(""));
    EXPECT_FALSE(file.ChangeOnDisk());
    // An empty file differs from a missing one, although the synced text is "" for both.
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_TRUE(file.ChangeOnDisk());
}

TEST_F(SyncedFileTest, UnsavedChangesAreTheMemoryTextDifferingFromTheLastSync) {
    SyncedFile file(dir_ / "VtmCfg.xml");
    ASSERT_TRUE(file.MarkSynced("as read"));
    EXPECT_FALSE(file.HoldsChanges("as read"));
    EXPECT_TRUE(file.HoldsChanges("edited"));
}

}  // namespace
