/*
 * Drives FlightTransfer with hand-made FILE_LIST and GET_FILE frames and checks what it
 * acknowledges, shows, stores and asks for again. An answer is a CMD_START frame, CMD_NORMAL
 * frames with the data and a CMD_END frame. Frames written to the fake wire and calls to the fake
 * listener go into one log, so tests can compare their order. Downloads go to a temporary file in
 * igc_, are checked for their seal and then take their name. Most tests call the handlers
 * directly; those about repeated requests first let the fake recorder acknowledge GET_FILE.
 */
#include "core/flights/flight_transfer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/link/fakes.h"
#include "support/ended_process.h"
#include "support/folder_contents.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t SERIAL = 75;

// Builds a frame as the recorder would send it. p1 carries the step of the answer; p2 the
// announced total at CMD_START, or the number of entries in a FILE_LIST CMD_NORMAL frame. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value.
sMessage Frame(std::uint8_t id, std::uint32_t p1, std::uint32_t p2,
               std::span<const std::uint8_t> payload = {}) {
    sMessage m{};
    EXPECT_TRUE(BuildFrame(m, SERIAL, id, payload.data(), payload.size(), p1, p2, 0));
    return m;
}

// Packs one wire entry for each index, back to back. Month and day are 1 so that the entry has a
// real calendar date; the other fields stay zero.
std::vector<std::uint8_t> Entries(std::initializer_list<std::uint32_t> indexes) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t index : indexes) {
        sFileEntry e{};
        e.index = index;
        e.month = 1;
        e.day = 1;
        const auto entry = FileEntryBytes(e);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// The payload of a file's start frame: the name and its terminating zero, so "A.IGC" takes six
// bytes.
std::vector<std::uint8_t> Name(const std::string& name) {
    return {name.c_str(), name.c_str() + name.size() + 1};
}

// A passing seal, or one without G records.
SealVerdict Verdict(bool valid) {
    SealVerdict verdict;
    verdict.result = valid ? SealResult::Validated : SealResult::NoSeal;
    return verdict;
}

// Joins a transfer to a fake link, a fake listener and a temporary folder. The members are built
// in the order they are declared and each uses earlier ones, so transfer_ has to stay after the
// port, the listener and igc_. The seal check reads the fixture's flags at the time of the call,
// so a test may change them between downloads.
class FlightTransferTest : public ::testing::Test {
protected:
    FlightTransferTest() {
        fs::create_directory(igc_);
        link_.SetRecorderSerial(SERIAL);
        // Writes are logged among the listener's events, which shows for example that an
        // acknowledgement goes out before the file is opened. Nothing is answered here, so
        // RequestFile gets no acknowledgement unless a test replaces this function.
        wire_.recorder = [this](const sMessage& m) {
            log().push_back("write:" + std::to_string(m.id));
        };
    }
    ~FlightTransferTest() override { fs::remove_all(root_); }

    std::vector<std::string>& log() { return listener_.events; }
    // The log from `start` on.
    std::vector<std::string> LogFrom(std::size_t start) {
        return {log().begin() + static_cast<long>(start), log().end()};
    }
    // Bytes 1, 8, 15 and so on, modulo 256. As 7 is odd, the pattern repeats only after 256 bytes,
    // so a lost or doubled byte shows up in the comparison.
    std::vector<std::uint8_t> Data(std::size_t size) {
        std::vector<std::uint8_t> data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return data;
    }
    // Sends the file in pieces of `piece` bytes, CMD_START to CMD_END.
    void ReceiveFile(const std::string& name, const std::vector<std::uint8_t>& data,
                     std::size_t piece = MAX_PAYLOAD) {
        transfer_.HandleGetFile(
            Frame(GET_FILE, CMD_START, static_cast<std::uint32_t>(data.size()), Name(name)));
        for (std::size_t at = 0; at < data.size(); at += piece) {
            // The last piece takes what is left: 5000 bytes in pieces of 1024 are four full frames
            // and one of 904 bytes.
            const std::size_t n = std::min(piece, data.size() - at);
            transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, {data.data() + at, n}));
        }
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    }

    // The recorder takes every GET_FILE; what it sends then is up to the test.
    void AcknowledgeFileRequests() {
        // Replaces the function set in the constructor, so it has to write the log line too. The
        // acknowledgement arrives during the write itself, before the transfer starts to wait for
        // it.
        wire_.recorder = [this](const sMessage& m) {
            log().push_back("write:" + std::to_string(m.id));
            if (m.id == GET_FILE) wire_.Arrive(FrameBytes(SERIAL, ACK, SERIAL, 0));
        };
    }
    // The file indexes of the GET_FILE requests written so far.
    std::vector<std::uint32_t> FileRequests() const {
        std::vector<std::uint32_t> indexes;
        for (const auto& w : wire_.written)
            if (w.frame.id == GET_FILE) indexes.push_back(w.frame.p2);
        return indexes;
    }
    // Counts from the start of the test and is not reset, so later checks in a test compare
    // running totals.
    std::size_t ListRequests() const {
        const auto ids = wire_.WrittenIds();
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), FILE_LIST));
    }
    // A list that announces `total` entries and brings those of `indexes`.
    void ReceiveList(std::uint32_t total, std::initializer_list<std::uint32_t> indexes) {
        // With fewer indexes than total the list ends short, which is how the tests stand in for a
        // lost frame.
        transfer_.HandleFileList(Frame(FILE_LIST, CMD_START, total));
        transfer_.HandleFileList(Frame(
            FILE_LIST, CMD_NORMAL, static_cast<std::uint32_t>(indexes.size()), Entries(indexes)));
        transfer_.HandleFileList(Frame(FILE_LIST, CMD_END, 0));
    }

    // Static, because it runs while the members are still being initialised. mkdtemp replaces the
    // Xs in the array with a unique ending.
    static fs::path MakeRoot() {
        char pattern[] = "/tmp/flight_transfer_XXXXXX";
        return mkdtemp(pattern);
    }

    // Must come before igc_, which is derived from it. The tests look here for files that escaped
    // the download folder.
    fs::path root_ = MakeRoot();
    fs::path igc_ = root_ / "IGC";
    FakeWire wire_;
    FakeLink link_{wire_};
    UartFlightLink port_{link_};
    FakeListener listener_;
    // The paths given to the seal check, in order; it stays empty when a download ends before it
    // is judged.
    std::vector<fs::path> validated_;
    // The answer of the seal check for any file, as long as sealByContent_ is off.
    bool sealValid_ = true;
    // When set, a file passes the seal check when it begins with "good".
    bool sealByContent_ = false;
    // The fake listener is passed twice because it plays both listener roles, so their calls land
    // in the same log.
    FlightTransfer transfer_{
        port_, listener_, listener_, igc_, [this](const fs::path& path) {
            validated_.push_back(path);
            const bool valid = sealByContent_ ? ReadAll(path).starts_with("good") : sealValid_;
            return Verdict(valid);
        }};
};

// A total of 0 is reached without any entry, so the list is complete at CMD_END and is not asked
// for again. Each frame is acknowledged before it is acted on: "write:100" is the ACK.
TEST_F(FlightTransferTest, ListOfZeroFiles) {
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_START, 0));
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_END, 0));
    const std::vector<std::string> expected = {
        "debug:Recv message FILE_LIST CMD_START listSize=0\n",
        "write:100",
        "clear",
        "begin:0",
        "pane1:IGC files count : 0",
        "debug:Recv message FILE_LIST CMD_END",
        "write:100",
        "debug:End of file list !!!",
        "end",
    };
    EXPECT_EQ(log(), expected);
    EXPECT_TRUE(transfer_.ListReceived());
    EXPECT_TRUE(listener_.rows.empty());
    EXPECT_FALSE(transfer_.IsListLoading());
}

TEST_F(FlightTransferTest, EntriesShowLastArrivedOnTop) {
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_START, 3));
    // Taken after the start frame, so that the comparison covers the two entry frames alone.
    const std::size_t start = log().size();
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_NORMAL, 2, Entries({0, 1})));
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_NORMAL, 1, Entries({2})));
    const std::vector<std::string> expected = {
        "debug:Recv message FILE_LIST CMD_NORMAL listSize=2\n",
        "write:100",
        "row:1",
        "pos:1",
        "text:  1 /   3",
        "row:2",
        "pos:2",
        "text:  2 /   3",
        "debug:Recv message FILE_LIST CMD_NORMAL listSize=1\n",
        "write:100",
        "row:3",
        "pos:3",
        "text:  3 /   3",
    };
    EXPECT_EQ(LogFrom(start), expected);
    ASSERT_EQ(listener_.rows.size(), 3u);
    // Rows are put in at the top: the entry with index 2 came last and stands first, shown as "3".
    EXPECT_EQ(listener_.rows[0][COLUMN_ID], "3");
    EXPECT_EQ(listener_.rows[2][COLUMN_ID], "1");
    // All three entries are there, but loading lasts until CMD_END.
    EXPECT_TRUE(transfer_.IsListLoading());
}

// The second list replaces the first instead of adding to it. Flights() keeps the order of
// arrival, unlike the rows on the page.
TEST_F(FlightTransferTest, TheTransferKeepsTheLastList) {
    ReceiveList(2, {0, 1});
    ReceiveList(3, {4, 5, 6});
    std::vector<std::uint32_t> kept;
    for (const sFileEntry& entry : transfer_.Flights()) kept.push_back(entry.index);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{4, 5, 6}));  // as they arrived
}

// The transfer's port, recording what it is asked to do.
class RecordingFlightLink : public FlightLink {
public:
    std::vector<std::string> calls;
    // What SendAndWaitAck returns; false stands for a recorder that does not answer.
    bool ackComes = true;
    void Send(std::uint8_t id, std::uint32_t index) override {
        calls.push_back("send:" + std::to_string(id) + "," + std::to_string(index));
    }
    // Logged as "request:" where Send logs "send:", so the test can tell which requests wait for
    // an acknowledgement.
    bool SendAndWaitAck(std::uint8_t id, std::uint32_t index) override {
        calls.push_back("request:" + std::to_string(id) + "," + std::to_string(index));
        return ackComes;
    }
    void Acknowledge() override { calls.push_back("ack"); }
};

TEST(FlightTransferPortTest, TheTransferNeedsOnlyItsPortAndItsListeners) {
    RecordingFlightLink port;
    FakeListener listener;
    FlightTransfer transfer(port, listener, listener, {},
                            [](const fs::path&) { return Verdict(true); });

    // The first list request, three acknowledged frames and then a second list request, because
    // one of two announced entries came. Both file requests go out, and RequestFile passes on the
    // port's answer: true for 7, false for 8.
    transfer.RequestList();
    transfer.HandleFileList(Frame(FILE_LIST, CMD_START, 2));
    transfer.HandleFileList(Frame(FILE_LIST, CMD_NORMAL, 1, Entries({0})));
    transfer.HandleFileList(Frame(FILE_LIST, CMD_END, 0));  // one short: asked for again
    EXPECT_TRUE(transfer.RequestFile(7));
    port.ackComes = false;
    EXPECT_FALSE(transfer.RequestFile(8));

    const std::string list = std::to_string(FILE_LIST);
    const std::string file = std::to_string(GET_FILE);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"send:" + list + ",0", "ack", "ack", "ack",
                                                    "send:" + list + ",0", "request:" + file + ",7",
                                                    "request:" + file + ",8"}));
    EXPECT_EQ(listener.EventsStartingWith("row:"), std::vector<std::string>{"1"});
}

TEST_F(FlightTransferTest, EntriesNeverExceedTheWholeEntriesOfThePayload) {
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_START, 9));
    std::vector<std::uint8_t> payload = Entries({0, 1, 2, 3});
    // One byte short of three entries, so just two whole ones can be read although p2 claims 9.
    payload.resize(2 * FILE_ENTRY_SIZE + FILE_ENTRY_SIZE - 1);  // two and a bit
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_NORMAL, 9, payload));
    EXPECT_EQ(listener_.rows.size(), 2u);
    // Now p2 is the smaller number: the payload holds two entries but p2 allows one, which brings
    // the rows from two to three.
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_NORMAL, 1, Entries({5, 6})));
    EXPECT_EQ(listener_.rows.size(), 3u);  // and never more than p2
}

// The steps 3 and 7 are none of start, normal and end. The empty log shows that such frames are
// not even acknowledged.
TEST_F(FlightTransferTest, StepsOutsideTheAnswerAreIgnored) {
    transfer_.HandleFileList(Frame(FILE_LIST, 3, 1));
    transfer_.HandleGetFile(Frame(GET_FILE, 7, 1));
    EXPECT_TRUE(log().empty());
}

// Follows a whole download from the first frame to the stored file. The progress range is 5000 /
// 1024 = 4 in whole numbers, while the position counts the five data frames.
TEST_F(FlightTransferTest, FileOf5000BytesInPiecesOf1024) {
    const std::vector<std::uint8_t> data = Data(5000);
    ReceiveFile("47FV0011.IGC", data, 1024);

    EXPECT_TRUE(ReadAll(igc_ / "47FV0011.IGC") == std::string(data.begin(), data.end()));
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"47FV0011.IGC"});
    // Checked before it takes its name.
    ASSERT_EQ(validated_.size(), 1u);
    // Just the folder is compared, because the file still has its temporary name, which contains
    // the process id. Being in the same folder lets it take its final name by a rename.
    EXPECT_EQ(validated_[0].parent_path(), igc_);
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"47FV0011.IGC validated"});

    EXPECT_EQ(listener_.EventsStartingWith("begin:"), std::vector<std::string>{"4"});
    const std::vector<std::string> positions = listener_.EventsStartingWith("pos:");
    EXPECT_EQ(positions, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The text counts bytes, not frames, so it ends at exactly 100%.
    EXPECT_EQ(listener_.EventsStartingWith("text:").back(), "      5000 / 5000        100.0%");
    // The last steps, from the end message on.
    const auto end =
        std::find(log().begin(), log().end(), "debug:Recv message GET_FILE CMD_END FileName");
    const std::vector<std::string> expected = {
        "debug:Recv message GET_FILE CMD_END FileName",
        "write:100",
        "debug:End of file transfer",
        "end",
        "pane1:47FV0011.IGC validated SUCCESFULLY !",
        "ended:47FV0011.IGC validated",
    };
    EXPECT_EQ(std::vector<std::string>(end, log().end()), expected);
}

// 2048 bytes give a range of two steps, and 1000 of 2048 bytes are 48.8%. The acknowledgement
// comes before the file is opened and before the data is written, so the recorder does not wait
// for the disk.
TEST_F(FlightTransferTest, FirstStepsOfAFile) {
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 2048, Name("A.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(1000)));
    const std::vector<std::string> expected = {
        "debug:Recv message GEt_FILE CMD_START FileName=A.IGC\n",
        "write:100",
        "debug:Start file transfer",
        "begin:2",
        "debug:Recv message GEt_FILE CMD_NORMAL payloadsize=1000\n",
        "write:100",
        "debug:File transfer",
        "pos:1",
        "text:      1000 / 2048         48.8%",
    };
    EXPECT_EQ(log(), expected);
    EXPECT_TRUE(transfer_.IsReceivingFile());
}

// A failed seal does not delete the download when there is no earlier copy to protect. The user
// gets the status text, then a box with the path and the reason, and the end event comes last.
TEST_F(FlightTransferTest, SealFailureKeepsTheFileAndTellsTheUser) {
    sealValid_ = false;
    ReceiveFile("B.IGC", Data(300));
    const std::string path = (igc_ / "B.IGC").string();
    EXPECT_TRUE(fs::exists(path));
    const std::vector<std::string> tail(log().end() - 3, log().end());
    const std::vector<std::string> expected = {
        "pane1:B.IGC validating FAILED !",
        "box:IGC file:\n\n" + path + "\n\nvalidating FAILED !|the file has no seal (no G records)",
        "ended:B.IGC seal failed",
    };
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"B.IGC seal failed"});
}

// When a download fails its seal, the copy already in the folder is judged as well. "good1" passes
// and stays; "bad1" fails too and gives way to the new file. A download that passes replaces the
// earlier copy.
TEST_F(FlightTransferTest, FailedDownloadNeverReplacesAnEarlierCopyThatPassesTheSeal) {
    sealByContent_ = true;
    const std::string path = (igc_ / "H.IGC").string();
    const std::vector<std::uint8_t> good = {'g', 'o', 'o', 'd', '2'};
    const std::vector<std::uint8_t> bad = {'b', 'a', 'd'};
    struct Case {
        const char* what;
        const char* earlier;  // null: no earlier copy
        std::vector<std::uint8_t> data;
        // Equal to the length of the data in each case, so the download is whole and the seal
        // alone decides.
        std::uint32_t announced;
        const char* kept;  // what the folder holds afterwards
        const char* ended;
    };
    const Case cases[] = {
        {"seal fails", "good1", bad, 3, "good1", "H.IGC seal failed"},
        {"no earlier copy", nullptr, bad, 3, "bad", "H.IGC seal failed"},
        {"earlier copy fails too", "bad1", bad, 3, "bad", "H.IGC seal failed"},
        {"good download", "good1", good, 5, "good2", "H.IGC validated"},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        if (c.earlier) std::ofstream(path, std::ios::binary) << c.earlier;
        log().clear();
        listener_.ended.clear();
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, c.announced, Name("H.IGC")));
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, c.data));
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));

        EXPECT_EQ(ReadAll(path), c.kept) << c.what;
        // One name in the folder means that the temporary file is gone in each case, also when the
        // download was rejected.
        EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"H.IGC"}) << c.what;
        EXPECT_EQ(listener_.ended, std::vector<std::string>{c.ended}) << c.what;
        const bool failed = std::string(c.ended).ends_with("failed");
        EXPECT_EQ(listener_.EventsStartingWith("pane1:"),
                  std::vector<std::string>{failed ? "H.IGC validating FAILED !"
                                                  : "H.IGC validated SUCCESFULLY !"})
            << c.what;
        EXPECT_EQ(listener_.EventsStartingWith("box:").size(), failed ? 1u : 0u) << c.what;
    }
}

TEST_F(FlightTransferTest, ListThatEndsShortIsAskedForAgainThenReported) {
    // The frame with entry 2 was lost each time.
    for (int retry = 1; retry <= TRANSFER_RETRIES; ++retry) {
        // No RequestList was made, so each FILE_LIST request counted here is a repeat: after the
        // first short answer there is one, after the second two.
        ReceiveList(3, {0, 1});
        EXPECT_EQ(ListRequests(), static_cast<std::size_t>(retry));
        EXPECT_FALSE(transfer_.ListReceived());
        EXPECT_FALSE(listener_.Working());  // usable meanwhile
    }
    ReceiveList(3, {0, 1});
    EXPECT_EQ(ListRequests(), static_cast<std::size_t>(TRANSFER_RETRIES));
    // Once the repeats are used up, the short list counts as received. The shortfall text then
    // tells the page that entries are missing.
    EXPECT_TRUE(transfer_.ListReceived());
    EXPECT_EQ(listener_.rows.size(), 2u);  // what came is shown
    EXPECT_EQ(transfer_.ListShortfall(), "list incomplete: 2 of 3 entries");
    EXPECT_EQ(listener_.EventsStartingWith("pane1:").back(), "list incomplete: 2 of 3 entries");
    EXPECT_EQ(listener_.EventsStartingWith("box:"),
              std::vector<std::string>{"list incomplete: 2 of 3 entries"});

    // The next request has its own retries; a list without its start is short too.
    transfer_.ForgetList();
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_NORMAL, 1, Entries({0})));
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_END, 0));
    EXPECT_EQ(ListRequests(), static_cast<std::size_t>(TRANSFER_RETRIES + 1));
    EXPECT_EQ(
        listener_.EventsStartingWith("debug:list incomplete: its start did not arrive").size(), 1u);
    // A whole list asks for nothing more and clears the shortfall. The box count stays at the one
    // from the earlier failure.
    ReceiveList(3, {0, 1, 2});
    EXPECT_EQ(ListRequests(), static_cast<std::size_t>(TRANSFER_RETRIES + 1));
    EXPECT_TRUE(transfer_.ListReceived());
    EXPECT_TRUE(transfer_.ListShortfall().empty());
    EXPECT_EQ(listener_.rows.size(), 3u);
    EXPECT_EQ(listener_.EventsStartingWith("box:").size(), 1u);
}

// A short file is thrown away and asked for again by the index of the original request. The
// earlier copy under the same name stays untouched until a whole file has come and passed.
TEST_F(FlightTransferTest, FileThatEndsShortIsAskedForAgain) {
    // Needed for RequestFile to return true; without an acknowledgement there would be no request
    // to repeat.
    AcknowledgeFileRequests();
    const std::vector<std::uint8_t> data = Data(1000);
    const std::vector<std::uint8_t> shortData(data.begin(), data.begin() + 600);
    std::ofstream(igc_ / "S.IGC", std::ios::binary) << "earlier";
    ASSERT_TRUE(transfer_.RequestFile(7));

    // Short twice, a third time without its start, then whole.
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 1000, Name("S.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, shortData));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    // The first 7 is the request itself, the second the repeat sent when CMD_END came after 600 of
    // 1000 bytes.
    EXPECT_EQ(FileRequests(), (std::vector<std::uint32_t>{7, 7}));
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"S.IGC"});  // nothing kept of it
    EXPECT_EQ(ReadAll(igc_ / "S.IGC"), "earlier");
    EXPECT_EQ(listener_.EventsStartingWith("debug:transfer incomplete: "),
              std::vector<std::string>{"600 of 1000 bytes: asking again (1 of 3)"});
    EXPECT_TRUE(listener_.ended.empty());

    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 1000, Name("S.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, shortData));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    // Data without a start has no file to go to and is dropped, even though all 1000 bytes are
    // there. The answer therefore counts as short and uses up the third repeat.
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, data));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    EXPECT_EQ(FileRequests(), (std::vector<std::uint32_t>{7, 7, 7, 7}));
    EXPECT_TRUE(listener_.ended.empty());

    // The answer to the last repeat still counts: being whole, it is stored, and no box is shown
    // for the failures before it.
    ReceiveFile("S.IGC", data);
    EXPECT_EQ(FileRequests().size(), 4u);
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"S.IGC validated"});
    EXPECT_TRUE(ReadAll(igc_ / "S.IGC") == std::string(data.begin(), data.end()));
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"S.IGC"});
    EXPECT_TRUE(listener_.EventsStartingWith("box:").empty());
}

// When the last repeat is short as well, the bytes are kept under the name with ".partial" added.
// The real name stays with the earlier copy, so a cut-off flight cannot be mistaken for a whole
// one.
TEST_F(FlightTransferTest, FileThatStaysShortIsKeptOnlyAsPartial) {
    AcknowledgeFileRequests();
    sealValid_ = false;
    const std::vector<std::uint8_t> data = Data(900);
    std::ofstream(igc_ / "P.IGC", std::ios::binary) << "earlier";
    ASSERT_TRUE(transfer_.RequestFile(2));
    // Runs once more than TRANSFER_RETRIES: the answer to the request itself and one for each
    // repeat.
    for (int answer = 0; answer <= TRANSFER_RETRIES; ++answer) {
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 1000, Name("P.IGC")));
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, data));
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    }
    EXPECT_EQ(FileRequests().size(), 1u + TRANSFER_RETRIES);
    EXPECT_EQ(FolderNames(igc_), (std::vector<std::string>{"P.IGC", "P.IGC.partial"}));
    EXPECT_EQ(ReadAll(igc_ / "P.IGC"), "earlier");
    EXPECT_TRUE(ReadAll(igc_ / "P.IGC.partial") == std::string(data.begin(), data.end()));
    EXPECT_TRUE(validated_.empty());  // a transfer error, not a seal to judge
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"P.IGC incomplete"});
    EXPECT_EQ(transfer_.FileShortfall(), "transfer incomplete: 900 of 1000 bytes");
    // The last three events, in the order the page gets them. The box names the partial file,
    // since that is where the bytes are.
    const std::vector<std::string> tail(log().end() - 3, log().end());
    const std::vector<std::string> expected = {
        "pane1:P.IGC transfer incomplete: 900 of 1000 bytes",
        "box:IGC file:\n\n" + (igc_ / "P.IGC.partial").string() +
            "\n\ntransfer incomplete: 900 of 1000 bytes",
        "ended:P.IGC incomplete",
    };
    EXPECT_EQ(tail, expected);
    EXPECT_FALSE(listener_.Working());

    // A file never asked for is not asked for again: kept as partial at once.
    listener_.ended.clear();
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 1000, Name("Q.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, data));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    EXPECT_EQ(FileRequests().size(), 1u + TRANSFER_RETRIES);
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"Q.IGC incomplete"});
}

// The name comes with the start frame, so without one the end event has an empty name before "
// incomplete", and the box gives no path. No partial file is left, because no file was opened for
// the data.
TEST_F(FlightTransferTest, AFileWhoseStartNeverArrivesIsReported) {
    AcknowledgeFileRequests();
    ASSERT_TRUE(transfer_.RequestFile(0));
    for (int answer = 0; answer <= TRANSFER_RETRIES; ++answer) {
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(10)));
        transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    }
    EXPECT_EQ(FileRequests().size(), 1u + TRANSFER_RETRIES);
    EXPECT_EQ(listener_.ended, std::vector<std::string>{" incomplete"});
    EXPECT_EQ(
        listener_.EventsStartingWith("box:"),
        std::vector<std::string>{"transfer incomplete: the start of the file did not arrive"});
    EXPECT_TRUE(FolderNames(igc_).empty());
}

// Closing the connection forgets the file request and the count of list repeats, so that neither
// carries over to another connection.
TEST_F(FlightTransferTest, ADisconnectEndsTheRetries) {
    AcknowledgeFileRequests();
    ASSERT_TRUE(transfer_.RequestFile(1));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 3000, Name("R.IGC")));
    // No data at all came of the 3000 bytes, so the file is asked for again; the short list after
    // it brings one list request.
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    ReceiveList(3, {0});
    ASSERT_EQ(FileRequests().size(), 2u);
    ASSERT_EQ(ListRequests(), 1u);
    transfer_.ConnectionClosed();

    // A short answer on the next connection asks for nothing of the last one.
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 3000, Name("R.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    EXPECT_EQ(FileRequests().size(), 2u);
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"R.IGC incomplete"});
    // The next connection has its full number of list repeats. The total is the one request from
    // before plus TRANSFER_RETRIES, and the last short answer is reported instead of repeated.
    for (int answer = 0; answer <= TRANSFER_RETRIES; ++answer) ReceiveList(3, {0});
    EXPECT_EQ(ListRequests(), 1u + TRANSFER_RETRIES);
}

// A temporary file is swept if it has the form of a download's, with a leading dot, and the
// process named in it has ended. This test's own process id stands for a download that is still
// running.
TEST_F(FlightTransferTest, TemporaryFilesOfKilledDownloadsAreSweptAtTheNextOne) {
    const std::string dead = EndedProcessId();
    ASSERT_NE(dead, "-1");
    const std::string alive = std::to_string(::getpid());
    const std::vector<std::string> kept = {
        ".B.IGC.tmp." + alive + ".0",  // a download going on
        "C.IGC",
        "C.IGC.tmp." + dead + ".0",  // not one of a download's
    };
    for (const std::string& name : {".A.IGC.tmp." + dead + ".3", kept[0], kept[1], kept[2]})
        std::ofstream(igc_ / name) << "x";
    // The result is not checked: the wire does not acknowledge in this test. The sweep belongs to
    // the request and happens before any frame of the file arrives.
    transfer_.RequestFile(0);
    EXPECT_EQ(FolderNames(igc_), kept);
}

// RemoveDownloadTemporary takes no argument, as a signal handler has no transfer at hand, so the
// path of the open temporary file must be known outside the object. The path has to be forgotten
// once the file is renamed.
TEST_F(FlightTransferTest, TheTemporaryFileCanBeRemovedByASignalHandler) {
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 3000, Name("T.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(100)));
    const std::vector<std::string> names = FolderNames(igc_);
    ASSERT_EQ(names.size(), 1u);
    // The name is a dot, the final name, ".tmp.", the process id and a number; the sweep of old
    // downloads relies on this form.
    EXPECT_TRUE(names[0].starts_with(".T.IGC.tmp." + std::to_string(::getpid()) + "."));
    RemoveDownloadTemporary();
    EXPECT_TRUE(FolderNames(igc_).empty());

    // Once the file has its name, the handler has nothing to remove.
    ReceiveFile("U.IGC", Data(100));
    RemoveDownloadTemporary();
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"U.IGC"});
}

// The transfer learns of a cancel by asking the listener when a frame comes in, not by a call.
// From then on it acknowledges without storing, and it reports the end when the recorder's CMD_END
// arrives.
TEST_F(FlightTransferTest, ACancelDropsTheFileComingInAndKeepsTheFilesBefore) {
    AcknowledgeFileRequests();
    ASSERT_TRUE(transfer_.RequestFile(0));
    ReceiveFile("A.IGC", Data(100));
    std::ofstream(igc_ / "B.IGC", std::ios::binary) << "earlier";

    ASSERT_TRUE(transfer_.RequestFile(1));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 3000, Name("B.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(1000)));
    listener_.cancelled = true;
    // The expected log from here has the cancel message once, although two more data frames
    // follow, and no seal result for B.IGC.
    const std::size_t start = log().size();
    // The temporary file goes with the first frame after the cancel; the rest of the answer is
    // acknowledged as always, so the recorder ends it as it would.
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(1000)));
    EXPECT_EQ(FolderNames(igc_), (std::vector<std::string>{"A.IGC", "B.IGC"}));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(1000)));
    EXPECT_TRUE(listener_.Working());  // the page waits for the end of the answer
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));

    EXPECT_EQ(LogFrom(start),
              (std::vector<std::string>{
                  "debug:Recv message GEt_FILE CMD_NORMAL payloadsize=1000\n", "write:100",
                  "debug:Download of B.IGC cancelled: the rest of it is only acknowledged",
                  "debug:Recv message GEt_FILE CMD_NORMAL payloadsize=1000\n", "write:100",
                  "debug:Recv message GET_FILE CMD_END FileName", "write:100", "end",
                  "pane1:Download cancelled: B.IGC was not kept", "ended:B.IGC cancelled"}));
    EXPECT_EQ(FileRequests(), (std::vector<std::uint32_t>{0, 1}));  // never asked for again
    EXPECT_EQ(ReadAll(igc_ / "B.IGC"), "earlier");
    // The one check was for A.IGC; a cancelled file is not judged.
    EXPECT_EQ(validated_.size(), 1u);
    EXPECT_TRUE(listener_.EventsStartingWith("box:").empty());
}

TEST_F(FlightTransferTest, ACancelBeforeTheFileStartsOrAfterItCameWhole) {
    AcknowledgeFileRequests();
    listener_.cancelled = true;
    // Asked for, then cancelled before its start: nothing is written, short or not.
    ASSERT_TRUE(transfer_.RequestFile(2));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 100, Name("C.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(50)));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    EXPECT_TRUE(FolderNames(igc_).empty());
    // 50 of 100 bytes would normally bring a repeat; after a cancel the single original request is
    // all there is.
    EXPECT_EQ(FileRequests(), std::vector<std::uint32_t>{2});

    // Cancelled when every byte had come: the file is whole and is kept as usual.
    listener_.cancelled = false;
    ASSERT_TRUE(transfer_.RequestFile(3));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 100, Name("D.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(100)));
    // Set between the last data frame and CMD_END, when nothing is left to drop.
    listener_.cancelled = true;
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    EXPECT_EQ(listener_.ended, (std::vector<std::string>{"C.IGC cancelled", "D.IGC validated"}));
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"D.IGC"});
}

// An empty folder path means that downloads are not stored. The frames are still acknowledged, so
// the recorder can finish its answer, and the user sees neither progress nor a box.
TEST_F(FlightTransferTest, TransferWithoutAFolderStoresNothing) {
    FlightTransfer listing(port_, listener_, listener_, {},
                           [](const fs::path&) { return Verdict(true); });
    // The name contains the unique ending of the temporary folder, so a file of this name could
    // come from this run alone.
    const std::string name = "vtm-listing-" + root_.filename().string() + ".IGC";
    listing.HandleGetFile(Frame(GET_FILE, CMD_START, 4, Name(name)));
    listing.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(4)));
    listing.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    // Joined to an empty folder the name would point into the working folder, and with a slash
    // before it into the root; both are checked.
    EXPECT_FALSE(fs::exists("/" + name));
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(listener_.ended, std::vector<std::string>{name + " not stored"});
    EXPECT_TRUE(listener_.EventsStartingWith("box:").empty());
    EXPECT_TRUE(listener_.EventsStartingWith("begin:").empty());
    EXPECT_EQ(wire_.WrittenIds(), (std::vector<std::uint8_t>{ACK, ACK, ACK}));
}

// The log stops after the acknowledgement. With a file open, "debug:File transfer" and the
// progress would follow.
TEST_F(FlightTransferTest, DataWithNoFileOpenIsOnlyLoggedAndAcknowledged) {
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(10)));
    const std::vector<std::string> expected = {
        "debug:Recv message GEt_FILE CMD_NORMAL payloadsize=10\n", "write:100"};
    EXPECT_EQ(log(), expected);
    EXPECT_TRUE(FolderNames(igc_).empty());
}

// The recorder supplies the name, so anything other than a plain file name is refused before a
// file is opened. The answer is still acknowledged to its end, there is one box for the whole
// file, and the end event says "not stored".
TEST_F(FlightTransferTest, HostileNamesWriteNothing) {
    // Parent and absolute paths, subfolders with either slash, the two dot names and the empty
    // name. "../escape.igc" would land in root_, which is why that folder is listed below.
    const std::string names[] = {
        "../escape.igc", "/tmp/abs.igc", "sub/x.igc", "sub\\x.igc", "..", ".", ""};
    for (const std::string& name : names) {
        log().clear();
        listener_.ended.clear();
        ReceiveFile(name, Data(100));
        const std::string error = "Error while creating file " + igc_.string() + "/" + name;
        const std::vector<std::string> expected = {
            "debug:Recv message GEt_FILE CMD_START FileName=" + name + "\n",
            "write:100",
            "debug:" + error + ": not a plain file name",
            "box:" + error + "|not a plain file name",
            "debug:Recv message GEt_FILE CMD_NORMAL payloadsize=100\n",
            "write:100",
            "debug:Recv message GET_FILE CMD_END FileName",
            "write:100",
            "ended:" + name + " not stored",
        };
        EXPECT_EQ(log(), expected) << name;
    }
    EXPECT_TRUE(validated_.empty());
    EXPECT_EQ(FolderNames(root_), std::vector<std::string>{"IGC"});
    EXPECT_TRUE(FolderNames(igc_).empty());
    EXPECT_FALSE(fs::exists("/tmp/abs.igc"));
}

// The system's reason stands beneath the text, whatever the failure.
TEST_F(FlightTransferTest, FolderThatCannotTakeTheFile) {
    // fs::remove takes away a folder only when it is empty, as it is here. The transfer must
    // report the missing folder and not create it.
    fs::remove(igc_);
    ReceiveFile("C.IGC", Data(10));
    EXPECT_EQ(listener_.EventsStartingWith("box:"),
              std::vector<std::string>{"Error while creating file " + igc_.string() +
                                       "/C.IGC|No such file or directory"});
    EXPECT_TRUE(listener_.EventsStartingWith("begin:").empty());
}

TEST_F(FlightTransferTest, AFullDiskIsReportedWithItsReasonAndLeavesNothing) {
    {
        // Lives in an inner block, so it is destroyed before the checks. The 5000 bytes exceed the
        // limit of 1000, so writing fails although the file could be opened.
        FileSizeLimit limit(1000);  // fails as a full disk does, with its own reason
        ReceiveFile("F.IGC", Data(5000));
    }
    EXPECT_EQ(listener_.EventsStartingWith("box:"),
              std::vector<std::string>{"Error while creating file " + igc_.string() +
                                       "/F.IGC|File too large"});
    EXPECT_TRUE(FolderNames(igc_).empty());
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"F.IGC not stored"});
}

// As every file of ours: a copy the user made read-only is refused, not replaced.
TEST_F(FlightTransferTest, AReadOnlyCopyIsNotReplaced) {
    std::ofstream(igc_ / "R.IGC", std::ios::binary) << "old copy";
    // The folder itself stays writable, and a rename over a read-only file would succeed there.
    // The refusal therefore has to come from a check of the existing file.
    fs::permissions(igc_ / "R.IGC", fs::perms::owner_read | fs::perms::group_read);
    ReceiveFile("R.IGC", Data(100));
    EXPECT_EQ(listener_.EventsStartingWith("box:"),
              std::vector<std::string>{"Error while creating file " + igc_.string() +
                                       "/R.IGC|Permission denied"});
    EXPECT_EQ(ReadAll(igc_ / "R.IGC"), "old copy");
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"R.IGC"});
}

TEST_F(FlightTransferTest, FileThatCannotTakeItsNameAtTheEndIsNotKept) {
    // The subfolder keeps G.IGC from being an empty folder. A file cannot be renamed over a
    // folder, so the failure comes at the very end, when all the data has been received.
    fs::create_directories(igc_ / "G.IGC" / "occupied");  // the name is taken by a folder
    ReceiveFile("G.IGC", Data(100));
    EXPECT_EQ(listener_.EventsStartingWith("box:"),
              std::vector<std::string>{"Error while creating file " + igc_.string() +
                                       "/G.IGC|Is a directory"});
    // The folder is the only entry left: the temporary file is removed when the rename fails.
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"G.IGC"});
    EXPECT_TRUE(fs::is_directory(igc_ / "G.IGC"));
    EXPECT_TRUE(listener_.EventsStartingWith("pane1:").empty());  // no seal result
    EXPECT_EQ(listener_.ended, std::vector<std::string>{"G.IGC not stored"});
    EXPECT_FALSE(listener_.Working());  // the page is usable again
}

TEST_F(FlightTransferTest, DisconnectMidTransferKeepsTheEarlierGoodCopy) {
    std::ofstream(igc_ / "D.IGC", std::ios::binary) << "good copy";
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 5000, Name("D.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(1024)));
    const std::size_t start = log().size();
    transfer_.ConnectionClosed();

    EXPECT_EQ(ReadAll(igc_ / "D.IGC"), "good copy");
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"D.IGC"});
    EXPECT_FALSE(transfer_.IsReceivingFile());
    // The page is released first and then told the file was interrupted. No acknowledgement, box
    // or seal result belongs to a lost connection.
    const std::vector<std::string> expected = {"end", "ended:D.IGC interrupted"};
    EXPECT_EQ(LogFrom(start), expected);

    // What the recorder still sends of that file changes nothing.
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(1024)));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_END, 0));
    EXPECT_EQ(ReadAll(igc_ / "D.IGC"), "good copy");
    EXPECT_TRUE(validated_.empty());
}

TEST_F(FlightTransferTest, DisconnectWhileTheListComesInEndsLoading) {
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_START, 5));
    transfer_.HandleFileList(Frame(FILE_LIST, CMD_NORMAL, 1, Entries({0})));
    const std::size_t start = log().size();
    transfer_.ConnectionClosed();
    // Unlike a file, an interrupted list has no end event of its own; the page is just released.
    EXPECT_EQ(LogFrom(start), std::vector<std::string>{"end"});
    EXPECT_FALSE(transfer_.IsListLoading());
    EXPECT_FALSE(transfer_.ListReceived());

    // When idle, the end of a connection leaves the page alone, but a list it brought is
    // asked for again on the next one.
    ReceiveList(1, {0});
    ASSERT_TRUE(transfer_.ListReceived());
    const std::size_t idle = log().size();
    transfer_.ConnectionClosed();
    // Nothing was loading, so closing adds no event, but ListReceived still goes back to false.
    EXPECT_EQ(log().size(), idle);
    EXPECT_FALSE(transfer_.ListReceived());
}

TEST_F(FlightTransferTest, NewFileBeforeTheEndOfTheLastDropsThePartialOne) {
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_START, 5000, Name("E.IGC")));
    transfer_.HandleGetFile(Frame(GET_FILE, CMD_NORMAL, 0, Data(1024)));
    // The start of F.IGC ends the open E.IGC as interrupted: its temporary file is removed, and
    // its end event comes before that of F.IGC.
    ReceiveFile("F.IGC", Data(10));
    EXPECT_EQ(FolderNames(igc_), std::vector<std::string>{"F.IGC"});
    EXPECT_EQ(listener_.ended, (std::vector<std::string>{"E.IGC interrupted", "F.IGC validated"}));
}

TEST_F(FlightTransferTest, Requests) {
    // The fake wire's own clock. It would move if the request waited for an acknowledgement.
    const std::uint64_t start = wire_.nowMs;
    transfer_.RequestList();
    EXPECT_EQ(wire_.nowMs, start);  // the list's request never waits
    ASSERT_EQ(wire_.written.size(), 1u);
    const sMessage& list = wire_.written[0].frame;
    EXPECT_EQ(list.id, FILE_LIST);
    EXPECT_EQ(list.p1, SERIAL);
    EXPECT_EQ(list.p2, 0u);
    EXPECT_EQ(list.p3, 0u);
    EXPECT_EQ(list.size, 0);

    // The acknowledgement carries 12345 where the other tests send the serial number, and it is
    // accepted all the same.
    wire_.recorder = [this](const sMessage&) { wire_.Arrive(FrameBytes(SERIAL, ACK, 12345, 0)); };
    EXPECT_TRUE(transfer_.RequestFile(4));
    // The second frame written in this test. A request has the recorder's serial number in p1 and
    // the file index in p2, unlike the answers, where p1 is the step.
    const sMessage& file = wire_.written[1].frame;
    EXPECT_EQ(file.id, GET_FILE);
    EXPECT_EQ(file.p1, SERIAL);
    EXPECT_EQ(file.p2, 4u);

    // With no recorder function nothing answers, so the wait ends without an acknowledgement and
    // RequestFile returns false.
    wire_.recorder = nullptr;
    EXPECT_FALSE(transfer_.RequestFile(5));
}

}  // namespace
