// `vtm tasks` and `vtm declaration show` on files of their own, no recorder involved.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string DATA = std::string(VTM_TEST_DATA_DIR) + "/records/";

// getline drops the newline and adds no empty entry for the one that ends the output, so the count
// is that of the printed lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A data folder of the test's own for the duration of one test.
class DataHome {
public:
    // Creates no folder: a test that wants a file in the store makes Data() itself. The process id
    // keeps test programs running side by side apart. Tests in one process get the same path, so
    // whatever is left there is removed first.
    DataHome() {
        base_ = std::filesystem::temp_directory_path() /
                ("vtm_tasks_e2e_" + std::to_string(::getpid()));
        std::filesystem::remove_all(base_);
        // Copied before setenv, which may invalidate the pointer getenv returned. An unset
        // variable leaves saved_ empty, which tells the destructor to unset it again and not to
        // set it to "".
        if (const char* saved = ::getenv("XDG_DATA_HOME")) saved_ = saved;
        ::setenv("XDG_DATA_HOME", base_.c_str(), 1);
    }
    ~DataHome() {
        std::filesystem::remove_all(base_);
        saved_ ? ::setenv("XDG_DATA_HOME", saved_->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path Data() const { return base_ / "Ventamira/VtmConnect"; }

private:
    std::filesystem::path base_;
    std::optional<std::string> saved_;
};

TEST(TaskCommandsEndToEnd, ListsTheStoreTasks) {
    DataHome home;
    std::filesystem::create_directories(home.Data());
    std::filesystem::copy_file(DATA + "tasks_store.xml", home.Data() / "tasks.xml");
    const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"tasks"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{
                  "Id    Task name                       Distance      Wpt num  Wpts",
                  "1     Triangle 300                    22316.42 Km   1        "
                  "Bravo;Charlie-twenty-chars;Alpha;",
                  "2     Empty                            0.00 Km      0        ;;"}));
}

TEST(TaskCommandsEndToEnd, ShowsTheDeclarationPointList) {
    DataHome home;
    ProcessResult result =
        RunProgram(VTM_CLI_PROGRAM, {"declaration", "show", "A", DATA + "TaskA_triangle.xml"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 8u) << result.out;
    EXPECT_EQ(lines[0],
              "Point       Name                  Latitude      Longitude      Distance (km)  "
              "Course  OZ");
    // The degree sign is spelled as its two UTF-8 bytes. The literal is broken after \xB0 because
    // a hex escape takes every hex digit that follows and would swallow the 45.
    EXPECT_EQ(lines[3],
              "  Point  1  Kalisz                51\xC2\xB0"
              "45.9375'N  018\xC2\xB0"
              "05.6250'E  96.80          088     S / 500 / 180");
    // The total stands alone under its column: 63 characters come before "Distance (km)" in the
    // header.
    EXPECT_EQ(lines[7], std::string(63, ' ') + "4733.99");

    // Without FILE: the data folder's TaskB.xml, which is not there yet.
    result = RunProgram(VTM_CLI_PROGRAM, {"declaration", "show", "B"});
    // A missing file is exit 1, while a task letter other than A or B, below, is a wrong argument
    // and exit 2.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("VTM_CFG/TASKS/TaskB.xml"), std::string::npos) << result.err;
    result = RunProgram(VTM_CLI_PROGRAM, {"declaration", "show", "C"});
    EXPECT_EQ(result.exitCode, 2);
}

}  // namespace
