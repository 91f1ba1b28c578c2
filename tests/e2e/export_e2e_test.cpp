// `vtm export` on a data folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace fs = std::filesystem;

namespace {

// Builds a data folder with one configuration and two tasks under a temporary folder, points
// XDG_DATA_HOME at it, runs the export command and compares the copies with their sources. The
// variable has to be set before the program starts, because the child process finds its data
// through it. The fixture puts the environment back and deletes the folder after every test.
const std::string DATA = std::string(VTM_TEST_DATA_DIR) + "/records/";

// Reads in binary so that line endings count too. A file that cannot be opened gives an empty
// string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// False when b is null, as with an unset HOME, or when either path cannot be read.
bool SameDevice(const fs::path& a, const char* b) {
    struct stat first {}, second{};
    return b && ::stat(a.c_str(), &first) == 0 && ::stat(b, &second) == 0 &&
           first.st_dev == second.st_dev;
}

class ExportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        base_ = fs::temp_directory_path() / ("vtm_export_e2e_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        config_ = base_ / "data/Ventamira/VtmConnect/VTM_CFG";
        fs::create_directories(config_ / "CONFIG");
        fs::create_directories(config_ / "TASKS");
        fs::copy_file(DATA + "VtmCfg_new.xml", config_ / "CONFIG/VtmCfg.xml");
        fs::copy_file(DATA + "TaskA_triangle.xml", config_ / "TASKS/TaskA.xml");
        fs::copy_file(DATA + "TaskB_header_only.xml", config_ / "TASKS/TaskB.xml");
        fs::create_directories(base_ / "out");
        const char* saved = ::getenv("XDG_DATA_HOME");
        // Copied into a string because setenv may invalidate the pointer from getenv. An empty
        // optional means the variable was not set, which differs from set but empty.
        saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
        // On a temporary folder that is a drive of its own the export would go to its root.
        if (!SameDevice(base_, "/") && !SameDevice(base_, ::getenv("HOME")))
            GTEST_SKIP() << base_ << " is not on the system's or the home folder's file system";
    }
    // Also runs after a skip in SetUp, which comes last there, so the saved value is already in
    // place.
    void TearDown() override {
        fs::remove_all(base_);
        saved_ ? ::setenv("XDG_DATA_HOME", saved_->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    }

    fs::path base_;
    fs::path config_;
    std::optional<std::string> saved_;
};

TEST_F(ExportEndToEnd, CopiesTheThreeFilesByteForByte) {
    const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"export", (base_ / "out").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const fs::path exported = base_ / "out/VTM_CFG";
    for (const char* file : {"CONFIG/VtmCfg.xml", "TASKS/TaskA.xml", "TASKS/TaskB.xml"}) {
        EXPECT_EQ(Bytes(exported / file), Bytes(config_ / file)) << file;
        EXPECT_NE(result.out.find((exported / file).string() + "\n"), std::string::npos);
    }
    // Without options the debug folder is not even created.
    EXPECT_FALSE(fs::exists(exported / "DEBUG"));
}

TEST_F(ExportEndToEnd, FailuresExitOneWithTheReason) {
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"export", (base_ / "out").string(), "--task-a", "--debug"},
         "VtmDebug.txt does not exist"},
        {{"export", (base_ / "missing").string()}, "No such file or directory"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, c.args);
        EXPECT_EQ(result.exitCode, 1) << c.reason;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // Task A exists and was asked for in the first case, yet the missing debug file must keep it
    // from being exported alone.
    EXPECT_FALSE(fs::exists(base_ / "out/VTM_CFG"));
}

}  // namespace
