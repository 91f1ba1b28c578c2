/*
 * Checks the record of uploaded flights, a text file with one line per upload and its fields
 * separated by tabs. Entries are built by Sent, turned into lines, parsed back, and looked up by
 * the hash of the flight's bytes, so a renamed copy is still recognised. The file tests add to a
 * record on disk and make sure that foreign lines, failed writes and unreadable records never cost
 * earlier entries.
 */
#include "core/records/upload_record.h"

#include "core/files/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

namespace {

class UploadRecordTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        record_ = dir_ / UPLOAD_RECORD_FILE_NAME;
    }

    std::filesystem::path record_;

    // Builds the entry of a finished upload. Link and time follow from the id, so expected lines
    // can be worked out: id 42 gives 1700000042, which is 2023-11-14T22:14:02Z.
    static UploadEntry Sent(std::string_view name, std::string_view bytes, std::int64_t id) {
        UploadEntry entry = DescribeFile(std::filesystem::path("/flights") / name, bytes);
        entry.flightId = id;
        entry.url = "https://www.weglide.org/flight/" + std::to_string(id);
        entry.uploaded = 1'700'000'000 + id;
        return entry;
    }
};

TEST_F(UploadRecordTest, EntriesWriteAsTheirLinesAndReadBack) {
    // Tab, CR, LF and '%' in a name must not split or end the line.
    const std::vector<UploadEntry> entries = {Sent("36ALABC1.IGC", "abc", 42),
                                              Sent("odd\tname%\r\n.igc", "", 7)};
    const std::string text = UploadRecordText(entries);
    // The fields are the SHA-256 of the bytes, size, flight id, UTC time, link and file name. The
    // percent sign is escaped as well; otherwise a name that really contains "%09" would read back
    // with a tab.
    EXPECT_EQ(text,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t3\t42\t"
              "2023-11-14T22:14:02Z\thttps://www.weglide.org/flight/42\t36ALABC1.IGC\n"
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\t0\t7\t"
              "2023-11-14T22:13:27Z\thttps://www.weglide.org/flight/7\todd%09name%25%0D%0A.igc\n");
    EXPECT_EQ(ParseUploadRecord(text), entries);
}

// Both entries lack id and link, so the word "unknown" in the link field is what tells them apart;
// an empty link field means the upload succeeded without one.
TEST_F(UploadRecordTest, AnUnknownOutcomeAndAFlightWithoutIdReadBackAsThemselves) {
    UploadEntry unknown = Sent("a.igc", "abc", 0);
    unknown.url.clear();
    unknown.outcomeUnknown = true;
    UploadEntry noLink = Sent("a.igc", "abc", 0);
    noLink.url.clear();
    const std::string text = UploadRecordText({unknown, noLink});
    EXPECT_EQ(text,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t3\t0\t"
              "2023-11-14T22:13:20Z\tunknown\ta.igc\n"
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t3\t0\t"
              "2023-11-14T22:13:20Z\t\ta.igc\n");
    EXPECT_EQ(ParseUploadRecord(text), (std::vector<UploadEntry>{unknown, noLink}));
    // A flight sent after the unknown outcome answers for the file from then on.
    EXPECT_FALSE(FindUpload(ParseUploadRecord(text), unknown.sha256)->outcomeUnknown);
}

TEST_F(UploadRecordTest, LinesThatDoNotParseAreSkipped) {
    const std::string good = UploadRecordText({Sent("a.igc", "a", 1)});
    const std::string bad[] = {
        "zz" + good.substr(2),                                        // not hex
        good.substr(0, 64) + "\tx\t1\t2023-11-14T22:13:21Z\tu\tn\n",  // size not a number
        good.substr(0, 64) + "\t1\t1\t2023-11-14 22:13:21\tu\tn\n",   // time form
        good.substr(0, 64) + "\t1\t1\t2023-11-14T22:13:21Z\tu\n",     // five fields
        "\n",
    };
    for (const std::string& line : bad) {
        // The bad line stands before the good one, so a parser that stopped at the first error
        // would fail here.
        EXPECT_EQ(ParseUploadRecord(line + good), ParseUploadRecord(good)) << line;
    }
    // CR LF line ends read the same.
    std::string crlf = good;
    // Puts the CR just before the final LF.
    crlf.insert(crlf.size() - 1, "\r");
    EXPECT_EQ(ParseUploadRecord(crlf), ParseUploadRecord(good));
}

TEST_F(UploadRecordTest, AddingKeepsEarlierEntriesAndARenamedCopyIsFound) {
    std::string problem;
    // A record that does not exist yet reads as an empty list, not as a failure.
    ASSERT_EQ(ReadUploadRecord(record_, problem), std::vector<UploadEntry>{});
    ASSERT_TRUE(AddUpload(record_, Sent("first.igc", "one", 1)).ok());
    // Another program's addition made between two of ours stays.
    ASSERT_TRUE(WriteFileAtomically(
        record_, *ReadWholeFile(record_) + UploadRecordText({Sent("b.igc", "two", 2)})));
    ASSERT_TRUE(AddUpload(record_, Sent("third.igc", "three", 3)).ok());

    const std::optional<std::vector<UploadEntry>> entries = ReadUploadRecord(record_, problem);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    // The lookup uses only the hash of the contents. The name that comes back is the recorded one,
    // "b.igc", not that of the copy.
    const std::optional<UploadEntry> copy =
        FindUpload(*entries, DescribeFile("renamed copy.igc", "two").sha256);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->flightId, 2);
    EXPECT_EQ(copy->fileName, "b.igc");
    EXPECT_FALSE(FindUpload(*entries, DescribeFile("x.igc", "never sent").sha256));
}

// Lines this version cannot read (a hand edit, a later version's form) are not ours to drop, and
// a last line without its line end is not joined to the new entry.
TEST_F(UploadRecordTest, AddingKeepsLinesItCannotReadAsTheyAre) {
    const std::string kept =
        "written by hand\n" + UploadRecordText({Sent("a.igc", "a", 1)}) + "future\tform";
    ASSERT_TRUE(WriteFileAtomically(record_, kept));
    ASSERT_TRUE(AddUpload(record_, Sent("b.igc", "b", 2)).ok());
    // The old text stays byte for byte, and a line end is put in before the new entry. Without it,
    // "future\tform" and the new line would merge and the entry would be lost.
    EXPECT_EQ(ReadWholeFile(record_), kept + "\n" + UploadRecordText({Sent("b.igc", "b", 2)}));
    std::string problem;
    EXPECT_EQ(ReadUploadRecord(record_, problem)->size(), 2u);
}

// Adding does not replace the earlier line for the same bytes; the search has to prefer the last
// one.
TEST_F(UploadRecordTest, ASecondUploadOfTheSameBytesAnswersWithTheLatest) {
    ASSERT_TRUE(AddUpload(record_, Sent("a.igc", "same", 1)).ok());
    ASSERT_TRUE(AddUpload(record_, Sent("a.igc", "same", 9)).ok());
    std::string problem;
    EXPECT_EQ(FindUpload(*ReadUploadRecord(record_, problem), HashOf("same"))->flightId, 9);
}

TEST_F(UploadRecordTest, AFailedAddLeavesTheRecordAsItWas) {
    ASSERT_TRUE(AddUpload(record_, Sent("a.igc", "a", 1)).ok());
    const std::string before = *ReadWholeFile(record_);
    FileResult added;
    {
        // The limit is the record's present size, so a version longer by one entry cannot be
        // written. The inner block ends the limit before the results are checked.
        const FileSizeLimit fullDisk(before.size());
        added = AddUpload(record_, Sent("b.igc", "b", 2));
    }
    EXPECT_FALSE(added.ok());
    EXPECT_FALSE(added.reason.empty());
    EXPECT_EQ(ReadWholeFile(record_), before);
}

TEST_F(UploadRecordTest, AnUnreadableRecordIsAProblemNotAnEmptyOne) {
    const std::function<void()> makers[] = {
        [&] { std::filesystem::create_directory(record_); },
        [&] { ASSERT_EQ(::mkfifo(record_.c_str(), 0600), 0); },
    };
    for (const auto& make : makers) {
        // Removes the folder left by the first round; in that round itself there is nothing to
        // remove, which is no error.
        std::filesystem::remove(record_);
        make();
        std::string problem;
        EXPECT_FALSE(ReadUploadRecord(record_, problem));
        EXPECT_EQ(problem, "not a regular file");
        // Adding must refuse as well: treating the record as empty would replace whatever stands
        // there.
        const FileResult added = AddUpload(record_, Sent("a.igc", "a", 1));
        EXPECT_FALSE(added.ok());
        EXPECT_EQ(added.reason, "not a regular file");
    }
}

}  // namespace
