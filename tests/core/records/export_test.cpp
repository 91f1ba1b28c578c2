/*
 * Checks two jobs: copying selected record files from a local data folder to a drive, and choosing
 * the folder on that drive to copy into. The copy tests run on real files: the fixture builds the
 * local folders and an empty folder that plays the drive, a test puts source files in place, and
 * CopyToDrive is judged by what then stands below VTM_CFG. The root tests at the end swap the real
 * file system for a list of mount points, so their results do not depend on the machine.
 */
#include "core/records/export.h"

#include "core/files/atomic_file.h"
#include "core/records/declaration.h"
#include "core/records/record_folders.h"
#include "core/records/vtm_config.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class ExportTest : public TempFolderTest {
protected:
    // The base SetUp has to run first: it creates dir_, and both the data folders and the drive
    // folder are built below it.
    void SetUp() override {
        TempFolderTest::SetUp();
        folders_ = CreateDataFolders(dir_ / "local");
        drive_ = dir_ / "drive";
        fs::create_directory(drive_);
    }
    void Put(const fs::path& file, const std::string& text) {
        ASSERT_TRUE(WriteFileAtomically(file, text));
    }
    // Spells out the expected layout, drive/VTM_CFG/folder/file, by hand, so a change of layout in
    // the exporter shows up as a failure.
    fs::path OnDrive(const char* folder, const char* file) const {
        return drive_ / "VTM_CFG" / folder / file;
    }

    DataFolders folders_;
    fs::path drive_;
};

TEST_F(ExportTest, CopiesTheSelectedFilesIntoTheDriveFolder) {
    Put(folders_.settings / SETTINGS_FILE_NAME, "settings\r\n");
    Put(folders_.tasks / TASK_A_FILE_NAME, "task a\r\n");
    Put(folders_.tasks / TASK_B_FILE_NAME, "task b\r\n");
    Put(folders_.tasks / "hdrB.txt", "header\r\n");
    Put(folders_.debug / DEBUG_OPTIONS_FILE_NAME, "debug\r\n");
    fs::create_directories(drive_ / "VTM_CFG" / "TASKS");
    // An older file at the destination must be replaced, not kept or taken as an error.
    Put(OnDrive("TASKS", TASK_B_FILE_NAME), "old task b");

    EXPECT_TRUE(CopyToDrive(folders_, drive_, {.settings = true, .taskA = false, .taskB = true}).ok());
    EXPECT_EQ(ReadWholeFile(OnDrive("CONFIG", SETTINGS_FILE_NAME)), "settings\r\n");
    EXPECT_EQ(ReadWholeFile(OnDrive("TASKS", TASK_B_FILE_NAME)), "task b\r\n");
    EXPECT_FALSE(fs::exists(OnDrive("TASKS", TASK_A_FILE_NAME)));
    EXPECT_FALSE(fs::exists(OnDrive("TASKS", "hdrB.txt")));  // header texts stay local
    EXPECT_FALSE(fs::exists(drive_ / "VTM_CFG" / "DEBUG"));  // not selected, though it exists

    // The CONFIG and TASKS copies are already there, so this also covers a second export onto a
    // drive in use.
    EXPECT_TRUE(CopyToDrive(folders_, drive_, {.debug = true}).ok());
    EXPECT_EQ(ReadWholeFile(OnDrive("DEBUG", DEBUG_OPTIONS_FILE_NAME)), "debug\r\n");
}

TEST_F(ExportTest, StopsAtTheFirstFailure) {
    Put(folders_.tasks / TASK_A_FILE_NAME, "task a\r\n");
    Put(folders_.tasks / TASK_B_FILE_NAME, "task b\r\n");
    // Task A's destination cannot be replaced: a folder stands in its place.
    fs::create_directories(OnDrive("TASKS", TASK_A_FILE_NAME) / "x");
    // Task A comes first and fails, so task B must not be copied although its source is there.
    EXPECT_FALSE(CopyToDrive(folders_, drive_, {.taskA = true, .taskB = true}).ok());
    EXPECT_FALSE(fs::exists(OnDrive("TASKS", TASK_B_FILE_NAME)));

    // A missing source fails too, and nothing after it is copied.
    errno = 0;
    EXPECT_FALSE(CopyToDrive(folders_, drive_, {.settings = true, .taskB = true}).ok());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(OnDrive("TASKS", TASK_B_FILE_NAME)));

    // An empty drive path fails even though task B's source exists.
    EXPECT_FALSE(CopyToDrive(folders_, fs::path(), {.taskB = true}).ok());
}

TEST_F(ExportTest, DriveRootOfAFolderIsItsFileSystemRoot) {
    fs::create_directories(drive_ / "some" / "folder");
    const fs::path root = DriveRootOf(drive_ / "some" / "folder");
    ASSERT_FALSE(root.empty());
    // Both folders lie on the same file system, so they must share one root.
    EXPECT_EQ(root, DriveRootOf(dir_));
    struct stat rootInfo {
    }, chosenInfo{}, aboveInfo{};
    ASSERT_EQ(::stat(root.c_str(), &rootInfo), 0);
    ASSERT_EQ(::stat(dir_.c_str(), &chosenInfo), 0);
    EXPECT_EQ(rootInfo.st_dev, chosenInfo.st_dev);
    // Unless the root is "/", its parent must lie on another device; otherwise the search stopped
    // too low.
    if (root != root.root_path()) {
        ASSERT_EQ(::stat(root.parent_path().c_str(), &aboveInfo), 0);
        EXPECT_NE(aboveInfo.st_dev, rootInfo.st_dev);
    }
    EXPECT_TRUE(DriveRootOf(dir_ / "missing").empty());
}

}  // namespace

namespace {

// Mount roots as a file system table gives them: the longest mount point above the path.
MountRootFinder Mounts(std::vector<fs::path> mounts) {
    // The list is captured by value because the finder is used after the parameter is gone.
    return [mounts](const fs::path& path) {
        fs::path best;
        for (const fs::path& mount : mounts) {
            const std::string m = mount.string(), p = path.string();
            // The added slash keeps "/home" from counting as above "/homework". "/" needs its own
            // case, since "/" plus a slash would match no ordinary path.
            const bool above = m == "/" || p == m || p.starts_with(m + "/");
            if (above && m.size() >= best.string().size()) best = mount;
        }
        return best;
    };
}

TEST(ExportRootTest, ADriveGetsItsRootOtherwiseTheChosenFolder) {
    const MountRootFinder separateHome = Mounts({"/", "/home", "/media/u/PEN", "/tmp"});
    const MountRootFinder homeOnRoot = Mounts({"/", "/media/u/PEN"});
    struct Case {
        // A reference suffices even for the temporary Mounts({}) below: brace initialization keeps
        // it alive as long as the array.
        const MountRootFinder& mounts;
        fs::path chosen;
        fs::path home;
        fs::path root;
    };
    // The mount root is taken unless it is "/" or also holds the home folder. /tmp/x gives /tmp,
    // but /home/other gives itself, because /home holds /home/u too. No mount at all gives an
    // empty root.
    const Case cases[] = {
        {separateHome, "/media/u/PEN/some/folder", "/home/u", "/media/u/PEN"},
        {separateHome, "/media/u/PEN", "/home/u", "/media/u/PEN"},
        {separateHome, "/tmp/x", "/home/u", "/tmp"},
        {separateHome, "/home/u/export", "/home/u", "/home/u/export"},
        {separateHome, "/home/other", "/home/u", "/home/other"},
        {separateHome, "/srv/data", "/home/u", "/srv/data"},
        {separateHome, "/srv/data", "", "/srv/data"},
        {homeOnRoot, "/home/u/export", "/home/u", "/home/u/export"},
        {homeOnRoot, "/media/u/PEN/x", "", "/media/u/PEN"},
        {Mounts({}), "/media/u/PEN/x", "/home/u", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportRootFor(c.chosen, c.home, c.mounts), c.root) << c.chosen;
}

}  // namespace
