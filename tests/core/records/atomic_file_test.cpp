#include "records/atomic_file.h"

#include "core/records/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using AtomicFileTest = TempFolderTest;

TEST_F(AtomicFileTest, CreatesAndReplaces) {
    const fs::path file = dir_ / "a.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    ASSERT_TRUE(WriteFileAtomically(file, std::string("second\0\r\n", 9)));
    EXPECT_EQ(ReadWholeFile(file), std::string("second\0\r\n", 9));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFile) {
    const fs::path file = dir_ / "a.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    // A file size limit makes the write of the new text fail as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = WriteFileAtomically(file, "a much longer new text");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadWholeFile(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, MissingFolderOrFileFails) {
    EXPECT_FALSE(WriteFileAtomically(dir_ / "no" / "a.xml", "x"));
    EXPECT_FALSE(ReadWholeFile(dir_ / "none.xml").has_value());
}

}  // namespace
