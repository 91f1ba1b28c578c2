// `vtm settings` and `vtm declaration` run as programs against the simulator on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/records/temp_folder.h"
#include "records/atomic_file.h"
#include "records/declaration.h"
#include "records/field_text.h"
#include "records/vtm_config.h"
#include "sim/pty_server.h"
#include "sim/sim_recorder.h"

namespace fs = std::filesystem;

namespace {

class RecordCommandsTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        std::string error;
        ASSERT_TRUE(server_.Open(error)) << error;
        serving_ = std::thread([this] { server_.Serve(recorder_, 0, stop_); });
    }
    void TearDown() override {
        StopRecorder();
        TempFolderTest::TearDown();
    }
    // Stops the simulator so its records can be looked at.
    void StopRecorder() {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
    }

    // Runs `vtm ARGS`, on the simulator's terminal unless ARGS name a port; the exit status.
    int Vtm(const std::string& args) {
        const std::string port =
            args.find("--port") == std::string::npos ? " --port " + server_.Path() : "";
        const std::string command = std::string(VTM_BINARY_DIR) + "/src/cli/vtm " + args + port +
                                    " >" + (dir_ / "out").string() + " 2>" +
                                    (dir_ / "err").string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Err() const { return ReadWholeFile(dir_ / "err").value_or(""); }

    SimRecorder recorder_{SIM_DEFAULT_SERIAL, {}, {}};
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
    // No IGC group: those two values stay as the recorder has them.
    const fs::path file = dir_ / "partial.xml";
    ASSERT_TRUE(WriteFileAtomically(
        file,
        "<Ventamira><KX-5><Sampling SamplingRate=\"2\" SamplingRateNearWPT=\"3\"/>"
        "<Recording_start_conditions GroundSpeed=\"30\"/></KX-5></Ventamira>"));
    ASSERT_EQ(Vtm("settings put " + file.string()), 0) << Err();
    StopRecorder();
    VtmConfig config;
    std::memcpy(&config, recorder_.Config().data(), sizeof config);
    EXPECT_EQ(config.samplingRate, 2);
    EXPECT_EQ(config.samplingRateNearWpt, 3);
    EXPECT_EQ(config.startGroundSpeed, 30);
    EXPECT_EQ(config.stopMinimumHeight, 0);  // the group is missing from the file
    EXPECT_EQ(config.igcAccel, 1);
    EXPECT_EQ(config.igcDaysCopy, 7);
}

TEST_F(RecordCommandsTest, DeclarationPutThenGetGivesTheSameFile) {
    const fs::path golden = fs::path(VTM_TEST_DATA_DIR) / "records" / "TaskA_triangle.xml";
    ASSERT_EQ(Vtm("declaration put B " + golden.string()), 0) << Err();
    const fs::path file = dir_ / TASK_B_FILE_NAME;
    ASSERT_EQ(Vtm("declaration get B " + file.string()), 0) << Err();
    EXPECT_EQ(ReadWholeFile(file), Golden("TaskA_triangle.xml"));
    EXPECT_EQ(ReadWholeFile(dir_ / "hdrB.txt"), Golden("hdrA_triangle.txt"));
    StopRecorder();
    sDecl b;
    std::memcpy(&b, recorder_.Declaration('B').data(), sizeof b);
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(FieldText(b.points[5].name), "Leszno");
    EXPECT_EQ(b.points[1].zone.R1(), 3000u);
    EXPECT_EQ(recorder_.Declaration('A'), (std::array<std::uint8_t, DECLARATION_SIZE>{}));
}

TEST_F(RecordCommandsTest, FailuresGiveAReasonAndTheirExitStatus) {
    struct Case {
        std::string args;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"settings put " + (dir_ / "none.xml").string(), 1, "cannot read"},
        {"declaration get C " + (dir_ / "x.xml").string(), 1, "expected get|put A|B FILE"},
        {"settings get " + (dir_ / "no" / "x.xml").string(), 1, "cannot write"},
        {"settings get " + (dir_ / "x.xml").string() + " --port /nonexistent/tty", 2, "no such port"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vtm(c.args), c.status) << c.args;
        EXPECT_NE(Err().find(c.reason), std::string::npos) << c.args << ": " << Err();
    }
}

}  // namespace
