#include "core/records/record_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "core/records/debug_options.h"
#include "core/records/declaration.h"
#include "core/records/store.h"
#include "core/records/vtm_config.h"
#include "support/ended_process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using RecordFoldersTest = TempFolderTest;

// The data folders, built without their sweep, holding what killed saves of each of our files
// left, beside files of ours and of others that stay.
TEST_F(RecordFoldersTest, StartingRemovesWhatKilledSavesOfOurFilesLeft) {
    const std::string dead = EndedProcessId();
    ASSERT_NE(dead, "-1");
    const DataFolders folders = MakeDataFolders(dir_ / "share");
    const std::string leftover = ".tmp." + dead + ".0";
    const fs::path removed[] = {
        folders.data / (std::string(STORE_FILE_NAME) + leftover),
        folders.settings / (std::string(SETTINGS_FILE_NAME) + leftover),
        folders.debug / (std::string(DEBUG_OPTIONS_FILE_NAME) + leftover),
        folders.tasks / (std::string(TASK_A_FILE_NAME) + leftover),
        folders.tasks / (HeaderTextPath(TASK_B_FILE_NAME).string() + leftover),
    };
    const fs::path kept[] = {
        folders.data / STORE_FILE_NAME,
        folders.tasks / ("notes.txt" + leftover),                 // not one of ours
        folders.igc / (std::string(STORE_FILE_NAME) + leftover),  // not the store's folder
    };
    for (const fs::path& path : removed) std::ofstream(path) << "x";
    for (const fs::path& path : kept) std::ofstream(path) << "x";

    const DataFolders again = CreateDataFolders(dir_ / "share");

    EXPECT_EQ(again.tasks, folders.tasks);
    for (const fs::path& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
