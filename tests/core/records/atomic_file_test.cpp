/*
 * Writes files into a temporary folder and reads them back to show that a replacement takes effect
 * whole or leaves the old content. Counting the folder's entries afterwards catches a temporary
 * file left behind.
 */
#include "records/atomic_file.h"

#include "core/records/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using AtomicFileTest = TempFolderTest;

TEST_F(AtomicFileTest, CreatesAndReplaces) {
    const fs::path file = dir_ / "a.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    // The explicit length 9 carries the NUL and both line-end bytes; a plain literal would stop
    // after "second".
    ASSERT_TRUE(WriteFileAtomically(file, std::string("second\0\r\n", 9)));
    EXPECT_EQ(ReadWholeFile(file), std::string("second\0\r\n", 9));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // Narrowed to the owner so that a replacement with default permissions would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomically(file, "third"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFile) {
    const fs::path file = dir_ / "a.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    bool written;
    {
        // Four bytes hold "old" but not the 22 of the new text, so the write fails partway.
        FileSizeLimit limit(4);
        written = WriteFileAtomically(file, "a much longer new text");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadWholeFile(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, MissingFolderOrFileFails) {
    EXPECT_FALSE(WriteFileAtomically(dir_ / "no" / "a.xml", "x"));
    EXPECT_FALSE(ReadWholeFile(dir_ / "none.xml").has_value());
}

}  // namespace
