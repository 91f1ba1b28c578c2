// The Utilities page's factory reset and the Debuging page's options and debug options file.

#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <chrono>
#include <fstream>
#include <sstream>

#include "core/files/atomic_file.h"
#include "core/records/debug_options.h"
#include "core/records/vtm_config.h"
#include "gui/app/options_dlg.h"
#include "gui/pages/opt_page_debuging.h"
#include "gui/pages/opt_page_utilities.h"
#include "window_fixture.h"

namespace {

// Shared access to the page and its reset button. Page() goes through the window, so each helper
// here needs Open() to have run.
class UtilitiesPageTest : public WindowTest {
protected:
    COptPage_ObsZone& Page() { return *window->Sheet()->UtilitiesPage(); }
    QPushButton* Reset() { return Page().Button(COptPage_ObsZone::ID_FACTORY_RESET); }
    // The pause after the reset waits here until the test runs it.
    void HoldThePause() {
        // The runner only records the delay and the continuation, so no real time passes and a
        // test can look at the state between the reset and the close. It has to be set before the
        // reset button is clicked.
        Page().SetDelayRunner([this](std::chrono::milliseconds delay, std::function<void()> then) {
            pause = delay;
            afterPause = std::move(then);
        });
    }

    std::chrono::milliseconds pause{0};
    std::function<void()> afterPause;
};

TEST_F(UtilitiesPageTest, ButtonsFollowTheConnectionAndTransfersAreOff) {
    Open();
    // isVisible() is true only when every ancestor is shown as well, so the page has to be the
    // active one before its buttons are checked.
    window->Sheet()->SetActivePage(PAGE_UTILITIES);
    EXPECT_FALSE(Reset()->isEnabled());
    EXPECT_TRUE(Reset()->isVisible());
    EXPECT_FALSE(Page().Button(COptPage_ObsZone::ID_GENERATE_IGC)->isVisible());
    EXPECT_FALSE(Page().Button(COptPage_ObsZone::ID_DELETE_IGC)->isVisible());

    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_UTILITIES);
    EXPECT_TRUE(Reset()->isEnabled());
    // Being connected is not enough for the toolbar's transfers: with this page active both stay
    // disabled.
    EXPECT_FALSE(Enabled(TB_DOWNLOAD));
    EXPECT_FALSE(Enabled(TB_UPLOAD));
}

TEST_F(UtilitiesPageTest, FactoryResetAsksThenResetsWaitsDisconnectsAndEnds) {
    Open();
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_UTILITIES);
    HoldThePause();

    // The refusal goes first, so a reset sent without consent would show up as a count other than
    // 0.
    dialogs.answerYes = false;
    Reset()->click();
    EXPECT_EQ(Sent(FACTORY_RESET), 0);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].endsWith(
        "|Are you sure ??\nThis operation deletes all settings, tasks and recorded IGC files !!! "));

    dialogs.answerYes = true;
    Reset()->click();
    EXPECT_EQ(Sent(FACTORY_RESET), 1);
    EXPECT_EQ(pause, std::chrono::milliseconds(2000));
    // During the pause the window paints on, still connected, but takes no other command.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Sent(DISCONNECT), 0);
    EXPECT_FALSE(window->Sheet()->isEnabled());

    // Calling an empty std::function throws, so the test stops here if the page never handed over
    // its continuation.
    ASSERT_TRUE(afterPause);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The message, the disconnect and the closing all happen in this one call; the checks above
    // show that none of them came earlier.
    afterPause();
    EXPECT_EQ(dialogs.messages,
              QStringList{"The recorder was reset to its factory settings. VTMConnect will now "
                          "close."});
    EXPECT_EQ(Sent(DISCONNECT), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs.questions.size(), 2);  // no exit question
    // SetUp emptied the data folder, so a settings file found here would have been written during
    // this run, the closing included.
    EXPECT_FALSE(std::filesystem::exists(app->Folders().settings / SETTINGS_FILE_NAME));
}

class DebuggingPageTest : public WindowTest {
protected:
    COptPage_Utils& Page() { return *window->Sheet()->DebugPage(); }
    std::filesystem::path File() const { return app->Folders().debug / DEBUG_OPTIONS_FILE_NAME; }
    QStandardItem* Option(const char* name) {
        // findItems matches the whole text by default. A name found twice gives null just like a
        // missing one.
        const auto found = Page().Options()->findItems(QLatin1String(name));
        return found.size() == 1 ? found[0] : nullptr;
    }
    // Creates the data folders itself because it runs before Open(), when there is no application
    // yet; the file must be in place by the time the program starts.
    void Write(const std::string& text) {
        const DataFolders folders = CreateDataFolders(DataHome().toStdString());
        ASSERT_TRUE(WriteFileAtomically(folders.debug / DEBUG_OPTIONS_FILE_NAME, text));
    }
};

std::string Golden(const char* name) {
    // Binary mode keeps line ends as they are for the byte comparison. A file that cannot be
    // opened gives an empty string.
    std::ifstream file(std::string(VTM_TEST_DATA_DIR) + "/records/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST_F(DebuggingPageTest, SaveWritesTheCheckedOptionsAsTheGoldenFile) {
    Open({"vtmconnect", "debug"});
    EXPECT_EQ(Page().Options()->rowCount(), 28);
    for (const char* name : {"DBG_NOTHING", "DBG_NMEA", "DBG_DEBUG_DRIVE_VISIBLE", "DBG_LOG_ALWAYS"})
        Option(name)->setCheckState(Qt::Checked);
    EXPECT_EQ(Page().Mask(), 0u);  // ticking alone changes nothing

    window->Sheet()->SetActivePage(PAGE_DEBUGGING);
    Page().findChild<QPushButton*>(QStringLiteral("control2009"))->click();
    EXPECT_EQ(ReadWholeFile(File()), Golden("VtmDebug_four.txt"));
    // The four options set bits 0, 9, 24 and 30, which add up to 1 + 512 + 16777216 + 1073741824 =
    // 1090519553.
    EXPECT_EQ(Page().Mask(), 1u | 1u << 9 | 1u << 24 | 1u << 30);
}

TEST_F(DebuggingPageTest, StartUpChecksTheOptionsTheFileSets) {
    // Only the first line counts, giving 1 << 8 = 256. The commented-out line, the unknown name
    // with 40 and the known name without a number are each passed over, and none of them stops the
    // reading.
    Write("DBG_IGC\t\t8\n//DBG_NMEA\t\t9\nSOMETHING 40\nDBG_RSA\n");
    Open({"vtmconnect", "debug"});
    EXPECT_EQ(Page().Mask(), 1u << 8);
    EXPECT_EQ(Option("DBG_IGC")->checkState(), Qt::Checked);
    EXPECT_EQ(Option("DBG_NMEA")->checkState(), Qt::Unchecked);
    EXPECT_EQ(Option("DBG_RSA")->checkState(), Qt::Unchecked);
}

TEST_F(DebuggingPageTest, WithoutAFileNothingIsOnAndNothingIsSaid) {
    Open({"vtmconnect", "debug"});
    EXPECT_EQ(Page().Mask(), 0u);
    for (int row = 0; row < Page().Options()->rowCount(); ++row)
        EXPECT_EQ(Page().Options()->item(row)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

TEST_F(DebuggingPageTest, ASaveThatCannotWriteSaysWhy) {
    Open({"vtmconnect", "debug"});
    ASSERT_TRUE(Page().SaveDebugOptions());
    const std::filesystem::path file = app->Folders().debug / DEBUG_OPTIONS_FILE_NAME;
    // The first save created the file, so its write permission can be taken away here. The next
    // save must then fail in two ways: by returning false and by a warning that carries the
    // system's reason.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    Page().Options()->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(Page().SaveDebugOptions());
    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("Error while saving debug options file VtmDebug.txt\n"
                                         "Permission denied")});
}

}  // namespace
