// The Task A and Task B pages in the window: what they show, the header and its date, the task
// and header buttons, the point actions from the keyboard and the mouse, and the transfers.

#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <cstring>

#include "core/common/field_text.h"
#include "editing_fixture.h"
#include "gui/editing/point_list_widget.h"
#include "gui/editing/tasks_list.h"

namespace {

// Reads one column top to bottom over all model rows, the unlabelled last one included. A task
// with count turn points gives count + 5 rows: take-off, start, the turn points, finish, landing
// and that last row. Count 4 therefore compares against nine texts.
QStringList Column(const CPointList& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.Model()->rowCount(); ++row)
        texts << list.Model()->Text(row, column);
    return texts;
}

class TaskPagesTest : public EditingTest {
protected:
    CPointList& List(char letter = 'A') { return *Page(letter).List(); }
    // Clicks the centre of a cell on page A. visualRect() answers in viewport coordinates, so the
    // event has to go to the viewport and not to the list itself. Pending events are processed
    // afterwards so that whatever the click posted has run before the caller looks.
    void DoubleClick(int row, int column) {
        CPointList& list = List();
        const QRect cell = list.visualRect(list.Model()->index(row, column));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    // Sent to the list widget itself, which handles the keys; the mouse helper above has to use
    // the viewport instead.
    void Key(Qt::Key key) { QTest::keyClick(&List(), key); }
};

TEST_F(TaskPagesTest, ANewDeclarationShowsDefaultPointsUnderItsTitleAndButtons) {
    Open();
    EXPECT_EQ(window->Sheet()->PageTitle(PAGE_TASK_A), QStringLiteral("Task A"));
    EXPECT_EQ(window->Sheet()->PageTitle(PAGE_TASK_B), QStringLiteral("Task B"));
    EXPECT_EQ(Record('A').count, 4);
    EXPECT_EQ(Column(List(), POINT_COL_LABEL),
              QStringList({"Take off", "Start", "  Point  1", "  Point  2", "  Point  3",
                           "  Point  4", "Finish", "Landing", ""}));
    EXPECT_EQ(Column(List(), POINT_COL_ZONE),
              QStringList({"", "L / 3000", "S / 500 / 180", "S / 500 / 180", "S / 500 / 180",
                           "S / 500 / 180", "L / 3000", "", ""}));
    // Row 8 is the last row, after the eight point slots 0 to 7. It carries the distance although
    // it has no label.
    EXPECT_EQ(List().Model()->Text(8, POINT_COL_DISTANCE), QStringLiteral("0.00"));
    EXPECT_EQ(List().Model()->headerData(POINT_COL_DISTANCE, Qt::Horizontal, Qt::DisplayRole),
              QStringLiteral("Distance (km)"));

    for (char letter : {'A', 'B'}) {
        COptPage_TaskA& page = Page(letter);
        EXPECT_EQ(page.Caption()->text(), letter == 'A' ? "Task A" : "Task B");
        EXPECT_EQ(page.Caption()->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(page.Caption()->font().pixelSize(), 40);
        // The copy button names the other page, so its tip depends on the letter; the remaining
        // tips are the same on both pages.
        const std::pair<int, const char*> buttons[] = {
            {COptPage_TaskA::ID_COPY_HEADER,
             letter == 'A' ? "Copy header from Task B" : "Copy header from Task A"},
            {COptPage_TaskA::ID_CLEAR_HEADER, "Clear declaration header"},
            {COptPage_TaskA::ID_CLEAR_TASK, "Clear task"},
            {COptPage_TaskA::ID_EDIT_POINT, "Edit waypoint"},
            {COptPage_TaskA::ID_ADD_POINT, "Add waypoint"},
            {COptPage_TaskA::ID_DELETE_POINT, "Delete waypoint"},
            {COptPage_TaskA::ID_EDIT_ZONE, "Edit observation zone"},
            {COptPage_TaskA::ID_SELECT_TASK, "Select task from list"}};
        for (const auto& [id, tip] : buttons) {
            // The assertion stops the test on an unknown id, since the lines below dereference the
            // button.
            QToolButton* button = page.Button(id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_EQ(button->toolTip(), QString::fromLatin1(tip));
            EXPECT_EQ(button->accessibleName(), button->toolTip());
            EXPECT_FALSE(button->icon().isNull());
        }
        // isHidden() is true only for a widget hidden explicitly. A negated isVisible() would also
        // pass for a control that is merely on a page not in front.
        EXPECT_TRUE(page.DatePicker()->isHidden());
        EXPECT_TRUE(page.DateText()->isHidden());
        for (int field = 0; field < HEADER_FIELD_COUNT; ++field)
            EXPECT_EQ(page.HeaderEdit(HeaderField(field))->maxLength(), HEADER_TEXT_LIMITS[field]);
    }
}

TEST_F(TaskPagesTest, ColumnsAreFittedToTheirContentsAfterEachFill) {
    Open();
    // The width with empty names is the reference. The record is then changed behind the page's
    // back, so Refresh() is needed before the column can be fitted to the new name.
    const int narrow = List().columnWidth(POINT_COL_NAME);
    SetName(Record('A').points[1], "A very long start na", 50.0f, 20.0f);
    Page('A').Refresh();
    EXPECT_GT(List().columnWidth(POINT_COL_NAME), narrow);
}

// Typed text reaches the record when another page becomes active. The test therefore activates A,
// fills the edits and moves on to B before it reads the record.
TEST_F(TaskPagesTest, LeavingThePageStoresTheHeaderCutToItsFields) {
    Open();
    window->Sheet()->SetActivePage(PAGE_TASK_A);
    COptPage_TaskA& page = Page('A');
    page.HeaderEdit(HEADER_COMP_ID)->setText(QStringLiteral("ABCD"));
    page.HeaderEdit(HEADER_REGISTRATION)->setText(QStringLiteral("D-KXYZ123456"));
    page.HeaderEdit(HEADER_CLASS)->setText(QStringLiteral("Club"));
    // Forty characters are given and thirty arrive in the record, which is the cut this test is
    // about.
    page.HeaderEdit(HEADER_PILOT)->setText(QString(40, QLatin1Char('p')));
    window->Sheet()->SetActivePage(PAGE_TASK_B);

    const sDecl& decl = Record('A');
    // Four characters fill compId and twelve fill gliderId, so the strings are built with an
    // explicit length and do not rely on a terminating zero in the record.
    EXPECT_EQ(std::string(decl.compId, 4), "ABCD");
    EXPECT_EQ(std::string(decl.gliderId, 12), "D-KXYZ123456");
    EXPECT_EQ(FieldText(decl.compClass), "Club");
    EXPECT_EQ(FieldText(decl.pilotName), std::string(30, 'p'));
    // Shown without a date, the record takes the day the page was shown.
    EXPECT_EQ(decl.year + 2000, QDate::currentDate().year());

    // ShowHeader() works the other way, from record to edits. The cleared edit gets its old text
    // back, and the clearing is not stored.
    page.HeaderEdit(HEADER_COMP_ID)->clear();
    page.ShowHeader();
    EXPECT_EQ(page.HeaderEdit(HEADER_COMP_ID)->text(), QStringLiteral("ABCD"));
    EXPECT_EQ(page.HeaderEdit(HEADER_CLASS)->text(), QStringLiteral("Club"));
}

// The record is filled before Open() because the page takes the date from it when it is shown. The
// year is stored as an offset from 2000, so 15 reads as 2015, and the picker gets the fixed time
// 12:30:01.
TEST_F(TaskPagesTest, TheStoredDateIsShownInTheHiddenControls) {
    Record('A').year = 15;
    Record('A').month = 6;
    Record('A').day = 15;
    Open();
    EXPECT_EQ(Page('A').DateText()->text(), QStringLiteral("2015-06-15"));
    EXPECT_EQ(Page('A').DatePicker()->dateTime(),
              QDateTime(QDate(2015, 6, 15), QTime(12, 30, 1)));
}

TEST_F(TaskPagesTest, SelectingATaskReplacesPointsAndNameAndKeepsTheHeader) {
    auto task = std::make_unique<sDecl>();
    std::strcpy(task->taskName, "Alps");
    // With count 1 the slots are 0 take-off, 1 start, 2 turn point, 3 finish and 4 landing. Only
    // slots 1 to 3 get a name here, and no zone is set.
    task->count = 1;
    SetName(task->points[1], "Alpha", 50.0f, 20.0f);
    SetName(task->points[2], "Bravo", 50.0f, 21.0f);
    SetName(task->points[3], "Charlie", 49.0f, 20.0f);
    app->Store().tasks.push_back(std::move(task));
    std::strcpy(Record('A').pilotName, "Anna");
    Record('A').year = 20;
    Record('A').month = 7;
    Record('A').day = 1;
    Open();
    COptPage_TaskA& page = Page('A');
    // Typed but not yet stored. The name must still be in the record after a task is chosen, so
    // choosing one has to store the edits as well as replace the points.
    page.HeaderEdit(HEADER_CO_PILOT)->setText(QStringLiteral("Bob"));

    // OK without a selected task changes nothing.
    const sDecl before = Record('A');
    // The handler is registered before the click so that it is in place when the click opens the
    // list. Each opening below gets its own handler.
    WhenOpen<CTasksList>([](CTasksList& list) { list.accept(); });
    page.Button(COptPage_TaskA::ID_SELECT_TASK)->click();
    // The comparison covers the whole record, so this click must not have stored the typed
    // co-pilot either.
    EXPECT_EQ(std::memcmp(&before, &Record('A'), sizeof(sDecl)), 0);

    WhenOpen<CTasksList>([](CTasksList& list) {
        list.List()->selectRow(0);
        list.accept();
    });
    page.Button(COptPage_TaskA::ID_SELECT_TASK)->click();
    const sDecl& decl = Record('A');
    EXPECT_EQ(FieldText(decl.taskName), "Alps");
    EXPECT_EQ(decl.count, 1);
    EXPECT_EQ(FieldText(decl.points[2].name), "Bravo");
    EXPECT_EQ(FieldText(decl.pilotName), "Anna");
    EXPECT_EQ(FieldText(decl.coPilotName), "Bob");
    EXPECT_EQ(decl.day, 1);
    EXPECT_EQ(page.HeaderEdit(HEADER_TASK_NAME)->text(), QStringLiteral("Alps"));
    // The task had no zones: the page gives it the default ones.
    EXPECT_EQ(Column(List(), POINT_COL_ZONE),
              QStringList({"", "L / 3000", "S / 500 / 180", "L / 3000", "", ""}));
    // Start and turn point are one degree of longitude apart at latitude 50: about 111.19 km * cos
    // 50 = 71.47 km, flown due east.
    EXPECT_EQ(List().Model()->Text(2, POINT_COL_DISTANCE), QStringLiteral("71.47"));
    EXPECT_EQ(List().Model()->Text(2, POINT_COL_COURSE), QStringLiteral("090"));
}

TEST_F(TaskPagesTest, ClearHeaderKeepsThePointsAndClearTaskKeepsTheHeader) {
    std::strcpy(Record('A').pilotName, "Anna");
    Record('A').count = 6;
    // Count 6 uses ten slots, 6 turn points plus take-off, start, finish and landing, so the loop
    // names every slot in use.
    for (int slot = 0; slot < 10; ++slot) SetName(Record('A').points[slot], "Alpha", 50.0f, 20.0f);
    Open();
    COptPage_TaskA& page = Page('A');

    // Copied after Open(), so that anything opening the window does to the record does not count
    // as a change made by the button.
    const sDecl before = Record('A');
    page.Button(COptPage_TaskA::ID_CLEAR_HEADER)->click();
    EXPECT_EQ(page.HeaderEdit(HEADER_PILOT)->text(), QString());
    EXPECT_EQ(Record('A').pilotName[0], 0);
    EXPECT_EQ(Record('A').count, 6);
    // Compares the complete points array, zones and coordinates included, and not just the names.
    EXPECT_EQ(std::memcmp(before.points, Record('A').points, sizeof before.points), 0);

    // Record and edit are made to differ on purpose. Clearing the task shows the header from the
    // record again, so "Anna" comes back and the typed text is dropped without being stored.
    std::strcpy(Record('A').pilotName, "Anna");
    page.HeaderEdit(HEADER_PILOT)->setText(QStringLiteral("not stored"));
    page.Button(COptPage_TaskA::ID_CLEAR_TASK)->click();
    EXPECT_EQ(Record('A').count, 4);
    EXPECT_EQ(page.HeaderEdit(HEADER_PILOT)->text(), QStringLiteral("Anna"));
    // Back at count 4 the list has nine rows, and each name is empty.
    EXPECT_EQ(Column(List(), POINT_COL_NAME), QStringList(9, QString()));
    EXPECT_EQ(List().Model()->Text(2, POINT_COL_ZONE), QStringLiteral("S / 500 / 180"));
}

// The copy reads the stored record of Task A and not the edits of its page, so text typed there
// and not yet stored is left out. Page B's own date and points stay as they are.
TEST_F(TaskPagesTest, CopyHeaderOnPageBTakesTheTaskARecord) {
    std::strcpy(Record('A').pilotName, "Anna");
    std::strcpy(Record('A').gliderType, "Discus");
    std::strcpy(Record('A').taskName, "Alps");
    Record('A').day = 3;
    Record('B').year = 21;
    Record('B').month = 1;
    Record('B').day = 9;
    SetName(Record('B').points[1], "Bravo", 50.0f, 21.0f);
    Open();
    Page('A').HeaderEdit(HEADER_PILOT)->setText(QStringLiteral("typed on page A"));
    Page('B').Button(COptPage_TaskA::ID_COPY_HEADER)->click();

    // The copied part is one block at the start of the record, COPIED_HEADER_BYTES long. The date
    // lies outside it: B keeps day 9 although A has day 3.
    EXPECT_EQ(std::memcmp(&Record('B'), &Record('A'), COPIED_HEADER_BYTES), 0);
    EXPECT_EQ(Page('B').HeaderEdit(HEADER_PILOT)->text(), QStringLiteral("Anna"));
    EXPECT_EQ(Page('B').HeaderEdit(HEADER_TASK_NAME)->text(), QStringLiteral("Alps"));
    EXPECT_EQ(Record('B').day, 9);
    EXPECT_EQ(FieldText(Record('B').points[1].name), "Bravo");
}

TEST_F(TaskPagesTest, KeysAddAndDeletePointsAndRefusalsBeep) {
    Open();
    CPointList& list = List();

    // Insert puts the new point after the selected row, so with the start selected it becomes row
    // 2 and is selected in turn.
    list.SelectRow(1);
    // Each entry is one answer of the waypoints dialog: whether it was accepted, and the index of
    // the waypoint taken. Index 1 is Bravo.
    dialogs.waypointChoices = {{true, 1}};
    Key(Qt::Key_Insert);
    // The dialog opened once, with an empty search text, because an added point has no name to
    // look for yet.
    EXPECT_EQ(dialogs.searches, std::vector<std::string>{""});
    EXPECT_EQ(Record('A').count, 5);
    EXPECT_EQ(list.Model()->Text(2, POINT_COL_NAME), QStringLiteral("Bravo"));
    // An added point starts with the angle 45, unlike the turn points of a new declaration, which
    // show 180.
    EXPECT_EQ(list.Model()->Text(2, POINT_COL_ZONE), QStringLiteral("S / 500 / 45"));
    EXPECT_EQ(list.SelectedRow(), 2);
    EXPECT_EQ(dialogs.beeps, 0);

    // The Delete key asks first.
    dialogs.answerYes = false;
    Key(Qt::Key_Delete);
    EXPECT_EQ(Record('A').count, 5);
    // The label is read from the model because it is padded with spaces and the question repeats
    // it as it stands.
    EXPECT_EQ(dialogs.questions,
              QStringList{QStringLiteral("VTMConnect|Delete task point %1 (Bravo) ?")
                              .arg(list.Model()->Text(2, POINT_COL_LABEL))});
    dialogs.answerYes = true;
    Key(Qt::Key_Delete);
    EXPECT_EQ(Record('A').count, 4);
    // After the delete the selection moves up to the row before, here the start, so the next
    // Insert has a row to work on.
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_EQ(dialogs.beeps, 1);  // a delete beeps once when done

    // Cancelling the waypoints dialog, the landing row, and no row at all are refused.
    Key(Qt::Key_Insert);
    // The single scripted choice was used by the first Insert, so this dialog ends without a
    // waypoint.
    EXPECT_EQ(dialogs.beeps, 2);
    // With count 4 the landing is row 7, that is count + 3. Nothing can be added after it and it
    // cannot be deleted, which accounts for two more beeps.
    list.SelectRow(7);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Delete);
    EXPECT_EQ(dialogs.beeps, 4);
    list.clearSelection();
    Key(Qt::Key_Space);
    EXPECT_EQ(dialogs.beeps, 5);
    EXPECT_EQ(Record('A').count, 4);
    // Two openings in all: the accepted and the cancelled one. The refusals on the landing row and
    // without a selection came before any dialog was opened.
    EXPECT_EQ(dialogs.searches.size(), 2u);
}

TEST_F(TaskPagesTest, DoubleClickEditsTheZoneInTheOzColumnAndTheWaypointElsewhere) {
    // The landing gets a name so that the search text below shows which row the double click
    // edited.
    SetName(Record('A').points[7], "Alpha", 50.0f, 20.0f);
    Open();
    dialogs.zoneEdit = [](sTaskPoint& point) { point.zone.SetR1(1000); };

    DoubleClick(7, POINT_COL_ZONE);  // the landing has no zone
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(dialogs.zoneEdits, 0);

    DoubleClick(7, POINT_COL_NAME);
    // Editing an existing point opens the waypoints dialog with that point's name as the search
    // text.
    EXPECT_EQ(dialogs.searches, std::vector<std::string>{"Alpha"});

    // Row 3 is a turn point with the default zone S / 500 / 180. The zone edit sets R1 to 1000,
    // which replaces the 500 and leaves the angle.
    DoubleClick(3, POINT_COL_ZONE);
    EXPECT_EQ(dialogs.zoneEdits, 1);
    EXPECT_EQ(List().Model()->Text(3, POINT_COL_ZONE), QStringLiteral("S / 1000 / 180"));
    EXPECT_EQ(List().SelectedRow(), 3);

    // The page's zone button leaves no row selected after OK.
    Page('A').Button(COptPage_TaskA::ID_EDIT_ZONE)->click();
    EXPECT_EQ(dialogs.zoneEdits, 2);
    EXPECT_EQ(List().SelectedRow(), -1);
}

// On an empty task, choosing the take-off waypoint also sets start, finish and landing, which are
// rows 0, 1, 6 and 7. The turn points between them stay empty.
TEST_F(TaskPagesTest, EditWaypointOnTheTakeOffFillsTheFourFixedPoints) {
    Open();
    List().SelectRow(0);
    dialogs.waypointChoices = {{true, 2}};
    Page('A').Button(COptPage_TaskA::ID_EDIT_POINT)->click();
    EXPECT_EQ(Column(List(), POINT_COL_NAME),
              QStringList({"Charlie", "Charlie", "", "", "", "", "Charlie", "Charlie", ""}));
    // Only the waypoint is taken over; the start keeps its line zone.
    EXPECT_EQ(Column(List(), POINT_COL_ZONE)[1], QStringLiteral("L / 3000"));
    EXPECT_EQ(List().SelectedRow(), 0);
}

TEST_F(TaskPagesTest, TransfersAreOfferedOnlyWhenConnected) {
    Open();
    window->Sheet()->SetActivePage(PAGE_TASK_A);
    EXPECT_FALSE(window->Toolbar()->IsButtonEnabled(TB_DOWNLOAD));
    EXPECT_FALSE(window->Toolbar()->IsButtonEnabled(TB_UPLOAD));
    ConnectToSimulator();  // shows the status page when the recorder is identified
    // Connecting has switched to the status page, so a task page must be brought to the front
    // again before its transfer buttons can be judged.
    window->Sheet()->SetActivePage(PAGE_TASK_B);
    EXPECT_TRUE(window->Toolbar()->IsButtonEnabled(TB_DOWNLOAD));
    EXPECT_TRUE(window->Toolbar()->IsButtonEnabled(TB_UPLOAD));
}

TEST_F(TaskPagesTest, UploadSendsTheCompactedRecordAndADownloadIsShown) {
    // Four turn points, the second and fourth without a name.
    sDecl& decl = Record('A');
    decl.count = 4;
    const char* names[] = {"Alpha", "Alpha", "T1", "", "T3", "", "Bravo", "Alpha"};
    // Slots 2 to 5 are the turn points. Each slot lies one degree further east, so coordinates
    // moved to the wrong slot would differ as well.
    for (int slot = 0; slot < 8; ++slot) SetName(decl.points[slot], names[slot], 50.0f, 20.0f + slot);
    Open();
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_TASK_A);
    // Typed only, with no change of page: the upload has to store the header edits before it
    // sends.
    Page('A').HeaderEdit(HEADER_PILOT)->setText(QStringLiteral("Anna"));
    Trigger(TB_UPLOAD);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("Task A declaration uploaded to FR"));

    // The upload drops the unnamed points from the record itself and not from a copy, so count
    // falls from 4 to 2 and T3, finish and landing move up.
    EXPECT_EQ(decl.count, 2);
    const char* compacted[] = {"Alpha", "Alpha", "T1", "T3", "Bravo", "Alpha"};
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(FieldText(decl.points[slot].name), compacted[slot]);
    EXPECT_EQ(FieldText(decl.pilotName), "Anna");
    const auto& sent = port->Recorder().Declaration('A');
    // The recorder holds the record byte for byte, so its memory layout is also the transfer
    // format.
    EXPECT_EQ(std::memcmp(sent.data(), &decl, sizeof decl), 0);

    // What comes back replaces the record and the page shows it.
    decl = sDecl{};
    // The page is blanked together with the record, so what it shows at the end can only come from
    // the download.
    Page('A').Refresh();
    Trigger(TB_DOWNLOAD);
    // Trigger() only asks for the data. The answer changes record and page once the window handles
    // what has arrived.
    DeliverData();
    EXPECT_EQ(std::memcmp(sent.data(), &decl, sizeof decl), 0);
    EXPECT_EQ(Page('A').HeaderEdit(HEADER_PILOT)->text(), QStringLiteral("Anna"));
    EXPECT_EQ(Column(List(), POINT_COL_NAME),
              QStringList({"Alpha", "Alpha", "T1", "T3", "Bravo", "Alpha", ""}));
}

TEST_F(TaskPagesTest, AnUploadIsReadBackAndComparedWhenTheAnswerComes) {
    const struct {
        SimFaults faults;
        const char* pane;
    } cases[] = {
        {{}, "Task A uploaded and verified"},
        {{.alterStored = true}, "Task A uploaded, but reads back different: pilot name"},
        // The read-back's first part spoilt (frames: CONNECTED, device information, the ACKs
        // of the two parts uploaded, then the read-back): its second part is no record alone.
        {{.crcErrorAt = 5}, "Task A uploaded, not verified"},
    };
    // Each case needs a new port because the faults are fixed when the SimPort is made, and with
    // it a new window and connection.
    for (const auto& c : cases) {
        window.reset();  // the window of the case before goes before its port
        OpenOn(std::make_unique<SimPort>(clock, c.faults));
        ConnectToSimulator();
        window->Sheet()->SetActivePage(PAGE_TASK_A);
        Trigger(TB_UPLOAD);
        // Until the answer comes through the window's data handling.
        EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
                  QStringLiteral("Task A declaration uploaded to FR"));
        // Delivers the read-back, which replaces the first message in the pane with the result of
        // the comparison.
        DeliverData();
        EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QString::fromUtf8(c.pane));
    }
}

TEST_F(TaskPagesTest, ARecorderThatDoesNotAnswerTheReadBackLeavesTheUploadNotVerified) {
    OpenOn(std::make_unique<SimPort>(clock, SimFaults{.muteAfterUpload = true}));
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_TASK_B);
    Trigger(TB_UPLOAD);
    DeliverData();
    ReadBackWatch& watch = Page('B').ReadBack();
    // No time has passed on the test clock yet, so the watch must go on waiting.
    watch.CheckTime();
    EXPECT_TRUE(watch.Waiting());
    // REPLY_TIMEOUT counts clock units, so it is multiplied by the unit's length in milliseconds.
    // The cast makes the product 64 bits wide, as the clock is.
    clock.ms += std::uint64_t{REPLY_TIMEOUT} * CLOCK_UNIT_MS;
    watch.CheckTime();
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.Waiting());
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("Task B uploaded, not verified"));
}

TEST_F(TaskPagesTest, APointOutsideTheGlobeIsShownAndNothingIsUploaded) {
    sDecl& decl = Record('A');
    decl.count = 1;
    const char* names[] = {"Alpha", "Alpha", "Pole", "Alpha", "Alpha"};
    for (int slot = 0; slot < 5; ++slot) SetName(decl.points[slot], names[slot], 50.0f, 20.0f);
    // 95.5 has an exact float value, so the warning can be compared to the last digit,
    // "95.500000". The other coordinates are in range, which leaves one point to complain about.
    decl.points[2].latitude = 95.5f;
    Open();
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_TASK_A);
    const QString before = window->PaneText(StatusTopic::LastOperation);
    Trigger(TB_UPLOAD);
    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("\"Pole\" latitude must be a number from -90 to 90 "
                                         "degrees, not \"95.500000\"")});
    // The list selects the offending row, so the pilot sees which point to correct.
    EXPECT_EQ(List().SelectedRow(), 2);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), before);
    // The recorder's store is still all zeros, so not even a first part was sent.
    EXPECT_EQ(port->Recorder().Declaration('A'), (std::array<std::uint8_t, DECLARATION_SIZE>{}));
}

TEST_F(TaskPagesTest, AFailedSaveOnClosingIsReportedWithTheFileName) {
    Open();
    // A file where the TASKS folder should be: the declaration files cannot be created.
    QDir(QString::fromStdString(app->Folders().tasks.string())).removeRecursively();
    // Opening for writing creates a plain file at the folder's path, and while it is there no file
    // can be created below that path.
    QFile blocker(QString::fromStdString(app->Folders().tasks.string()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Page('A').HeaderEdit(HEADER_PILOT)->setText(QStringLiteral("Anna"));

    // The window closes even though both saves fail. The first failure does not stop the second
    // save, hence two warnings.
    EXPECT_TRUE(window->close());
    // Each with the warning icon and the system's reason.
    ASSERT_EQ(dialogs.warnings.size(), 2);
    EXPECT_TRUE(dialogs.warnings[0].startsWith("Error while saving declaration file TaskA.xml\n"))
        << dialogs.warnings[0].toStdString();
    EXPECT_TRUE(dialogs.warnings[1].startsWith("Error while saving declaration file TaskB.xml\n"));
    // Only the length is compared, because the system's wording of the reason differs between
    // platforms.
    EXPECT_GT(dialogs.warnings[1].size(), QStringLiteral("Error while saving declaration file TaskB.xml\n").size());
    // The record keeps what was typed.
    EXPECT_EQ(FieldText(Record('A').pilotName), "Anna");
}

}  // namespace

// The file's first task becomes the declaration's once the pilot has read what changed; the
// header stays the pilot's.
TEST_F(TaskPagesTest, LoadTaskFileDeclaresTheFilesTaskAfterTheChangesAreRead) {
    Open();
    // The name is put in the record and then shown in the edit, so both agree whichever of them
    // the load reads.
    std::strcpy(Record('A').pilotName, "Anna");
    Page('A').ShowHeader();
    dialogs.pickedFile = QStringLiteral(VTM_TEST_DATA_DIR "/records/four_zones.tsk");
    dialogs.answerYes = false;
    Page('A').Button(COptPage_TaskA::ID_LOAD_TASK_FILE)->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.front().contains(QStringLiteral("FAISector became")));
    // The planner's settings change nothing the recorder flies, and there is no store here.
    EXPECT_FALSE(dialogs.questions.front().contains(QStringLiteral("task setting")));
    // Answering no must leave the declaration as it was, although the file has been read already
    // to build the question.
    EXPECT_NE(FieldText(Record('A').taskName), "four_zones");

    dialogs.answerYes = true;
    Page('A').Button(COptPage_TaskA::ID_LOAD_TASK_FILE)->click();
    EXPECT_EQ(FieldText(Record('A').taskName), "four_zones");
    EXPECT_EQ(Record('A').count, 2);  // two turn points between start and finish
    EXPECT_EQ(FieldText(Record('A').pilotName), "Anna");
    // Row 1 is the start, so the file's first zone point went there and not to the take-off.
    EXPECT_EQ(Column(List(), POINT_COL_NAME).at(1), QStringLiteral("Lüsse Flugplatz"));
}
