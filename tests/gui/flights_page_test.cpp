// The Flights page in the window, driven offscreen against the simulated recorder: the list as
// it comes in, downloads of one, several and the new flights, and what a broken line leaves.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/logbook/logbook.h"
#include "gui/app/main_dlg.h"
#include "gui/app/my_toolbar.h"
#include "gui/app/options_dlg.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/pages/flight_list_model.h"
#include "gui/pages/opt_page_flight_list.h"
#include "gui_fakes.h"
#include "support/folder_contents.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

class FlightsPageTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeApp();
    }

    void Open(std::vector<SimFlight> flights = DefaultFlights(SIM_DEFAULT_SERIAL),
              SimFaults faults = {}) {
        OpenOn(std::make_unique<SimPort>(clock, faults, std::move(flights)));
    }

    COptPage_FlightList& Page() { return *window->Sheet()->FlightsPage(); }
    FlightListModel& Model() { return *Page().Model(); }

    // One frame of the recorder to the window, as one readyRead would; false when none came
    // even after the recorder's file-opening pause.
    bool DeliverOne() {
        QCoreApplication::processEvents();
        for (int wait = 0; wait < 3 && !port->HasPending(); ++wait) clock.ms += 50;
        if (!port->HasPending()) return false;
        window->OnDataArrived();
        return true;
    }
    void DeliverAll() {
        for (int i = 0; i < 10000 && DeliverOne(); ++i) {
        }
        QCoreApplication::processEvents();
    }

    void ConnectAndShowFlights() {
        Trigger(TB_CONNECT);
        DeliverAll();
        window->Sheet()->SetActivePage(PAGE_FLIGHTS);
        DeliverAll();
    }

    // All three flights asked for; the first is stored and the second has begun to come in.
    bool DownloadAllUntilTheSecondFileIsComing() {
        Open();
        ConnectAndShowFlights();
        SelectRows({0, 1, 2});
        Page().DownloadButton()->click();
        while (Sent(GET_FILE) < 2 && DeliverOne()) {
        }
        return DeliverOne() && DeliverOne();  // its start and first piece
    }

    QStringList Ids() {
        QStringList ids;
        for (int row = 0; row < Model().rowCount(); ++row) ids << Model().Text(row, COLUMN_ID);
        return ids;
    }
    // A cell as the list shows it, sorted or not.
    QModelIndex Shown(int row, int column) { return Page().List()->model()->index(row, column); }
    QStringList ShownIds() {
        QStringList ids;
        for (int row = 0; row < Model().rowCount(); ++row)
            ids << Shown(row, COLUMN_ID).data().toString();
        return ids;
    }
    void SelectRows(std::initializer_list<int> rows) {
        Page().List()->clearSelection();
        for (int row : rows)
            Page().List()->selectionModel()->select(
                Shown(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    fs::path Igc() const { return app->Folders().igc; }
    std::string Bytes(int flight) const {
        const auto& bytes = port->Recorder().Flights()[std::size_t(flight)].bytes;
        return {bytes.begin(), bytes.end()};
    }
    std::string Name(int flight) const {
        return port->Recorder().Flights()[std::size_t(flight)].name;
    }
    // The sheet is off but for the progress, which stays readable and usable.
    bool Busy() {
        return !window->Sheet()->TitleList()->isEnabled() && !Page().List()->isEnabled() &&
               Page().Progress()->isVisible() && Page().ProgressText()->isEnabled();
    }
};

TEST_F(FlightsPageTest, ListLooksAsTheRecorderFillsIt) {
    Open();
    QTableView* list = Page().List();
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list->showGrid());
    ASSERT_EQ(Model().columnCount(), 11);
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(Model().headerData(c, Qt::Horizontal).toString(),
                  QString::fromLatin1(FLIGHT_COLUMNS[c].title));
        if (c != COLUMN_FILE) {
            EXPECT_EQ(list->columnWidth(c), FLIGHT_COLUMNS[c].width);
        }
    }
    // The file column holds the marks and a long name whole.
    EXPECT_GE(list->columnWidth(COLUMN_FILE), FLIGHT_COLUMNS[COLUMN_FILE].width);
    EXPECT_GE(list->columnWidth(COLUMN_FILE),
              list->fontMetrics().horizontalAdvance(QStringLiteral("2026-07-03-VTM-03F-03.IGC")) +
                  FLIGHT_MARKS_SIZE.width());
    EXPECT_FALSE(Page().Progress()->isVisible());
    EXPECT_FALSE(Page().ProgressText()->isVisible());
    EXPECT_EQ(Page().ProgressText()->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(Page().ProgressText()->font().pixelSize(), 25);

    // Not connected: nothing to download from.
    window->Sheet()->SetActivePage(PAGE_FLIGHTS);
    EXPECT_FALSE(Page().DownloadButton()->isEnabled());
    EXPECT_FALSE(window->Toolbar()->IsButtonEnabled(TB_DOWNLOAD));
    window->Sheet()->SetActivePage(PAGE_STATUS);

    Trigger(TB_CONNECT);
    DeliverAll();
    window->Sheet()->SetActivePage(PAGE_FLIGHTS);
    EXPECT_EQ(Sent(FILE_LIST), 1);
    ASSERT_TRUE(DeliverOne());  // CMD_START
    EXPECT_TRUE(Busy());
    EXPECT_FALSE(Page().DownloadButton()->isEnabled());
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QStringLiteral("IGC files count : 3"));
    ASSERT_TRUE(DeliverOne());  // the three entries
    EXPECT_EQ(Page().ProgressText()->text(), QStringLiteral("  3 /   3"));
    EXPECT_EQ(Page().Progress()->value(), 3);
    ASSERT_TRUE(DeliverOne());  // CMD_END
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(Page().Progress()->isVisible());
    EXPECT_TRUE(window->Sheet()->isEnabled());
    EXPECT_TRUE(Page().DownloadButton()->isEnabled());
    EXPECT_TRUE(window->Toolbar()->IsButtonEnabled(TB_DOWNLOAD));
    EXPECT_FALSE(window->Toolbar()->IsButtonEnabled(TB_UPLOAD));

    EXPECT_EQ(Ids(), (QStringList{"3", "2", "1"}));
    const QModelIndex size = Model().index(0, COLUMN_FILE_SIZE);
    EXPECT_EQ(Model().data(size, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(Model().Text(2, COLUMN_FILE), QString::fromStdString(Name(0)));

    // Shown again, a loaded list is not asked for again; Disconnect empties it.
    window->Sheet()->SetActivePage(PAGE_STATUS);
    window->Sheet()->SetActivePage(PAGE_FLIGHTS);
    EXPECT_EQ(Sent(FILE_LIST), 1);
    Trigger(TB_DISCONNECT);
    EXPECT_EQ(Model().rowCount(), 0);
}

// The sheet is disabled while the list comes in: the page list, which had the keyboard focus,
// has it again afterwards, so the arrow keys go on through the pages.
TEST_F(FlightsPageTest, ThePageListKeepsTheFocusOverAListTransfer) {
    Open();
    QApplication::setActiveWindow(window.get());
    Trigger(TB_CONNECT);
    DeliverAll();
    QListWidget* titles = window->Sheet()->TitleList();
    titles->setFocus();
    ASSERT_TRUE(titles->hasFocus());
    titles->setCurrentRow(PAGE_FLIGHTS);  // as the down arrow does
    DeliverAll();
    ASSERT_EQ(Model().rowCount(), 3);
    EXPECT_TRUE(window->Sheet()->isEnabled());
    EXPECT_TRUE(titles->hasFocus());
}

TEST_F(FlightsPageTest, ListOfZeroFiles) {
    Open({});
    ConnectAndShowFlights();
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(Page().Progress()->maximum(), 0);
    EXPECT_FALSE(Page().Progress()->isVisible());
    EXPECT_TRUE(window->Sheet()->isEnabled());
    EXPECT_TRUE(window->Transfer().ListReceived());
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QStringLiteral("IGC files count : 0"));
}

TEST_F(FlightsPageTest, ButtonsWithoutASelectionAndTheFolder) {
    Open();
    ConnectAndShowFlights();
    Page().List()->clearSelection();
    Page().DownloadButton()->click();
    EXPECT_EQ(dialogs.messages, QStringList{"Select one or more flights, or use Download new"});
    EXPECT_EQ(Sent(GET_FILE), 0);
    dialogs.messages.clear();
    Page().ShowFolderButton()->click();
    EXPECT_EQ(dialogs.openedUrls, QStringList{"file://" + app->DataFolder() + "/IGC"});
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Without a file manager the pilot is given the path.
    dialogs.urlsOpen = false;
    Page().ShowFolderButton()->click();
    EXPECT_EQ(dialogs.messages,
              QStringList{"IGC files folder:\n\n" + app->DataFolder() +
                          "/IGC\n\nNo file manager could be started: copy the path from here."});
}

TEST_F(FlightsPageTest, OneSelectedFlightDownloadsAsBefore) {
    Open();
    ConnectAndShowFlights();
    SelectRows({1});  // Id 2
    Page().DownloadButton()->click();
    ASSERT_TRUE(DeliverOne());  // CMD_START
    EXPECT_TRUE(Busy());
    ASSERT_TRUE(DeliverOne());  // the first 1024 bytes
    const int size = int(Bytes(1).size());
    EXPECT_EQ(Page().Progress()->maximum(), size / 1024);
    EXPECT_EQ(Page().ProgressText()->text(),
              QString::asprintf("%10d / %-10d  %5.1f%%", 1024, size, 1024.0f / size * 100.0f));
    DeliverAll();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(ReadAll(Igc() / Name(1)), Bytes(1));
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QString::fromStdString(Name(1)) + " validated SUCCESFULLY !");
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(Sent(GET_FILE), 1);
    // Marked without a change to its texts.
    EXPECT_TRUE(Model().IsDownloaded(1));
    EXPECT_FALSE(Model().IsDownloaded(0));
    EXPECT_FALSE(Model().data(Model().index(1, COLUMN_FILE), Qt::DecorationRole).isNull());
    EXPECT_EQ(Model().Text(1, COLUMN_ID), QStringLiteral("2"));
    // It joined the logbook at once.
    LogbookRescue rescue;
    std::string error;
    const auto logbook = Logbook::Open(app->Folders().data / LOGBOOK_FILE_NAME, 0, rescue, error);
    ASSERT_TRUE(logbook) << error;
    const auto flights = logbook->Flights(error);
    ASSERT_EQ(flights.size(), 1u) << error;
    EXPECT_EQ(flights[0].path, (Igc() / Name(1)).string());

    QSignalSpy opened(&Page(), &COptPage_FlightList::FlightOpened);
    emit Page().List()->doubleClicked(Shown(0, COLUMN_FILE));  // not downloaded
    emit Page().List()->doubleClicked(Shown(1, COLUMN_FILE));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QString::fromStdString((Igc() / Name(1)).string()));
}

TEST_F(FlightsPageTest, SeveralSelectedFlightsComeOneAfterAnother) {
    Open();
    ConnectAndShowFlights();
    SelectRows({2, 0});  // Ids 1 and 3, taken in list order: 3 first
    Page().DownloadButton()->click();
    ASSERT_TRUE(DeliverOne());
    ASSERT_TRUE(DeliverOne());
    EXPECT_TRUE(Page().ProgressText()->text().endsWith(QStringLiteral("   file 1 of 2")));
    EXPECT_EQ(Sent(GET_FILE), 1);  // the second waits for the end of the first
    DeliverAll();
    EXPECT_EQ(Sent(GET_FILE), 2);
    EXPECT_EQ(FolderNames(Igc()), (std::vector<std::string>{Name(0), Name(2)}));
    EXPECT_EQ(ReadAll(Igc() / Name(0)), Bytes(0));
    EXPECT_EQ(ReadAll(Igc() / Name(2)), Bytes(2));
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("2 flights downloaded, all seals valid"));
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_FALSE(Busy());
}

// Each file's own text while the download goes on, and a summary after the last one.
TEST_F(FlightsPageTest, ADownloadOfSeveralFlightsEndsWithASummary) {
    std::vector<SimFlight> flights = DefaultFlights(SIM_DEFAULT_SERIAL);
    std::vector<std::uint8_t>& changed = flights[1].bytes;
    changed[changed.size() / 2] ^= 1;  // after it was sealed
    Open(std::move(flights));
    ConnectAndShowFlights();
    SelectRows({0, 1, 2});
    Page().DownloadButton()->click();
    while (Sent(GET_FILE) < 2 && DeliverOne()) {
    }
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QString::fromStdString(Name(2)) + " validated SUCCESFULLY !");
    DeliverAll();
    EXPECT_EQ(Sent(GET_FILE), 3);
    EXPECT_EQ(dialogs.warnings.size(), 1);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("3 flights downloaded, 1 seal FAILED"));
}

TEST_F(FlightsPageTest, CancelStopsAfterTheFileComingInAndKeepsTheOnesBefore) {
    ASSERT_TRUE(DownloadAllUntilTheSecondFileIsComing());
    ASSERT_TRUE(Busy());
    ASSERT_TRUE(Page().CancelButton()->isVisible());
    ASSERT_TRUE(Page().CancelButton()->isEnabled());
    Page().CancelButton()->click();
    EXPECT_FALSE(Page().CancelButton()->isEnabled());
    ASSERT_TRUE(DeliverOne());
    // Its temporary file is gone at the next frame; the recorder still ends the file.
    EXPECT_EQ(FolderNames(Igc()), std::vector<std::string>{Name(2)});
    EXPECT_TRUE(Busy());
    DeliverAll();

    EXPECT_EQ(Sent(GET_FILE), 2);  // the third is never asked for
    EXPECT_EQ(FolderNames(Igc()), std::vector<std::string>{Name(2)});
    EXPECT_EQ(ReadAll(Igc() / Name(2)), Bytes(2));
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QString::fromStdString("Download cancelled: " + Name(1) + " was not kept"));
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(window->Sheet()->TitleList()->isEnabled());
    EXPECT_TRUE(Page().DownloadButton()->isEnabled());
    EXPECT_FALSE(Page().Progress()->isVisible());

    // The next download is not cancelled.
    SelectRows({2});  // Id 1
    Page().DownloadButton()->click();
    DeliverAll();
    EXPECT_EQ(ReadAll(Igc() / Name(0)), Bytes(0));
}

TEST_F(FlightsPageTest, TabLeavesTheListAndEnterOpensADownloadedFlight) {
    Open();
    fs::create_directories(Igc());
    std::ofstream(Igc() / Name(1), std::ios::binary) << Bytes(1);
    ConnectAndShowFlights();
    QApplication::setActiveWindow(window.get());
    QSignalSpy opened(&Page(), &COptPage_FlightList::FlightOpened);
    QTableView* list = Page().List();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, COLUMN_FILE));
    QTest::keyClick(list, Qt::Key_Return);  // not downloaded
    EXPECT_TRUE(opened.isEmpty());
    list->setCurrentIndex(list->model()->index(1, COLUMN_FILE));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QString::fromStdString((Igc() / Name(1)).string()));

    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_FALSE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 1);
}

TEST_F(FlightsPageTest, DownloadNewFetchesWhatTheFolderLacks) {
    Open();
    fs::create_directories(Igc());
    std::ofstream(Igc() / Name(1), std::ios::binary) << Bytes(1);
    std::ofstream(Igc() / Name(2), std::ios::binary) << "an older, shorter copy";
    ConnectAndShowFlights();
    EXPECT_TRUE(Model().IsDownloaded(1));

    Page().DownloadNewButton()->click();
    DeliverAll();
    EXPECT_EQ(Sent(GET_FILE), 2);
    for (int flight = 0; flight < 3; ++flight)
        EXPECT_EQ(ReadAll(Igc() / Name(flight)), Bytes(flight));
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(Model().IsDownloaded(row));

    Page().DownloadNewButton()->click();
    DeliverAll();
    EXPECT_EQ(Sent(GET_FILE), 2);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("Every flight is already in the IGC folder"));
}

TEST_F(FlightsPageTest, DisconnectStopsTheQueueAndDropsThePartialFile) {
    ASSERT_TRUE(DownloadAllUntilTheSecondFileIsComing());
    Trigger(TB_DISCONNECT);
    DeliverAll();
    EXPECT_EQ(FolderNames(Igc()), std::vector<std::string>{Name(2)});  // the first one, stored
    EXPECT_EQ(Sent(GET_FILE), 2);
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_TRUE(window->Sheet()->isEnabled());
    EXPECT_FALSE(Page().Progress()->isVisible());
}

TEST_F(FlightsPageTest, ADownloadThatStaysShortKeepsTheGoodCopyAndSaysIncomplete) {
    SimFaults faults;
    faults.crcErrorEachAnswer = 6;  // the same piece is spoilt on the line every time
    Open(DefaultFlights(SIM_DEFAULT_SERIAL), faults);
    fs::create_directories(Igc());
    std::ofstream(Igc() / Name(0), std::ios::binary) << Bytes(0);
    fs::resize_file(Igc() / Name(0), Bytes(0).size());
    ConnectAndShowFlights();
    SelectRows({2});
    Page().DownloadButton()->click();
    DeliverAll();
    const std::string partial = Name(0) + ".partial";
    const QString shortfall = QStringLiteral("transfer incomplete: %1 of %2 bytes")
                                  .arg(Bytes(0).size() - MAX_PAYLOAD)
                                  .arg(Bytes(0).size());
    EXPECT_EQ(dialogs.warnings,
              QStringList{"IGC file:\n\n" + QString::fromStdString((Igc() / partial).string()) +
                          "\n\n" + shortfall});
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QString::fromStdString(Name(0)) + " " + shortfall);
    EXPECT_EQ(ReadAll(Igc() / Name(0)), Bytes(0));
    EXPECT_EQ(FolderNames(Igc()), (std::vector<std::string>{Name(0), partial}));
}

// On the smallest screen the list's columns fit its width: each title whole, the recorder's
// figures whole, the File and then the Pilot and Task name columns cut short first. The sorted
// column makes room for its arrow; a width the pilot sets stays his.
TEST_F(FlightsPageTest, OnTheSmallestScreenEveryColumnIsInSight) {
    Open(GeneratedFlights(SIM_DEFAULT_SERIAL, 12));
    ConnectAndShowFlights();
    window->resize(1024, 600);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->width(), 1024);
    QTableView* list = Page().List();
    QHeaderView* header = list->horizontalHeader();
    const auto textWidth = [list](int column) {
        return static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column);
    };
    const auto inSight = [&] {
        EXPECT_LE(header->length(), list->viewport()->width());
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
        for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) {
            const QString title = Model().headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c),
                      header->fontMetrics().horizontalAdvance(title) + margins)
                << c;
        }
        for (const int c : {COLUMN_ID, COLUMN_FILE_SIZE, COLUMN_DATE, COLUMN_TAKE_OFF,
                            COLUMN_LANDING, COLUMN_DURATION, COLUMN_WPT_NUM, COLUMN_DISTANCE})
            EXPECT_GE(header->sectionSize(c), textWidth(c)) << c;
    };
    inSight();
    header->setSortIndicator(COLUMN_WPT_NUM, Qt::DescendingOrder);
    inSight();
    EXPECT_GE(header->sectionSize(COLUMN_WPT_NUM), header->sectionSizeHint(COLUMN_WPT_NUM));

    header->resizeSection(COLUMN_PILOT, 300);
    window->resize(1100, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(COLUMN_PILOT), 300);
}

TEST_F(FlightsPageTest, SavedColumnWidthsAreUsed) {
    QByteArray widths(40, '\0');
    widths[0] = 55;
    widths[4] = char(200);
    app->Profile().setValue(QStringLiteral("%1/FlightList").arg(COLUMN_WIDTHS_GROUP), widths);
    Open();
    EXPECT_EQ(Page().List()->columnWidth(0), 55);
    EXPECT_EQ(Page().List()->columnWidth(1), 200);
    EXPECT_EQ(Page().List()->columnWidth(2), FLIGHT_COLUMNS[2].width);  // none saved
    EXPECT_EQ(Page().ColumnWidths()[1], 200);
}

// Newest first until a header is clicked; numbers sort as numbers, and a download takes the
// flight of the row the pilot sees.
TEST_F(FlightsPageTest, HeadersSortTheListAndTheSelectionFollows) {
    Open(GeneratedFlights(SIM_DEFAULT_SERIAL, 12));
    ConnectAndShowFlights();
    ASSERT_EQ(Model().rowCount(), 12);
    EXPECT_EQ(ShownIds().front(), QStringLiteral("12"));
    QHeaderView* header = Page().List()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    // What the recorder logged says so where the flight view finds its own figure.
    for (const int column : {COLUMN_TAKE_OFF, COLUMN_LANDING, COLUMN_DURATION, COLUMN_DISTANCE})
        EXPECT_TRUE(Model()
                        .headerData(column, Qt::Horizontal, Qt::ToolTipRole)
                        .toString()
                        .contains(QLatin1String("the recorder logged")))
            << column;

    header->setSortIndicator(COLUMN_ID, Qt::AscendingOrder);
    EXPECT_EQ(ShownIds().mid(0, 3), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(ShownIds().back(), QStringLiteral("12"));  // not after "1" as a text would
    SelectRows({1});
    Page().DownloadButton()->click();
    DeliverAll();
    EXPECT_EQ(FolderNames(Igc()), (std::vector<std::string>{Name(1)}));
}

}  // namespace
