/*
 * Checks that files are replaced whole or not at all, and that reading accepts nothing but regular
 * files. Every test works in the temporary folder dir_, and several count its entries afterwards,
 * since a write goes through a temporary file that must not stay behind. Links, file modes and the
 * remains of ended processes are covered as well.
 */
#include "core/files/atomic_file.h"

#include "core/files/regular_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/ended_process.h"

namespace fs = std::filesystem;

namespace {

using AtomicFileTest = TempFolderTest;

TEST_F(AtomicFileTest, CreatesAndReplaces) {
    const fs::path file = dir_ / "a.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The line end must also come back untranslated.
    ASSERT_TRUE(WriteFileAtomically(file, std::string("second\0\r\n", 9)));
    EXPECT_EQ(ReadWholeFile(file), std::string("second\0\r\n", 9));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // The replacement is a new file, so the old one's mode has to be carried over to it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomically(file, "third"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFile) {
    const fs::path file = dir_ / "a.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    // Declared outside the block so that the result is checked after the limit has ended and the
    // limit cannot disturb the test's own output or reads.
    bool written;
    {
        // The new text has 22 characters, so the write fails partway, after the temporary file has
        // been made.
        FileSizeLimit limit(4);
        written = WriteFileAtomically(file, "a much longer new text");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadWholeFile(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, MissingFolderOrFileFails) {
    // The missing folder is not created on the way.
    EXPECT_FALSE(WriteFileAtomically(dir_ / "no" / "a.xml", "x"));
    EXPECT_FALSE(ReadWholeFile(dir_ / "none.xml").has_value());
    EXPECT_EQ(ReadErrorText(errno), "No such file or directory");
}

TEST_F(AtomicFileTest, OnlyRegularFilesAreRead) {
    // A FIFO without a writer would block the open and the read for ever, /dev/zero would never
    // end, a folder holds no bytes.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.xml").c_str(), 0600), 0);
    for (const fs::path& path : {dir_ / "fifo.xml", fs::path("/dev/zero"), dir_}) {
        // Cleared so that the text checked below comes from this read and not from an earlier
        // failure.
        errno = 0;
        EXPECT_FALSE(ReadWholeFile(path).has_value()) << path;
        EXPECT_EQ(ReadErrorText(errno), "not a regular file") << path;
        EXPECT_EQ(OpenRegularFileStream(path), nullptr) << path;
    }
}

TEST_F(AtomicFileTest, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
    fs::create_directories(dir_ / "elsewhere");
    const fs::path target = dir_ / "elsewhere" / "tasks.xml";
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    // A relative link to a relative link, and a link to a file not made yet.
    fs::create_symlink("elsewhere/tasks.xml", dir_ / "middle.xml");
    // Writing to tasks.xml has to follow two links. Each relative target counts from the folder of
    // its own link, not from the working directory.
    fs::create_symlink("middle.xml", dir_ / "tasks.xml");
    fs::create_symlink("elsewhere/new.xml", dir_ / "dangling.xml");

    ASSERT_TRUE(WriteFileAtomically(dir_ / "tasks.xml", "new"));
    ASSERT_TRUE(WriteFileAtomically(dir_ / "dangling.xml", "made"));
    // A rename onto the link's own path would have put a plain file in its place.
    EXPECT_TRUE(fs::is_symlink(dir_ / "tasks.xml"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "middle.xml"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.xml"));
    EXPECT_EQ(ReadWholeFile(target), "new");
    EXPECT_EQ(ReadWholeFile(dir_ / "elsewhere" / "new.xml"), "made");
    // The target and the newly made file, with no temporary file left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "elsewhere"), fs::directory_iterator()),
              2);
}

// A temporary name is the file's name, ".tmp.", the writer's process id and a number. It is
// removed only if the name is on the given list, the whole pattern fits and that process no longer
// runs.
TEST_F(AtomicFileTest, LeftoversOfEndedWritesAreRemovedOthersStay) {
    const std::string dead = EndedProcessId();
    // "-1" means no ended process could be had, and the names built from it would prove nothing.
    ASSERT_NE(dead, "-1");
    const std::string alive = std::to_string(::getpid());

    const std::set<std::string> removed = {"tasks.xml.tmp." + dead + ".0",
                                           "VtmCfg.xml.tmp." + dead + ".17"};
    const std::set<std::string> kept = {
        "tasks.xml",
        "tasks.xml.tmp." + alive + ".0",         // a write in progress
        "other.xml.tmp." + dead + ".0",          // not one of ours
        "tasks.xml.tmp." + dead + ".0.bak",      // not our pattern
        "tasks.xml.tmp." + dead,                 // not our pattern
        "tasks.xml.tmp.x.0",                     // not our pattern
        "tasks.xml.unreadable-20261215-200000",  // kept for the user
    };
    for (const auto& set : {removed, kept}) {
        for (const std::string& name : set) std::ofstream(dir_ / name) << "x";
    }
    RemoveWriteLeftovers(dir_, {"tasks.xml", "VtmCfg.xml"});

    // The whole remaining content is compared, so a file wrongly removed fails the test just as
    // one wrongly kept does.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
    // A folder that does not exist must be passed over quietly; an exception here would fail the
    // test.
    RemoveWriteLeftovers(dir_ / "missing", {"tasks.xml"});
}

// The kernel lets root write anything and a rename replaces any file, so the mode bits are
// looked at: a file the user made read-only stays, whoever runs the program.
TEST_F(AtomicFileTest, AReadOnlyFileIsRefusedAndKept) {
    fs::create_directories(dir_ / "elsewhere");
    const fs::path file = dir_ / "elsewhere" / "VtmCfg.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "mine"));
    fs::create_symlink("elsewhere/VtmCfg.xml", dir_ / "link.xml");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The link must lead to the same refusal, so the mode that counts is that of the file behind
    // it.
    for (const fs::path& path : {file, dir_ / "link.xml"}) {
        errno = 0;
        EXPECT_FALSE(WriteFileAtomically(path, "new")) << path;
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(ReadWholeFile(file), "mine");
    // A refused write leaves no temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "elsewhere"), fs::directory_iterator()),
              1);
}

}  // namespace
