// The Logbook window on a data folder of its own, with no recorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "core/files/atomic_file.h"
#include "gui/app/main_menu.h"
#include "gui/logbook/logbook_dlg.h"
#include "gui/logbook/logbook_model.h"
#include "gui_fakes.h"
#include "support/folder_contents.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;

// Drives the Logbook window over two copied IGC flights in a temporary data folder. A test opens
// the window, reads and edits cells through the model the view shows, and sends the signals a
// user's clicks would cause. Row numbers therefore mean shown rows, which move with filter and
// sorting. Opening a second window on the same folders shows what was kept on disk, and the fake
// dialogs collect the warnings. The last test reaches the logbook from the main window instead.
class LogbookWindowTest : public ::testing::Test {
protected:
    // The folders are made first because the flights are copied into folders.igc. copy_file throws
    // when a source is missing, so a wrong test data path fails here and not later as an empty
    // table.
    void SetUp() override {
        folders = MakeDataFolders(home.path().toStdString());
        for (const char* name : {"figures.igc", "triangle.igc"})
            fs::copy_file(fs::path(VTM_TEST_DATA_DIR) / "igc" / name, folders.igc / name);
    }

    // The fixed date keeps whatever depends on the current day the same on every run. The window
    // goes on reporting to `dialogs` after it has opened, so the fixture has to outlive it; a
    // window held by a local of the test body does end first.
    std::unique_ptr<LogbookDlg> OpenLogbook() {
        auto dlg = std::make_unique<LogbookDlg>(nullptr, folders, waypoints, dialogs,
                                                IgcDate{2026, 7, 10});
        dlg->show();
        return dlg;
    }

    // Declared first and so destroyed last: the folder is deleted after the other members are
    // gone.
    QTemporaryDir home;
    DataFolders folders;
    WaypointList waypoints;
    FakeDialogs dialogs;
};

// Reads through the model behind the view, so the same row can name another flight after sorting
// or filtering.
QString ShownText(LogbookDlg& dlg, int row, int column) {
    return dlg.Shown().index(row, column).data().toString();
}

TEST_F(LogbookWindowTest, ShowsTheIgcFolderNewestFirstWithTotalsAndCurrency) {
    auto dlg = OpenLogbook();
    ASSERT_EQ(dlg->Shown().rowCount(), 2);
    EXPECT_EQ(ShownText(*dlg, 0, LogbookModel::COL_DATE), "2026-07-02");
    EXPECT_EQ(ShownText(*dlg, 1, LogbookModel::COL_DATE), "2026-07-01");
    EXPECT_EQ(ShownText(*dlg, 1, LogbookModel::COL_GLIDER), "D-KX51");
    EXPECT_TRUE(dlg->TotalsLine().text().startsWith("2 flights, 0:11 h, 2 aerotow"))
        << dlg->TotalsLine().text().toStdString();
    EXPECT_TRUE(dlg->CurrencyLine().text().contains("PIC: missing 4:48 h as PIC"))
        << dlg->CurrencyLine().text().toStdString();
    EXPECT_TRUE(dialogs.warnings.isEmpty());

    // A filter on the glider: the rows and the totals follow.
    dlg->GliderBox().setCurrentIndex(dlg->GliderBox().findText("D-KX51"));
    // The totals are computed from the filtered rows: 0:01 h of the 0:11 h belongs to this glider.
    ASSERT_EQ(dlg->Shown().rowCount(), 1);
    EXPECT_TRUE(dlg->TotalsLine().text().startsWith("1 flights, 0:01 h"));
    // Lifts the filter again; the steps below need both flights, as they use row 1.
    dlg->GliderBox().setCurrentIndex(0);

    // Sorting by duration, shortest first.
    dlg->View().sortByColumn(LogbookModel::COL_DURATION, Qt::AscendingOrder);
    EXPECT_EQ(ShownText(*dlg, 0, LogbookModel::COL_DATE), "2026-07-01");

    // Double-click opens the flight view of the flight's file.
    QSignalSpy opened(dlg.get(), &LogbookDlg::FlightOpened);
    // Sorting has put the flight of 2026-07-01 in row 0, so row 1 is now that of 2026-07-02, which
    // is triangle.igc. Sending the view's own signal needs no mouse position.
    emit dlg->View().doubleClicked(dlg->Shown().index(1, LogbookModel::COL_DATE));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString().toStdString(), (folders.igc / "triangle.igc").string());
}

// On a 1024 x 600 screen with a doubled font every column is wide enough for its title and
// cells, each on one line.
TEST_F(LogbookWindowTest, ColumnsHoldTheirTextWholeInALargeFont) {
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 2);
    // The font holds for the whole process, so it is put back at the end. The checks in between
    // are EXPECT and not ASSERT: a failed ASSERT would return early and leave the large font to
    // the tests that follow.
    QApplication::setFont(large);
    auto dlg = OpenLogbook();
    dlg->resize(1024, 600);
    QCoreApplication::processEvents();
    const QTableView& view = dlg->View();
    // The last column is left out: with n columns, c ends at n - 2.
    for (int c = 0; c + 1 < dlg->Shown().columnCount(); ++c) {
        // The cast is needed because sizeHintForColumn is public in QAbstractItemView but
        // protected in QTableView.
        EXPECT_GE(view.columnWidth(c),
                  static_cast<const QAbstractItemView&>(view).sizeHintForColumn(c))
            << c;
        EXPECT_GE(view.columnWidth(c), view.horizontalHeader()->sectionSizeHint(c)) << c;
    }
    EXPECT_FALSE(view.wordWrap());
    QApplication::setFont(normal);
}

// The filters and the button are reached by keyboard, each with an Alt key of its own.
TEST_F(LogbookWindowTest, FiltersAndButtonHaveAltKeysOfTheirOwn) {
    auto dlg = OpenLogbook();
    // One entry for each letter: emplace refuses a letter that is taken, which is how a clash
    // shows.
    std::map<QChar, QWidget*> keys;
    // "&Year" would give 'y'. The letter is lowered because Alt+Y and Alt+y are the same key; a
    // text without '&', or with nothing after it, gives the null QChar.
    const auto keyOf = [](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    for (QLabel* label : dlg->findChildren<QLabel*>())
        if (label->buddy()) keys.emplace(keyOf(label->text()), label->buddy());
    for (QPushButton* button : dlg->findChildren<QPushButton*>())
        EXPECT_TRUE(keys.emplace(keyOf(button->text()), button).second)
            << button->text().toStdString();
    // A label or button without an Alt key would have been stored under the null QChar.
    EXPECT_FALSE(keys.contains(QChar()));
    for (QWidget* box :
         {static_cast<QWidget*>(&dlg->YearBox()), static_cast<QWidget*>(&dlg->GliderBox()),
          static_cast<QWidget*>(&dlg->PilotBox())}) {
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [box](const auto& key) {
            return key.second == box;
        })) << box->accessibleName().toStdString();
    }
    // Three boxes and one button. Two labels sharing a letter would leave fewer, as the label loop
    // does not look at emplace's result.
    EXPECT_EQ(keys.size(), 4u);
}

// The cell is read twice through one index: with the quick score, and again once opening the
// flight has replaced it.
TEST_F(LogbookWindowTest, AQuickScoreIsMarkedAndTheOpenedFlightIsScoredInFull) {
    auto dlg = OpenLogbook();
    const QModelIndex score = dlg->Shown().index(1, LogbookModel::COL_SCORE);
    ASSERT_TRUE(score.data().toString().startsWith(QStringLiteral("≈ ")))
        << score.data().toString().toStdString();
    EXPECT_TRUE(score.data(Qt::ToolTipRole).toString().contains("quick"));

    emit dlg->View().doubleClicked(dlg->Shown().index(1, LogbookModel::COL_DATE));
    // qWaitFor keeps the event loop running and returns as soon as the mark has gone; 30 s is the
    // upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !score.data().toString().startsWith("≈"); }, 30000));
    EXPECT_FALSE(score.data(Qt::ToolTipRole).isValid());
    // Kept in the logbook: the next opening shows the full score.
    const QString full = score.data().toString();
    // The new window opens before the assignment destroys the old one. `score` belongs to the old
    // window's model and must not be used from here on, which is why its text was copied first.
    dlg = OpenLogbook();
    EXPECT_EQ(ShownText(*dlg, 1, LogbookModel::COL_SCORE), full);
}

TEST_F(LogbookWindowTest, RemarksAreKeptInTheDatabaseAndTheNotesFile) {
    {
        // The block ends this window before the notes file is read and the next window opens, so
        // what follows comes from disk.
        auto dlg = OpenLogbook();
        const QModelIndex remarks = dlg->Shown().index(0, LogbookModel::COL_REMARKS);
        EXPECT_TRUE(dlg->Shown().flags(remarks) & Qt::ItemIsEditable);
        EXPECT_TRUE(dlg->Shown().setData(remarks, QStringLiteral("Wölfe über dem Grat")));
    }
    // The bytes are compared with the source's literal, umlauts included, so the notes file has to
    // use the same encoding.
    EXPECT_NE(ReadAll(LogbookNotesPath(LogbookPath(folders))).find("Wölfe über dem Grat"),
              std::string::npos);
    auto dlg = OpenLogbook();
    EXPECT_EQ(ShownText(*dlg, 0, LogbookModel::COL_REMARKS), QStringLiteral("Wölfe über dem Grat"));

    // A notes file that cannot be replaced (a folder in its place): the remarks are refused
    // with the reason and stay as they were.
    const fs::path notes = LogbookNotesPath(LogbookPath(folders));
    fs::remove(notes);
    fs::create_directory(notes);
    const QModelIndex remarks = dlg->Shown().index(0, LogbookModel::COL_REMARKS);
    EXPECT_FALSE(dlg->Shown().setData(remarks, QStringLiteral("ridge")));
    // Exactly one, so neither opening the windows nor the accepted edit gave a warning.
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_EQ(dialogs.warnings[0], "The change could not be kept.");
    EXPECT_EQ(remarks.data().toString(), QStringLiteral("Wölfe über dem Grat"));
}

TEST_F(LogbookWindowTest, PilotAndSecondPilotCorrectedInPlaceSurviveARebuild) {
    {
        auto dlg = OpenLogbook();
        const QModelIndex pilot = dlg->Shown().index(0, LogbookModel::COL_PILOT);
        const QModelIndex copilot = dlg->Shown().index(0, LogbookModel::COL_COPILOT);
        EXPECT_TRUE(dlg->Shown().flags(pilot) & Qt::ItemIsEditable);
        EXPECT_TRUE(dlg->Shown().flags(copilot) & Qt::ItemIsEditable);
        EXPECT_TRUE(dlg->Shown().setData(pilot, QStringLiteral("Jörg Beispiel")));
        EXPECT_TRUE(dlg->Shown().setData(copilot, QStringLiteral("Eva Fluglehrerin")));
        // Editing a name does not open the flight.
        QSignalSpy opened(dlg.get(), &LogbookDlg::FlightOpened);
        // The pilot column is editable, and a double-click there starts an edit. The same signal
        // on the date column does open the flight.
        emit dlg->View().doubleClicked(pilot);
        EXPECT_EQ(opened.size(), 0);
    }
    // The database lost: the rebuild takes the names back from the notes file.
    fs::remove(LogbookPath(folders));
    auto dlg = OpenLogbook();
    EXPECT_EQ(ShownText(*dlg, 0, LogbookModel::COL_PILOT), QStringLiteral("Jörg Beispiel"));
    EXPECT_EQ(ShownText(*dlg, 0, LogbookModel::COL_COPILOT), QStringLiteral("Eva Fluglehrerin"));
    // findText gives -1 for a missing entry: the pilot filter has to offer the corrected name too.
    EXPECT_NE(dlg->PilotBox().findText(QStringLiteral("Jörg Beispiel")), -1);
}

TEST_F(LogbookWindowTest, ADamagedDatabaseIsMovedAsideWithAWarning) {
    // Written before the window opens, so that opening is what meets the damaged file.
    ASSERT_TRUE(WriteFileAtomically(LogbookPath(folders), "not a database at all"));
    auto dlg = OpenLogbook();
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_TRUE(dialogs.warnings[0].contains("unreadable-")) << dialogs.warnings[0].toStdString();
    // Both flights are back although the database held none: they were read again from the IGC
    // folder.
    EXPECT_EQ(dlg->Shown().rowCount(), 2);
}

// Adds nothing to WindowTest; it gives the main window's logbook test a suite name of its own.
class LogbookMainWindowTest : public WindowTest {};

TEST_F(LogbookMainWindowTest, FileMenuAndToolbarOpenItWithoutARecorder) {
    Open();
    EXPECT_EQ(window->MenuAction(ID_LOGBOOK)->text(), "&Logbook ...");
    QAction* button = window->Toolbar()->ButtonAt(TB_LOGBOOK);
    EXPECT_EQ(button->toolTip(), "Logbook");
    EXPECT_EQ(window->Toolbar()->widgetForAction(button)->accessibleName(), "Logbook");
    // Nothing was connected in this test, so the button does not depend on a recorder.
    EXPECT_TRUE(Enabled(TB_LOGBOOK));
}

}  // namespace
