// `vtm settings` and `vtm declaration` run as programs against the simulator on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/common/field_text.h"
#include "core/files/atomic_file.h"
#include "core/records/declaration.h"
#include "core/records/store.h"
#include "core/records/vtm_config.h"
#include "sim/pty_server.h"
#include "sim/sim_recorder.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the real command-line program through the shell against a simulated recorder, which a
// second thread of the test process serves on a pseudo-terminal. A test calls Vtm(), which leaves
// the program's two output streams in files, then looks at the exit status, at Out() and Err(),
// and at the files written. Tests that also compare the recorder's own bytes first call
// StopRecorder(), because the serving thread works on the same object until it is joined. The
// derived fixtures reuse all this and differ in the faults they hand to the recorder.
class RecordCommandsTest : public TempFolderTest {
protected:
    explicit RecordCommandsTest(SimFaults faults = {})
        : recorder_(SIM_DEFAULT_SERIAL, faults, {}) {}

    // The base fixture goes first. The terminal is opened before the thread starts, so Path() is
    // ready for the first command; when opening fails, the assertion returns with no thread
    // running and TearDown has nothing to join.
    void SetUp() override {
        TempFolderTest::SetUp();
        std::string error;
        ASSERT_TRUE(server_.Open(error)) << error;
        serving_ = std::thread([this] { server_.Serve(recorder_, 0, stop_); });
    }
    // The thread is joined before the base fixture cleans up. A std::thread destroyed while still
    // joinable would end the whole test process.
    void TearDown() override {
        StopRecorder();
        TempFolderTest::TearDown();
    }
    // Stops the simulator so its records can be looked at.
    void StopRecorder() {
        stop_ = true;
        // Joining is what makes the recorder's bytes readable here without a data race. The
        // joinable() check lets TearDown call this again after a test has already stopped the
        // recorder.
        if (serving_.joinable()) serving_.join();
    }

    // Runs `vtm ARGS`, on the simulator's terminal unless ARGS name a port, with the data folder
    // in the test's folder; the exit status.
    int Vtm(const std::string& args) {
        // The search covers the whole argument text, so a test can aim at another device by naming
        // --port itself, as the /nonexistent/tty case does.
        const std::string port =
            args.find("--port") == std::string::npos ? " --port " + server_.Path() : "";
        // The shell applies the leading assignment to this one program, so the test's own
        // environment stays as it was. ARGS go in unquoted: they must hold no spaces within a word
        // and no shell characters. Each run overwrites both capture files, so Out() and Err()
        // speak of the latest run.
        const std::string command = "XDG_DATA_HOME=" + DataHome().string() + " " +
                                    std::string(VTM_BINARY_DIR) + "/src/cli/vtm " + args + port +
                                    " >" + (dir_ / "out").string() + " 2>" +
                                    (dir_ / "err").string();
        // std::system gives a wait status, not the exit code, so it has to be unpacked before it
        // can be compared with 0, 1 or 2.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Err() const { return ReadWholeFile(dir_ / "err").value_or(""); }
    std::string Out() const { return ReadWholeFile(dir_ / "out").value_or(""); }
    fs::path DataHome() const { return dir_ / "data"; }
    static std::string Data(const std::string& name) {
        return (fs::path(VTM_TEST_DATA_DIR) / "records" / name).string();
    }

    // The serving thread uses the three members declared before it. Members are destroyed in
    // reverse order, so they must stay above serving_.
    SimRecorder recorder_;
    PtyServer server_;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

TEST_F(RecordCommandsTest, SettingsGetWritesTheRecordersSettings) {
    const fs::path file = dir_ / SETTINGS_FILE_NAME;
    ASSERT_EQ(Vtm("settings get " + file.string()), 0) << Err();
    EXPECT_EQ(ReadWholeFile(file), Golden("VtmCfg_new.xml"));
}

TEST_F(RecordCommandsTest, SettingsPutTakesTheFileOntoTheRecordersRecord) {
    // No IGC group, as in files written before it existed: those two values stay as the
    // recorder has them, and so do the reserved bytes.
    const auto replace = [](std::string& text, std::string_view part, std::string_view by) {
        // If the text is not found, find gives npos and replace throws, so a golden file that has
        // changed fails the test instead of passing unedited.
        text.replace(text.find(part), part.size(), by);
    };
    std::string text = Golden("VtmCfg_new.xml");
    const fs::path full = dir_ / "full.xml";
    std::string igc = text;
    // The golden file has 1 and 7 here. Moving the recorder to 0 and 3 first means that the later
    // put, whose file has no such group, can be seen to keep the recorder's values and not fill in
    // the golden ones.
    replace(igc, "Accel=\"1\" IGC_days_copy=\"7\"", "Accel=\"0\" IGC_days_copy=\"3\"");
    ASSERT_TRUE(WriteFileAtomically(full, igc));
    ASSERT_EQ(Vtm("settings put " + full.string()), 0) << Err();

    const fs::path older = dir_ / "older.xml";
    replace(text, "SamplingRate=\"5\"", "SamplingRate=\"2\"");
    // The cut runs from the group's start up to, but not including, the closing KX-5 tag, so the
    // rest stays well-formed. This relies on the IGC group being the last one inside KX-5.
    text.erase(text.find("<IGC "), text.find("</KX-5>") - text.find("<IGC "));
    ASSERT_TRUE(WriteFileAtomically(older, text));
    ASSERT_EQ(Vtm("settings put " + older.string()), 0) << Err();
    StopRecorder();
    VtmConfig config;
    // The record's bytes are laid straight over the struct, so the checks below see what the
    // recorder stores, not what the program reports.
    std::memcpy(&config, recorder_.Config().data(), sizeof config);
    EXPECT_EQ(config.samplingRate, 2);
    // This value was in both files unchanged, so it shows that the second put wrote the other
    // groups properly.
    EXPECT_EQ(config.stopMinimumHeight, 500);
    EXPECT_EQ(config.igcAccel, 0);
    EXPECT_EQ(config.igcDaysCopy, 3);
}

TEST_F(RecordCommandsTest, PutRefusesAFileThatDoesNotSetTheWholeRecordOrAValueOutOfRange) {
    const fs::path empty = dir_ / "empty.xml";
    const fs::path partial = dir_ / "partial.xml";
    ASSERT_TRUE(WriteFileAtomically(empty, ""));
    ASSERT_TRUE(WriteFileAtomically(
        partial,
        "<Ventamira><KX-5><Sampling SamplingRate=\"2\" SamplingRateNearWPT=\"3\"/>"
        "<Recording_start_conditions GroundSpeed=\"30\"/></KX-5></Ventamira>"));
    const fs::path settings = fs::path(VTM_TEST_DATA_DIR) / "records" / "VtmCfg_new.xml";
    const fs::path task = fs::path(VTM_TEST_DATA_DIR) / "records" / "TaskA_triangle.xml";
    // The golden files with one value replaced.
    const auto with = [&](const fs::path& golden, std::string_view part, std::string_view by) {
        // Both edited files are made while the table below is built, before the first command
        // runs. The golden file's name is part of the new name so that the second does not
        // overwrite the first.
        const fs::path file = dir_ / ("edited_" + golden.filename().string());
        EXPECT_TRUE(WriteFileAtomically(file, GoldenWith(golden.filename(), part, by)));
        return file.string();
    };
    struct Case {
        std::string args;
        const char* reason;
    };
    // The cases cover a file without content, a file of the other kind, a file that leaves out a
    // required attribute, and a single value just out of its range. 70000 would not fit the 16
    // bits that 65535 fills.
    const Case cases[] = {
        {"settings put " + empty.string(), "no KX-5 element"},
        {"settings put " + task.string(), "no KX-5 element"},
        {"settings put " + partial.string(), "Recording_start_conditions has no VericalSpeed"},
        {"declaration put A " + empty.string(), "no Tasks element"},
        {"declaration put B " + settings.string(), "no Tasks element"},
        {"settings put " + with(settings, "MinimumHeight=\"500\"", "MinimumHeight=\"70000\""),
         "Recording_stop_conditions/MinimumHeight must be a whole number from 0 to 65535 m, "
         "not \"70000\""},
        {"declaration put A " + with(task, "Lat=\"51.765625\"", "Lat=\"1000.5\""),
         "Point \"Kalisz\" Lat must be a number from -90 to 90 degrees, not \"1000.5\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vtm(c.args), 1) << c.args;
        EXPECT_NE(Err().find(c.reason), std::string::npos) << c.args << ": " << Err();
        EXPECT_NE(Err().find("nothing uploaded"), std::string::npos) << Err();
    }
    StopRecorder();
    VtmConfig config;
    std::memcpy(&config, recorder_.Config().data(), sizeof config);
    // The partial file asks for a sampling rate of 2 and a ground speed of 30. Finding 5 and 25
    // shows that its readable half was not applied either.
    EXPECT_EQ(config.samplingRate, 5);
    EXPECT_EQ(config.startGroundSpeed, 25);
    // The braces make an array of zeros, which is what an untouched declaration slot of the
    // simulator holds.
    EXPECT_EQ(recorder_.Declaration('A'), (std::array<std::uint8_t, DECLARATION_SIZE>{}));
    EXPECT_EQ(recorder_.Declaration('B'), (std::array<std::uint8_t, DECLARATION_SIZE>{}));
}

TEST_F(RecordCommandsTest, DeclarationPutThenGetGivesTheSameFile) {
    const fs::path golden = fs::path(VTM_TEST_DATA_DIR) / "records" / "TaskA_triangle.xml";
    ASSERT_EQ(Vtm("declaration put B " + golden.string()), 0) << Err();
    const fs::path file = dir_ / TASK_B_FILE_NAME;
    ASSERT_EQ(Vtm("declaration get B " + file.string()), 0) << Err();
    EXPECT_EQ(ReadWholeFile(file), Golden("TaskA_triangle.xml"));
    // The header is written beside the task file and takes its letter from that file's name. Its
    // content matches the golden header made for A, so the slot does not show inside it.
    EXPECT_EQ(ReadWholeFile(dir_ / "hdrB.txt"), Golden("hdrA_triangle.txt"));
    StopRecorder();
    sDecl b;
    std::memcpy(&b, recorder_.Declaration('B').data(), sizeof b);
    // The count is 2 although points[5] is filled as well, so it must not be taken for the number
    // of points in use.
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(FieldText(b.points[5].name), "Leszno");
    EXPECT_EQ(b.points[1].zone.R1(), 3000u);
    // An upload to B must leave slot A as it was.
    EXPECT_EQ(recorder_.Declaration('A'), (std::array<std::uint8_t, DECLARATION_SIZE>{}));
}

// Where the window reads them and `vtm export` copies them from; the folders are made as needed.
TEST_F(RecordCommandsTest, GetWithoutFileWritesIntoTheDataFolder) {
    const fs::path golden = fs::path(VTM_TEST_DATA_DIR) / "records" / "TaskA_triangle.xml";
    ASSERT_EQ(Vtm("declaration put B " + golden.string()), 0) << Err();
    ASSERT_EQ(Vtm("settings get"), 0) << Err();
    const fs::path config = DataHome() / "Ventamira/VtmConnect/VTM_CFG";
    EXPECT_EQ(Out(), "Settings written to " + (config / "CONFIG/VtmCfg.xml").string() + "\n");
    ASSERT_EQ(Vtm("declaration get B"), 0) << Err();
    // Each message is compared before the next command, which would overwrite the captured output.
    EXPECT_EQ(Out(), "Task B written to " + (config / "TASKS/TaskB.xml").string() + " and " +
                         (config / "TASKS/hdrB.txt").string() + "\n");

    EXPECT_EQ(ReadWholeFile(config / "CONFIG/VtmCfg.xml"), Golden("VtmCfg_new.xml"));
    EXPECT_EQ(ReadWholeFile(config / "TASKS/TaskB.xml"), Golden("TaskA_triangle.xml"));
    EXPECT_EQ(ReadWholeFile(config / "TASKS/hdrB.txt"), Golden("hdrA_triangle.txt"));
}

// The header's name keeps everything after "Task": TaskA2.xml gives hdrA2.txt. Keeping just the
// last character would give hdr2.txt, which must not appear. Nothing was uploaded before, so
// getting an empty slot also counts as success.
TEST_F(RecordCommandsTest, HeaderFileTakesTheWholeNameOfATaskFile) {
    ASSERT_EQ(Vtm("declaration get A " + (dir_ / "TaskA2.xml").string()), 0) << Err();
    EXPECT_TRUE(fs::exists(dir_ / "hdrA2.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "hdr2.txt"));
}

TEST_F(RecordCommandsTest, FailuresGiveAReasonAndTheirExitStatus) {
    struct Case {
        std::string args;
        int status;
        const char* reason;
    };
    // Status 1 stands for files that cannot be read or written, status 2 for a malformed command
    // line or a device that cannot be opened. A folder missing from a path the user names is not
    // created, unlike those of the data folder.
    const Case cases[] = {
        {"settings put " + (dir_ / "none.xml").string(), 1, "cannot read"},
        {"declaration get C " + (dir_ / "x.xml").string(), 2,
         "expected get A|B [FILE] or put A|B FILE"},
        {"settings put", 2, "expected get [FILE] or put FILE"},
        {"declaration put A --task " + (dir_ / "none.tsk").string(), 1, "No such file"},
        {"settings get " + (dir_ / "no" / "x.xml").string(), 1, "cannot write"},
        {"settings get " + (dir_ / "x.xml").string() + " --port /nonexistent/tty", 2,
         "No such device"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vtm(c.args), c.status) << c.args;
        EXPECT_NE(Err().find(c.reason), std::string::npos) << c.args << ": " << Err();
    }
}

TEST_F(RecordCommandsTest, TaskFileIsDeclaredWithItsZonesMappedAndReadBackVerified) {
    ASSERT_EQ(Vtm("declaration put A --task " + Data("four_zones.tsk")), 0) << Err();
    EXPECT_NE(Out().find("TP1: FAISector became Sector 10 km / 45°\n"), std::string::npos) << Out();
    EXPECT_NE(Out().find("Task A uploaded and verified\n"), std::string::npos) << Out();
    StopRecorder();
    sDecl a;
    std::memcpy(&a, recorder_.Declaration('A').data(), sizeof a);
    // The task name equals the file's name without its extension.
    EXPECT_EQ(FieldText(a.taskName), "four_zones");
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.points[3].zone.R2(), 500u);
}

TEST_F(RecordCommandsTest, ATaskNameTheStoreHoldsTwiceIsRefused) {
    WaypointStore store;
    // Both tasks get the same name but different points, at latitudes 50.0 to 50.3 and 51.0 to
    // 51.3, so picking either one would be a guess.
    for (const float latitude : {50.0f, 51.0f}) {
        auto task = std::make_unique<sDecl>();
        SetFieldText(task->taskName, "Twice");
        for (std::size_t slot = 0; slot < 4; ++slot) {
            SetFieldText(task->points[slot].name, "P" + std::to_string(slot));
            task->points[slot].latitude = latitude + 0.1f * static_cast<float>(slot);
        }
        store.tasks.push_back(std::move(task));
    }
    // This is the folder the program derives from the XDG_DATA_HOME that Vtm() sets. No command
    // has run yet, so the test has to create it.
    const fs::path folder = DataHome() / "Ventamira/VtmConnect";
    fs::create_directories(folder);
    ASSERT_TRUE(SaveStore(store, folder / STORE_FILE_NAME).ok());
    EXPECT_EQ(Vtm("declaration put A --task Twice"), 1);
    EXPECT_NE(Err().find("more than one task named Twice in the store; nothing uploaded"),
              std::string::npos)
        << Err();
}

// A recorder that keeps one byte other than it was sent.
class AlteringRecorderTest : public RecordCommandsTest {
protected:
    AlteringRecorderTest() : RecordCommandsTest(SimFaults{.alterStored = true}) {}
};

// An upload that reads back different exits with 2, and the message names the field that holds the
// changed byte. The two puts show this for both kinds of record.
TEST_F(AlteringRecorderTest, ReadBackNamesTheFieldsThatDiffer) {
    EXPECT_EQ(Vtm("declaration put B --task " + Data("four_zones.tsk")), 2);
    EXPECT_NE(Err().find("Task B uploaded, but reads back different: pilot name\n"),
              std::string::npos)
        << Err();
    const fs::path settings = dir_ / SETTINGS_FILE_NAME;
    ASSERT_TRUE(WriteFileAtomically(settings, Golden("VtmCfg_new.xml")));
    EXPECT_EQ(Vtm("settings put " + settings.string()), 2);
    EXPECT_NE(Err().find("Settings uploaded, but reads back different: sampling rate\n"),
              std::string::npos)
        << Err();
}

// The first frame of a read-back spoilt on the line: the frame behind it is no record without
// it, never one with the first frame of the answer before the upload.
struct SpoiltReadBack {
    // This is also the test's name in the suite, so it may hold letters, digits and underscores
    // but no spaces.
    const char* what;
    // The frame number in here runs on across all puts of a case. At nine frames a put, the
    // read-back's first frame is 7 in the first put and 9 + 7 = 16 in the second.
    SimFaults faults;
    std::vector<std::string> pilots;  // one put each
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SpoiltReadBack& c, std::ostream* out) {
    *out << c.what;
}

class SpoiltReadBackTest : public RecordCommandsTest,
                           public ::testing::WithParamInterface<SpoiltReadBack> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so the faults can be read
    // this early.
    SpoiltReadBackTest() : RecordCommandsTest(GetParam().faults) {}
};

TEST_P(SpoiltReadBackTest, LeavesTheUploadNotVerified) {
    // Just the last put is judged. Earlier ones prepare the recorder and may well fail: with
    // alterStored, the put of "Cora" reads back as "Bora". The -1 makes a case without pilots
    // fail.
    int status = -1;
    for (const std::string& pilot : GetParam().pilots) {
        std::string text = Golden("TaskA_triangle.xml");
        // 12 is the length of "Jan Kowalski"; the new name may be shorter.
        text.replace(text.find("Jan Kowalski"), 12, pilot);
        const fs::path file = dir_ / TASK_A_FILE_NAME;
        ASSERT_TRUE(WriteFileAtomically(file, text));
        status = Vtm("declaration put A " + file.string());
    }
    // A read-back that could not be completed is still a success, with a different message; one
    // that is complete but differs exits with 2.
    EXPECT_EQ(status, 0) << Err();
    EXPECT_NE(Out().find("Task A uploaded, not verified\n"), std::string::npos) << Out() << Err();
}

// A put is sent nine frames: CONNECTED, the device information, the declaration's two parts, the
// ACKs of the two parts uploaded, the read-back's two parts and the ACK of DISCONNECT.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiltReadBackTest,
    ::testing::Values(
        // The recorder holds what was sent; the answer before held nothing.
        SpoiltReadBack{"EveryFieldWouldDiffer", SimFaults{.crcErrorAt = 7}, {"Jan Kowalski"}},
        // The first put leaves "Bora" (its first letter changed), which the second sends; the
        // recorder then holds "Cora", but the answer before the upload held what was sent.
        SpoiltReadBack{"AnotherNameWouldPass",
                       SimFaults{.crcErrorAt = 16, .alterStored = true},
                       {"Cora", "Bora"}}),
    [](const ::testing::TestParamInfo<SpoiltReadBack>& info) { return info.param.what; });

}  // namespace
