/*
 * Checks the folder tree that MakeDataFolders builds under a base location and the base that
 * GenericDataLocation derives from the environment. The fixture supplies a temporary folder, dir_,
 * so the tree tests touch nothing of the user's. The environment test changes variables of the
 * whole process and must put them back before it ends.
 */
#include "core/files/data_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "support/temp_folder.h"

namespace {

using DataFoldersTest = TempFolderTest;

TEST_F(DataFoldersTest, FirstStartCreatesTheTreeAndSecondLeavesItAlone) {
    const DataFolders folders = MakeDataFolders(dir_ / "share");
    EXPECT_EQ(folders.data, dir_ / "share/Ventamira/VtmConnect");
    EXPECT_EQ(folders.config, folders.data / "VTM_CFG");
    const std::filesystem::path expected[] = {
        folders.company,  folders.data,  folders.igc,   folders.config,
        folders.settings, folders.debug, folders.tasks,
    };
    const char* names[] = {"Ventamira", "VtmConnect", "IGC", "VTM_CFG", "CONFIG", "DEBUG", "TASKS"};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_TRUE(std::filesystem::is_directory(expected[i])) << expected[i];
        EXPECT_EQ(expected[i].filename(), names[i]);
    }

    // A file placed in the tree between the two calls shows that the second call neither empties
    // nor recreates a folder that exists.
    std::ofstream(folders.tasks / "TaskA.xml") << "kept";
    const DataFolders again = MakeDataFolders(dir_ / "share");
    EXPECT_EQ(again.tasks, folders.tasks);
    EXPECT_EQ(ReadWholeFile(folders.tasks / "TaskA.xml"), "kept");
}

TEST_F(DataFoldersTest, NoBaseLocationCreatesNothing) {
    const DataFolders folders = MakeDataFolders({});
    EXPECT_TRUE(folders.data.empty());
    EXPECT_TRUE(folders.tasks.empty());
}

TEST_F(DataFoldersTest, GenericDataLocationFollowsTheEnvironment) {
    // Copied into strings at once, because the setenv and unsetenv calls below may invalidate the
    // pointers getenv returned.
    const std::string savedData = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    struct Case {
        const char* dataHome;  // null: unset
        const char* home;
        const char* expected;
    };
    // A relative XDG_DATA_HOME counts as unset, so "relative/dir" falls back to HOME plus
    // ".local/share". With neither variable set the result is an empty path, which MakeDataFolders
    // takes as no base location.
    const Case cases[] = {
        {"/data/xdg", "/home/pilot", "/data/xdg"},
        {nullptr, "/home/pilot", "/home/pilot/.local/share"},
        {"relative/dir", "/home/pilot", "/home/pilot/.local/share"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(GenericDataLocation(), std::filesystem::path(c.expected));
    }
    savedData.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
