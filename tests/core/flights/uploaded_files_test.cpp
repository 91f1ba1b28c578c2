#include "core/flights/uploaded_files.h"

#include <gtest/gtest.h>

#include "core/files/atomic_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class UploadedFilesTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        record_ = dir_ / UPLOAD_RECORD_FILE_NAME;
    }

    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        EXPECT_TRUE(WriteFileAtomically(path, bytes));
        return path;
    }

    // Records the file at `path` as sent, with flight id `id`.
    void Record(const fs::path& path, std::int64_t id) {
        UploadEntry entry = DescribeFile(path, ReadWholeFile(path).value_or(""));
        entry.flightId = id;
        entry.url = "https://contest.example/flight/" + std::to_string(id);
        ASSERT_TRUE(AddUpload(record_, entry).ok());
    }

    fs::path record_;
};

TEST_F(UploadedFilesTest, FindsFilesByContentAndSeesTheRecordGrow) {
    const fs::path sent = Write("36ALABC1.IGC", "AXXXABC flight one\r\n");
    const fs::path other = Write("36BLABC1.IGC", "AXXXABC flight two\r\n");
    UploadedFiles uploaded(record_);
    EXPECT_FALSE(uploaded.Find(sent)) << "no record yet";

    Record(sent, 7);
    ASSERT_TRUE(uploaded.Find(sent));
    EXPECT_EQ(uploaded.Find(sent)->flightId, 7);
    EXPECT_FALSE(uploaded.Find(other));
    // A renamed copy is the same flight.
    EXPECT_EQ(uploaded.Find(Write("copy.igc", "AXXXABC flight one\r\n"))->flightId, 7);

    Record(other, 8);
    ASSERT_TRUE(uploaded.Find(other));
    EXPECT_EQ(uploaded.Find(other)->flightId, 8);
    EXPECT_FALSE(uploaded.Find(dir_ / "missing.igc"));
}

TEST_F(UploadedFilesTest, HashesAFileAgainOnlyWhenItsSizeOrTimeChanged) {
    const fs::path path = Write("36ALABC1.IGC", "AXXXABC flight one\r\n");
    Record(path, 7);
    UploadedFiles uploaded(record_);
    ASSERT_TRUE(uploaded.Find(path));
    const auto modified = fs::last_write_time(path);

    // Other bytes of the same size with the old time: the kept hash answers, the file unread.
    Write("36ALABC1.IGC", "AXXXABC flight 1!!\r\n");
    fs::last_write_time(path, modified);
    EXPECT_TRUE(uploaded.Find(path));

    // A new time: read again, and these bytes were never sent.
    fs::last_write_time(path, modified + std::chrono::seconds(1));
    EXPECT_FALSE(uploaded.Find(path));
}

}  // namespace
