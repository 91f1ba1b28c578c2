// Export from the window: the dialog, the folder picker, the local saves, the copy to the drive
// the chosen folder lies on, and the texts.

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>

#include "core/files/atomic_file.h"
#include "gui/app/dlg_export.h"
#include "gui/app/export_to_drive.h"
#include "gui/app/options_dlg.h"
#include "gui/pages/opt_page_settings.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the same dialog checks for both modes; the trace adds the mode to a failure, since the loop
// alone would not tell which pass broke.
TEST(DlgExportTest, BoxesStartAsGivenAndDebugCountsOnlyInDebugMode) {
    for (const bool debugMode : {false, true}) {
        SCOPED_TRACE(debugMode);
        CDlgExport dialog(nullptr, debugMode);
        // Needed before the checks below: a child widget reports itself visible only while its
        // window is shown, so the debug box would read as hidden in both modes.
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export "));
        // Wide enough for the title bar to show its caption whole.
        EXPECT_GE(dialog.width(),
                  dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 150);
        EXPECT_EQ(dialog.Box(CDlgExport::ID_SETTINGS)->text(), QStringLiteral("FR settings "));
        for (int id : {CDlgExport::ID_SETTINGS, CDlgExport::ID_TASK_A, CDlgExport::ID_TASK_B})
            EXPECT_TRUE(dialog.Box(id)->isChecked()) << id;
        QCheckBox* debug = dialog.Box(CDlgExport::ID_DEBUG);
        EXPECT_FALSE(debug->isChecked());
        EXPECT_EQ(debug->isVisible(), debugMode);

        dialog.Box(CDlgExport::ID_TASK_A)->setChecked(false);
        // Setting the state from code works on a hidden box too, so outside debug mode the box is
        // ticked here and the flag must still come out false.
        debug->setChecked(true);
        dialog.accept();
        const ExportFlags& flags = dialog.Flags();
        EXPECT_TRUE(flags.settings);
        EXPECT_FALSE(flags.taskA);
        EXPECT_TRUE(flags.taskB);
        EXPECT_EQ(flags.debug, debugMode);
    }
}

// Runs exports against a folder that plays the drive, then compares what was saved locally with
// what reached it.
class ExportWindowTest : public WindowTest {
protected:
    // A pen drive mounted at `drive`; everything else lies on the system's root.
    void OpenWithDrive(QStringList arguments = {QStringLiteral("vtmconnect")}) {
        Open(arguments);
        drive = DataHome().toStdString() + "/media/PEN";
        fs::create_directories(drive / "some" / "folder");
        window->Exporter().SetDriveLookup(
            {[this](const fs::path& path) {
                 return path.string().starts_with(drive.string()) ? drive : fs::path("/");
             },
             [](const fs::path&) { return QStringLiteral("PEN"); }});
        // Two levels below the root, so that a copy put in the picked folder can be told from one
        // put at the root.
        dialogs.pickedFolder = QString::fromStdString((drive / "some" / "folder").string());
    }
    std::optional<std::string> Local(const fs::path& folder, const char* name) {
        return ReadWholeFile(folder / name);
    }
    std::optional<std::string> OnDrive(const char* folder, const char* name) {
        return ReadWholeFile(drive / "VTM_CFG" / folder / name);
    }

    // Set by OpenWithDrive; the lookup reads it through the fixture, so it has to keep its value
    // while the window exports.
    fs::path drive;
};

TEST_F(ExportWindowTest, SavesTheLocalFilesAndCopiesThemToTheDriveRoot) {
    OpenWithDrive();
    // An edit on the Settings page goes out with the export, as the save before it takes it.
    qobject_cast<QLineEdit*>(window->Sheet()->SettingsPage()->Control(2041))
        ->setText(QStringLiteral("4"));
    Trigger(TB_EXPORT);

    EXPECT_EQ(dialogs.folderTitles,
              QStringList{QStringLiteral("Select destination drive VTM_xxx_CFG drive or PenDrive")});
    const DataFolders& folders = app->Folders();
    const auto settings = Local(folders.settings, SETTINGS_FILE_NAME);
    // Stops here when the file is missing: the next check dereferences it, and two empty results
    // would compare equal in the one after.
    ASSERT_TRUE(settings);
    EXPECT_NE(settings->find("IGC_days_copy=\"4\""), std::string::npos);
    EXPECT_EQ(OnDrive("CONFIG", SETTINGS_FILE_NAME), settings);
    EXPECT_EQ(OnDrive("TASKS", TASK_A_FILE_NAME), Local(folders.tasks, TASK_A_FILE_NAME));
    EXPECT_EQ(OnDrive("TASKS", TASK_B_FILE_NAME), Local(folders.tasks, TASK_B_FILE_NAME));
    EXPECT_FALSE(fs::exists(drive / "some" / "folder" / "VTM_CFG"));
    // The text names the folder that was picked, not the root the files went to, followed by the
    // drive's label.
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Settings Task A Task B\nsuccessfully exported to:\n%1 PEN")
                              .arg(dialogs.pickedFolder)});
}

TEST_F(ExportWindowTest, OnlyTaskBNamesOnlyTaskB) {
    OpenWithDrive();
    dialogs.exportFlags = {.taskB = true};
    Trigger(TB_EXPORT);
    EXPECT_TRUE(OnDrive("TASKS", TASK_B_FILE_NAME));
    EXPECT_FALSE(fs::exists(drive / "VTM_CFG" / "CONFIG"));
    // Unchosen items leave their separators: empty settings, a space, empty Task A, a space, then
    // "Task B", hence the two leading spaces.
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("  Task B\nsuccessfully exported to:\n%1 PEN")
                              .arg(dialogs.pickedFolder)});
}

TEST_F(ExportWindowTest, CancelNothingChosenOrNoFolderExportsNothing) {
    OpenWithDrive();
    const struct {
        bool ok;
        ExportFlags flags;
        bool folder;
        // How many times the folder picker opens: none when the dialog is cancelled or nothing is
        // ticked, once when only the folder is refused.
        int pickerShown;
    } cases[] = {
        {false, {.settings = true}, true, 0},
        {true, {}, true, 0},
        {true, {.settings = true}, false, 1},
    };
    for (const auto& c : cases) {
        // The fake collects titles across exports, so without this the count would include earlier
        // cases.
        dialogs.folderTitles.clear();
        dialogs.exportAnswer = c.ok;
        dialogs.exportFlags = c.flags;
        dialogs.pickedFolder = c.folder ? QString::fromStdString(drive.string()) : QString();
        Trigger(TB_EXPORT);
        EXPECT_EQ(dialogs.folderTitles.size(), c.pickerShown);
    }
    // Holds for the third case as well, where settings were ticked: with no folder picked, even
    // the local save is not made.
    EXPECT_FALSE(fs::exists(app->Folders().settings / SETTINGS_FILE_NAME));
    EXPECT_FALSE(fs::exists(drive / "VTM_CFG"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ExportWindowTest, AMissingDebugFileFailsWithTheReason) {
    OpenWithDrive({"vtmconnect", "debug"});
    dialogs.exportFlags = {.settings = true, .debug = true};
    Trigger(TB_EXPORT);
    EXPECT_TRUE(dialogs.exportAskedInDebugMode);
    // The settings reach the drive although the debug file fails, so an export that ends in a
    // warning can leave files behind.
    EXPECT_TRUE(OnDrive("CONFIG", SETTINGS_FILE_NAME));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("Error while export !!!\nNo such file or directory")});
}

}  // namespace
