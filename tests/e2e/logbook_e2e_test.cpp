// `vtm logbook` on a data folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "process.h"

namespace {

// A file that cannot be opened gives an empty string, which then fails the check of the header
// line.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LogbookEndToEnd, AddsOnceListsTotalsAndExports) {
    const auto base =
        std::filesystem::temp_directory_path() / ("vtm_logbook_e2e_" + std::to_string(::getpid()));
    // A process id can come round again, so remains of an earlier run under the same name are
    // cleared first.
    std::filesystem::remove_all(base);
    const auto flights = base / "flights";
    // The flights lie one level down, so `add` on the upper folder has to look into subfolders to
    // find them.
    std::filesystem::create_directories(flights / "2026");
    for (const char* name : {"figures.igc", "triangle.igc"}) {
        std::filesystem::copy_file(std::string(VTM_TEST_DATA_DIR) + "/igc/" + name,
                                   flights / "2026" / name);
    }
    // Has the right extension but no flight inside: it must be reported as unreadable without
    // stopping the others.
    std::ofstream(flights / "list.igc") << "not a flight\n";
    const char* saved = ::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards `saved` only tells
    // whether the variable was set at all.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);

    ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"logbook", "add", flights.string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "added 2, known 0, unreadable 1\n");
    EXPECT_NE(result.err.find("list.igc: no fix"), std::string::npos) << result.err;
    // The folders overlap: 2026 gives two known flights and its parent gives the same two again,
    // so 4. The unreadable file lies only in the parent and counts once.
    result = RunProgram(VTM_CLI_PROGRAM,
                        {"logbook", "add", (flights / "2026").string(), flights.string()});
    EXPECT_EQ(result.out, "added 0, known 4, unreadable 1\n") << result.err;

    result = RunProgram(VTM_CLI_PROGRAM, {"logbook", "list", "--json", "--glider", "D-KX51"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // One flight is one line of JSON, so a single newline means that the glider filter left one of
    // the two flights.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    EXPECT_NE(result.out.find("\"pilot\":\"Anna Example\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"score_quick\":true"), std::string::npos) << result.out;

    result = RunProgram(VTM_CLI_PROGRAM, {"logbook", "totals", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind with position 0 tests the beginning of the text only, and gives 0 on a match.
    EXPECT_EQ(result.out.rfind("{\"flights\":2,", 0), 0u) << result.out;

    // The day is passed in so that the answer does not depend on the clock of the machine.
    result = RunProgram(VTM_CLI_PROGRAM, {"logbook", "currency", "--today", "2026-07-02"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("PIC          SFCL.160     NOT current: missing"), std::string::npos)
        << result.out;

    const auto csv = base / "logbook.csv";
    result = RunProgram(VTM_CLI_PROGRAM, {"logbook", "export", "--csv", csv.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string text = FileText(csv);
    EXPECT_EQ(text.rfind("date,pilot,second pilot,", 0), 0u) << text;
    // The header and two flights.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;

    result = RunProgram(VTM_CLI_PROGRAM, {"logbook", "totals", "--by", "month"});
    EXPECT_EQ(result.exitCode, 2);
    std::filesystem::remove_all(base);
    // Puts back the value from before, or removes the variable if there was none, since an empty
    // value is not the same as an unset one.
    saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
