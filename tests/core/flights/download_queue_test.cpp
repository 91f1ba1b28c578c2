/*
 * Checks the rule that decides whether a flight is already in the download folder, and the queue
 * that hands out file indexes one at a time. TakeNext moves the queue on, while ProgressLabel and
 * IsActive describe the file taken last.
 */
#include "core/flights/download_queue.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

sFileEntry Entry(const std::string& name, std::uint32_t size) {
    sFileEntry entry{};
    SetEntryText(entry.fileName, FILE_NAME_FIELD, name);
    entry.fileSize = size;
    return entry;
}

TEST(DownloadRuleTest, AFlightIsDownloadedWhenItsFileIsThereWithTheSameSize) {
    // An array, not a pointer to a literal, because mkdtemp writes the folder's name over the Xs.
    char pattern[] = "/tmp/download_rule_XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    std::ofstream(folder / "A.IGC") << "12345";
    fs::create_directory(folder / "D.IGC");
    struct Case {
        std::string name;
        std::uint32_t size;
        bool downloaded;
    };
    const Case cases[] = {
        {"A.IGC", 5, true},     {"A.IGC", 6, false},  // a shorter copy is not the flight
        {"B.IGC", 0, false},    {"D.IGC", 0, false},  // a folder is no copy
        {"../A.IGC", 5, false}, {"", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFlightDownloaded(folder, Entry(c.name, c.size)), c.downloaded) << c.name;
    // Without a folder no flight counts as downloaded.
    EXPECT_FALSE(IsFlightDownloaded({}, Entry("A.IGC", 5)));
    fs::remove_all(folder);
}

TEST(DownloadQueueTest, HandsOutTheFilesInOrderAndCountsThem) {
    DownloadQueue queue;
    EXPECT_FALSE(queue.IsActive());
    queue.Start({4, 1, 7});
    EXPECT_EQ(queue.TakeNext(), 4u);
    EXPECT_TRUE(queue.IsActive());
    EXPECT_EQ(queue.ProgressLabel(), "file 1 of 3");
    EXPECT_EQ(queue.TakeNext(), 1u);
    EXPECT_EQ(queue.TakeNext(), 7u);
    EXPECT_EQ(queue.ProgressLabel(), "file 3 of 3");
    // The queue is still active after its last file is taken, and ends with the call that finds
    // nothing more.
    EXPECT_EQ(queue.TakeNext(), std::nullopt);
    EXPECT_FALSE(queue.IsActive());
    EXPECT_EQ(queue.ProgressLabel(), "");

    queue.Start({2});  // one file is no queue to count
    EXPECT_EQ(queue.TakeNext(), 2u);
    EXPECT_EQ(queue.ProgressLabel(), "");

    queue.Start({5, 6});
    EXPECT_EQ(queue.TakeNext(), 5u);
    // Stop drops the index 6 that was still waiting.
    queue.Stop();
    EXPECT_FALSE(queue.IsActive());
    EXPECT_EQ(queue.TakeNext(), std::nullopt);
}

}  // namespace
