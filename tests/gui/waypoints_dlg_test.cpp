// The waypoints dialog and the waypoint editor, driven offscreen over a small store; the modal
// editor is answered from inside its own event loop.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/common/field_text.h"
#include "core/files/atomic_file.h"
#include "core/records/record_folders.h"
#include "gui/app/main_dlg.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/editing/tasks_list.h"
#include "gui/editing/waypoint_list_model.h"
#include "gui/editing/waypoints_dlg.h"
#include "gui/editing/wpt_editor.h"
#include "gui_fakes.h"

namespace {

// Runs `answer` on the modal dialog of type T that the next action opens.
template <class T>
void WhenModal(std::function<void(T&)> answer) {
    // The zero timer fires only when an event loop runs, which is the dialog's own loop while the
    // triggering call blocks. WhenModal therefore has to come before that call. The lambda copies
    // `answer` because WhenModal has returned by the time it runs.
    QTimer::singleShot(0, [answer] {
        // The cast gives null when no modal widget is up or when it is of another class, so a
        // wrong dialog fails the test rather than being answered.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

std::unique_ptr<CUPWaypoint> Waypoint(const char* name, float latitude = 0, float longitude = 0) {
    auto w = std::make_unique<CUPWaypoint>();
    *w = {};
    SetFieldText(w->name, name);
    w->latitude = latitude;
    w->longitude = longitude;
    return w;
}

// The main window over `app`, its link on the in-process simulator.
struct WindowOnSimulator {
    // Binding() runs while the window is being built and takes the addresses of link and port, so
    // both have to be constructed by then.
    WindowOnSimulator(CVtmConnectApp& app, DialogInterface& dialogs)
        : window(app, dialogs, Binding()) {}
    LinkBinding Binding() {
        LinkBinding binding;
        binding.link = &link;
        binding.port = &port;
        // An empty list keeps the serial ports of the machine running the test out of the result.
        binding.listPorts = [] { return std::vector<std::string>{}; };
        return binding;
    }

    TestClock clock;
    SimPort port{clock};
    TestClockLink link{clock};
    // Declared last on purpose: members are built in order and destroyed in reverse, so the window
    // is made after the link and port it points to and goes away before them.
    CMainDlg window;
};

class WaypointsDlgTest : public ::testing::Test {
protected:
    // Call this before Open(), which takes the store's content at that moment as the state in step
    // with the file.
    void Fill(std::initializer_list<const char*> names) {
        for (const char* name : names) store.waypoints.push_back(Waypoint(name));
    }

    CWaypointsDlg& Open(const std::string& search = {}, bool selection = false) {
        // As the program reads the store at start-up.
        storeFile = SyncedFile(StorePath());
        // Marks the current content as already synced without writing it, so no store file exists
        // until something saves. A file that turns up later with other content then counts as
        // changed by someone else.
        storeFile.MarkSynced(StoreFileText(store));
        // Open() can be called again within a test: the new dialog is built first, then the
        // assignment destroys the earlier one. Mode and search text are set before show() so that
        // the first display already follows them.
        dialog = std::make_unique<CWaypointsDlg>(nullptr, store, storeFile, dialogs);
        dialog->SetSelectionMode(selection);
        dialog->SetInitialSearch(search);
        dialog->show();
        return *dialog;
    }

    std::filesystem::path Dir() const { return dir.path().toStdString(); }
    std::filesystem::path StorePath() const { return Dir() / STORE_FILE_NAME; }

    QStringList Names() const {
        QStringList names;
        // Reads through the model, so the result holds the rows that pass the search, in the order
        // shown, and not the whole store.
        const WaypointListModel& model = dialog->Model();
        for (int r = 0; r < model.rowCount(); ++r) names << model.index(r, 0).data().toString();
        return names;
    }

    // Gives row numbers of the filtered list. Under a search they differ from positions in the
    // store.
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& i : dialog->List()->selectionModel()->selectedRows())
            rows.push_back(i.row());
        return rows;
    }

    void Click(int id) {
        // Looked up as QAbstractButton so that push buttons and tool buttons are both found by
        // their control number.
        auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("control%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    void DoubleClickRow(int row) {
        QTableView& list = *dialog->List();
        const QRect cell = list.visualRect(dialog->Model().index(row, 1));
        // The view takes a double click only on the row its press landed on.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    }

    QTemporaryDir dir;
    WaypointStore store;
    SyncedFile storeFile;
    FakeDialogs dialogs;
    // Last member, so the dialog is destroyed before the store, the synced file and the fake
    // dialogs it was given.
    std::unique_ptr<CWaypointsDlg> dialog;
};

TEST_F(WaypointsDlgTest, SearchFiltersByCaseSensitiveName) {
    Fill({"Hill Top", "hill", "Big Hill", "Valley"});
    Open();
    EXPECT_EQ(SelectedRows(), std::vector<int>{0});
    // The text may stand anywhere in the name but case counts: "Hill Top" and "Big Hill" stay,
    // "hill" goes. Typing also drops the selection that opening had made.
    QTest::keyClicks(dialog->Search(), "Hill");
    EXPECT_EQ(Names(), (QStringList{"Hill Top", "Big Hill"}));
    EXPECT_TRUE(SelectedRows().empty());
    dialog->Search()->clear();
    EXPECT_EQ(Names().size(), 4);
}

TEST_F(WaypointsDlgTest, InitialSearchSelectsTheFirstNameStartingWithIt) {
    // 300 rows are more than the view shows at once, so row 150 becomes visible only if the dialog
    // scrolls to it.
    for (int i = 0; i < 300; ++i) store.waypoints.push_back(Waypoint("Field"));
    SetFieldText(store.waypoints[150]->name, "home base");
    SetFieldText(store.waypoints[160]->name, "HOME");
    CWaypointsDlg& dlg = Open("HOME", true);
    // Unlike typing in the search box, the initial search ignores case and looks only at the start
    // of the name. "home base" in row 150 therefore wins over the exact "HOME" in row 160. It
    // filters nothing either, as the count of 300 below shows.
    EXPECT_EQ(SelectedRows(), std::vector<int>{150});
    EXPECT_EQ(dlg.List()->currentIndex().row(), 150);
    // Five rows below the selection are scrolled into view.
    const QRect below = dlg.List()->visualRect(dlg.Model().index(155, 0));
    EXPECT_TRUE(dlg.List()->viewport()->rect().contains(below));
    EXPECT_EQ(Names().size(), 300);

    Open("Nowhere", true);
    EXPECT_TRUE(SelectedRows().empty());
    Click(1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Accepting without a selection is allowed and gives -1, so a caller has to check the index
    // before using it.
    EXPECT_EQ(dialog->ResultIndex(), -1);
}

TEST_F(WaypointsDlgTest, DoubleClickChoosesInSelectionModeAndEditsInManagement) {
    Fill({"Hill Top", "hill", "Big Hill", "Valley"});
    Open({}, true);
    QTest::keyClicks(dialog->Search(), "Hill");
    DoubleClickRow(1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    // The result is the position in the store, not the row clicked: row 1 of the filtered list is
    // "Big Hill", which is entry 2 of the store.
    EXPECT_EQ(dialog->ResultIndex(), 2);

    Open();
    QTest::keyClicks(dialog->Search(), "Hill");
    bool edited = false;
    // Capturing `edited` by reference works because the answer runs while DoubleClickRow below is
    // still blocked in the editor.
    WhenModal<CWptEditor>([&](CWptEditor& editor) {
        edited = editor.findChild<QLineEdit*>("control2017")->text() == "Big Hill";
        editor.reject();
    });
    DoubleClickRow(1);
    EXPECT_TRUE(edited);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
}

TEST_F(WaypointsDlgTest, AddAppendsAndSelectsTheFirstRowStartingWithTheName) {
    Fill({"Airfield", "basement", "Base"});
    Open();
    // This filter would hide the new "Base", so Add has to clear it before the row can be
    // selected.
    QTest::keyClicks(dialog->Search(), "Air");
    WhenModal<CWptEditor>([](CWptEditor& editor) {
        editor.findChild<QLineEdit*>("control2017")->setText("Base");
        editor.accept();
    });
    Click(2009);
    ASSERT_EQ(store.waypoints.size(), 4u);
    EXPECT_EQ(WaypointName(*store.waypoints[3]), "Base");
    EXPECT_EQ(dialog->Search()->text(), QString());
    // The selection goes to the first name that starts with "Base" in any case. "basement" in row
    // 1 comes before the old "Base" in row 2 and the added one in row 3.
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});

    // Cancelling the editor must leave no half-made entry behind, so the count stays at 4.
    WhenModal<CWptEditor>([](CWptEditor& editor) { editor.reject(); });
    Click(2009);
    EXPECT_EQ(store.waypoints.size(), 4u);
}

TEST_F(WaypointsDlgTest, DeleteRemovesTheSelectedRowsWaypoint) {
    Fill({"Hill Top", "hill", "Big Hill", "Valley"});
    Open();
    QTest::keyClicks(dialog->Search(), "Hill");
    dialog->List()->clearSelection();
    Click(2010);  // nothing selected: nothing happens
    Click(2011);
    EXPECT_EQ(store.waypoints.size(), 4u);

    // Row 1 of the filtered list is "Big Hill", entry 2 of the store. Deleting by row number alone
    // would remove "hill" instead.
    dialog->List()->selectRow(1);
    Click(2010);
    ASSERT_EQ(store.waypoints.size(), 3u);
    EXPECT_EQ(WaypointName(*store.waypoints[2]), "Valley");
    // "hill" is listed again although it does not match "Hill": deleting also ends the search and
    // shows the whole store. The selection stays on row 1, now that entry.
    EXPECT_EQ(Names(), (QStringList{"Hill Top", "hill", "Valley"}));
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
}

TEST_F(WaypointsDlgTest, EnterInTheSearchSelectsTheFirstMatchAndTheDeleteKeyAsksFirst) {
    Fill({"Hill Top", "hill", "Big Hill", "Valley"});
    Open();
    QTest::keyClicks(dialog->Search(), "Big");
    dialog->List()->clearSelection();
    // Return in a dialog's line edit usually presses the default button. Here it must select the
    // first match and leave the dialog open.
    QTest::keyClick(dialog->Search(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(SelectedRows(), std::vector<int>{0});

    dialogs.answerYes = false;
    QTest::keyClick(dialog->List(), Qt::Key_Delete);
    EXPECT_EQ(store.waypoints.size(), 4u);
    dialogs.answerYes = true;
    QTest::keyClick(dialog->List(), Qt::Key_Delete);
    // One question for the refused attempt and one for the accepted one, both naming the same
    // waypoint, since the refusal kept the selection.
    EXPECT_EQ(dialogs.questions, QStringList(2, "VTMConnect|Delete waypoint Big Hill ?"));
    ASSERT_EQ(store.waypoints.size(), 3u);
    EXPECT_EQ(WaypointName(*store.waypoints[2]), "Valley");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(WaypointsDlgTest, ImportTakesCupFilesOnlyAndAsksAboutTheirTasks) {
    // The mixed-case extension matches neither pattern of the file filter, yet the import must
    // accept it.
    const std::filesystem::path cup = Dir() / "alps.Cup";
    std::ofstream(cup, std::ios::binary)
        << "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
           "\"Hangar 5\",HG5,DE,5110.500N,00730.000E,504.0m,1,,,,Door\r\n"
           "North,N1,DE,5200.000N,00800.000E,300m,1,,,,\r\n"
           "South,S1,DE,5000.000N,00800.000E,300m,1,,,,\r\n"
           "-----Related Tasks-----\r\n"
           "\"Loop\",\"Hangar 5\",\"North\",\"South\",\"North\",\"Hangar 5\"\r\n";
    // The same content under another extension shows that the import goes by the file's name: this
    // copy is turned away with no message, no warning and no store file.
    std::filesystem::copy_file(cup, Dir() / "alps.txt");
    Open();

    dialogs.pickedFile = QString::fromStdString((Dir() / "alps.txt").string());
    Click(1037);
    EXPECT_EQ(dialogs.pickedFilters, QStringList{"CUP files (*.cup *.CUP);;All files (*)"});
    EXPECT_TRUE(store.waypoints.empty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(StorePath()));

    // A file that holds no waypoint is refused with the reason, and nothing changes.
    std::ofstream(Dir() / "empty.cup", std::ios::binary) << "name,code,country,lat,lon\r\n";
    dialogs.pickedFile = QString::fromStdString((Dir() / "empty.cup").string());
    Click(1037);
    // The next pick opens where the last one was made.
    EXPECT_EQ(dialogs.pickedIn.back(), dir.path());
    // One reason in the list also shows that the .txt pick before it gave none. The file here has
    // a proper extension but only a header line.
    EXPECT_EQ(dialogs.warningReasons, QStringList{"it holds no readable waypoint line"});
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(StorePath()));

    struct Case {
        bool loadTasks;
        std::size_t tasks;
    };
    // The answer decides about the tasks only. The three waypoints are loaded either way, with 0
    // tasks after a no and 1 after a yes.
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        // Emptied for each round, so the count of 3 comes from this import and not from the one
        // before.
        store = {};
        dialogs.messages.clear();
        dialogs.questions.clear();
        dialogs.answerYes = c.loadTasks;
        dialogs.pickedFile = QString::fromStdString(cup.string());
        Click(1037);
        EXPECT_EQ(dialogs.messages, QStringList{"Succesfuly loaded 3 waypoints"});
        EXPECT_EQ(dialogs.questions,
                  QStringList{"Confirm|loaded file contains 1 tasks definitions. Load it too ?"});
        EXPECT_EQ(Names().size(), 3);
        WaypointStore saved;
        // Reading the file into a separate store shows that the import saved at once, without
        // waiting for the dialog to be accepted.
        ASSERT_EQ(LoadStore(saved, StorePath()), 1);
        EXPECT_EQ(saved.waypoints.size(), 3u);
        EXPECT_EQ(saved.tasks.size(), c.tasks);
    }
}

TEST_F(WaypointsDlgTest, DeleteAllAsksFirst) {
    Fill({"Hill Top", "Valley"});
    // A task is needed as well, since deleting all has to clear both lists and a refusal has to
    // keep both.
    store.tasks.push_back(std::make_unique<sDecl>());
    Open();
    dialogs.answerYes = false;
    Click(1038);
    EXPECT_EQ(store.waypoints.size(), 2u);
    EXPECT_EQ(store.tasks.size(), 1u);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].endsWith(
        "|Are you sure ?\nThis operation remove all loaded waypoints and defined tasks !"));

    dialogs.answerYes = true;
    Click(1038);
    EXPECT_TRUE(store.waypoints.empty());
    EXPECT_TRUE(store.tasks.empty());
    EXPECT_EQ(dialog->Model().rowCount(), 0);
    // Open() wrote nothing, so the file's presence shows that deleting all saves straight away.
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
    EXPECT_TRUE(dialogs.warnings.isEmpty());

    // A store that cannot be saved is said to be so, not left for the exit to lose.
    SyncedFile nowhere(Dir() / "missing" / STORE_FILE_NAME);
    CWaypointsDlg unsaved(nullptr, store, nowhere, dialogs);
    unsaved.findChild<QPushButton*>("control1038")->click();
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_TRUE(
        dialogs.warnings[0].startsWith("Error while saving waypoints and tasks file tasks.xml\n"));
}

TEST_F(WaypointsDlgTest, EditorShowsAndReadsMaskedCoordinates) {
    // Both values are exact in a float, so the minutes come out without rounding: 0.5 of a degree
    // is 30.0000 and 0.75 is 45.0000.
    auto record = Waypoint("Ridge", 50.5f, 19.75f);
    SetFieldText(record->code, "RDG");
    CWptEditor editor(nullptr, *record, dialogs);
    editor.show();
    auto* latitude = editor.findChild<QLineEdit*>("control1045");
    auto* longitude = editor.findChild<QLineEdit*>("control1046");
    EXPECT_EQ(latitude->displayText(), QString::fromUtf8("50°30.0000'N"));
    EXPECT_EQ(longitude->displayText(), QString::fromUtf8("019°45.0000'E"));

    // The map button uses the fields as they stand and keeps the editor open.
    editor.findChild<QPushButton*>("control3")->click();
    EXPECT_EQ(dialogs.openedUrls,
              QStringList{"https://www.google.com/maps?z=12&t=h&q=loc:50.500000+19.750000"});
    EXPECT_TRUE(editor.isVisible());
    // Without a browser the address is shown to copy.
    dialogs.urlsOpen = false;
    editor.findChild<QPushButton*>("control3")->click();
    EXPECT_EQ(
        dialogs.messages,
        QStringList{"Google Maps:\n\nhttps://www.google.com/maps?z=12&t=h&q=loc:50.500000+19.750000"
                    "\n\nNo web browser could be started: copy the address from here."});
    dialogs.urlsOpen = true;

    latitude->setFocus();
    latitude->setCursorPosition(0);
    // Typing in the masked field overwrites from the cursor and skips the fixed signs, so 49150000
    // fills degrees and minutes. The X is refused and the N that was there remains.
    QTest::keyClicks(latitude, "49150000X");  // the hemisphere takes N or S only
    EXPECT_EQ(latitude->displayText(), QString::fromUtf8("49°15.0000'N"));
    // Position 11 is the hemisphere letter, counting the degree sign, the point and the minute
    // sign as one place each. The lower-case s is taken as south.
    latitude->setCursorPosition(11);
    QTest::keyClicks(latitude, "s");
    longitude->setCursorPosition(0);
    QTest::keyClicks(longitude, "007300000W");
    editor.findChild<QLineEdit*>("control2017")->setText("Ridge West");

    // Cancelling must leave the record alone. The typed text stays in the fields, which is why the
    // accept() further down can still write it.
    editor.reject();
    EXPECT_FLOAT_EQ(record->latitude, 50.5f);
    EXPECT_EQ(WaypointName(*record), "Ridge");

    editor.accept();
    // South and west turn negative: 49 + 15/60 gives -49.25, and 7 + 30/60 gives -7.5 for the
    // longitude.
    EXPECT_FLOAT_EQ(record->latitude, -49.25f);
    EXPECT_FLOAT_EQ(record->longitude, -7.5f);
    EXPECT_EQ(WaypointName(*record), "Ridge West");
    // The code was not edited, and writing back the other fields must not lose it.
    EXPECT_EQ(FieldText(record->code), "RDG");
}

TEST_F(WaypointsDlgTest, EditorRefusesImpossibleValuesAtTheirFields) {
    CUPWaypoint record{};
    CWptEditor editor(nullptr, record, dialogs);
    editor.show();
    auto* name = editor.findChild<QLineEdit*>("control2017");
    auto* latitude = editor.findChild<QLineEdit*>("control1045");
    auto* longitude = editor.findChild<QLineEdit*>("control1046");
    // Null until a field has been refused for the first time. After that the mark stays as a child
    // of the field and is only hidden once the value is good.
    const auto mark = [](QLineEdit* field) {
        return field->findChild<QAction*>(CWptEditor::INVALID_MARK);
    };

    // OK on an empty Add dialog: the name is missing, the position 0/0 is fine.
    editor.accept();
    EXPECT_EQ(dialogs.warnings, QStringList{"Name: a waypoint needs a name"});
    ASSERT_NE(mark(name), nullptr);
    EXPECT_TRUE(mark(name)->isVisible());
    EXPECT_EQ(mark(latitude), nullptr);
    EXPECT_TRUE(editor.isVisible());

    name->setText("Far");
    latitude->setCursorPosition(0);
    // Gives 95°70.0000'N, which breaks both the degree limit and the minute limit; the warning
    // names only the minutes.
    QTest::keyClicks(latitude, "95700000N");
    longitude->setCursorPosition(0);
    QTest::keyClicks(longitude, "190700000W");
    dialogs.warnings.clear();
    editor.accept();
    // All refused fields are reported in one warning, a line for each, rather than one per
    // attempt.
    EXPECT_EQ(dialogs.warnings, QStringList{"Latitude: minutes of 60 or more\n"
                                            "Longitude: minutes of 60 or more"});
    EXPECT_FALSE(mark(name)->isVisible());
    EXPECT_EQ(mark(latitude)->toolTip(), "minutes of 60 or more");
    // The name was valid by now, yet it is not stored either: nothing is written until every field
    // passes.
    EXPECT_EQ(WaypointName(record), "");
    EXPECT_EQ(record.latitude, 0.0f);

    latitude->setCursorPosition(0);
    // Exactly 90 and 180 degrees are still allowed, so the limits themselves belong to the range.
    QTest::keyClicks(latitude, "90000000S");
    longitude->setCursorPosition(0);
    QTest::keyClicks(longitude, "180000000W");
    dialogs.warnings.clear();
    editor.accept();
    EXPECT_TRUE(dialogs.warnings.isEmpty());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(WaypointName(record), "Far");
    EXPECT_FLOAT_EQ(record.latitude, -90.0f);
    EXPECT_FLOAT_EQ(record.longitude, -180.0f);
}

TEST_F(WaypointsDlgTest, EditWaypointsMenuSavesTheStoreAfterOk) {
    QTemporaryDir data;
    CVtmConnectApp app({"vtmconnect"}, data.path());
    app.Store().waypoints.push_back(Waypoint("Hill Top"));
    WindowOnSimulator onSim(app, dialogs);
    CMainDlg& window = onSim.window;
    const std::filesystem::path saved = app.Folders().data / STORE_FILE_NAME;
    ASSERT_TRUE(window.MenuAction(ID_WAYPOINTS)->isEnabled());

    // Cancel comes first, while no store file exists yet, so a save made by mistake would be seen
    // as a file appearing.
    WhenModal<CWaypointsDlg>([](CWaypointsDlg& waypoints) { waypoints.reject(); });
    window.MenuAction(ID_WAYPOINTS)->trigger();
    EXPECT_FALSE(std::filesystem::exists(saved));

    WhenModal<CWaypointsDlg>([](CWaypointsDlg& waypoints) { waypoints.accept(); });
    window.MenuAction(ID_WAYPOINTS)->trigger();
    WaypointStore store;
    ASSERT_EQ(LoadStore(store, saved), 1);
    EXPECT_EQ(store.waypoints.size(), 1u);
}

// Another program (`vtm import-cup`) saves the store while the window is open.
TEST_F(WaypointsDlgTest, OkWithoutEditsReloadsAStoreAnotherProgramChanged) {
    QTemporaryDir data;
    const std::filesystem::path path =
        CreateDataFolders(data.path().toStdString()).data / STORE_FILE_NAME;
    WaypointStore first;
    first.waypoints.push_back(Waypoint("Hill Top"));
    // Saved before the application and window are made, so that they start from this one-waypoint
    // store.
    ASSERT_TRUE(SaveStore(first, path).ok());
    CVtmConnectApp app({"vtmconnect"}, data.path());
    WindowOnSimulator onSim(app, dialogs);
    CMainDlg& window = onSim.window;

    WaypointStore theirs;
    for (const char* name : {"Hill Top", "Valley", "Ridge"})
        theirs.waypoints.push_back(Waypoint(name));
    // The file now holds three waypoints while the running program still has one. Writing its own
    // copy on OK would lose the other two.
    ASSERT_TRUE(SaveStore(theirs, path).ok());
    WhenModal<CWaypointsDlg>([](CWaypointsDlg& waypoints) { waypoints.accept(); });
    window.MenuAction(ID_WAYPOINTS)->trigger();
    EXPECT_EQ(ReadWholeFile(path), StoreFileText(theirs));
    EXPECT_EQ(app.Store().waypoints.size(), 3u);

    // Again through the tasks list, now with a task.
    theirs.tasks.push_back(std::make_unique<sDecl>());
    ASSERT_TRUE(SaveStore(theirs, path).ok());
    WhenModal<CTasksList>([](CTasksList& tasks) { tasks.accept(); });
    window.MenuAction(ID_TASKS)->trigger();
    EXPECT_EQ(ReadWholeFile(path), StoreFileText(theirs));
    EXPECT_EQ(app.Store().tasks.size(), 1u);
    // With no edits of its own the program has nothing to lose, so it takes over the newer file
    // without asking.
    EXPECT_TRUE(dialogs.conflicts.isEmpty());
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

TEST_F(WaypointsDlgTest, UnsavedChangesMeetingAnotherProgramsChangeAreTheUsersChoice) {
    struct Case {
        FileConflictAnswer answer;
        QStringList shown;  // the dialog's list afterwards
        bool fileIsTheirs;  // else mine: no waypoint after Delete all
    };
    // Reloading brings "Ridge" into the list, and overwriting puts the empty store into the file.
    // Cancel does neither: the list stays empty and the file keeps "Ridge", so the two still
    // differ afterwards.
    for (const Case& c : {Case{FileConflictAnswer::ReloadAndLoseMine, {"Ridge"}, true},
                          Case{FileConflictAnswer::KeepMineAndOverwrite, {}, false},
                          Case{FileConflictAnswer::Cancel, {}, true}}) {
        SCOPED_TRACE(int(c.answer));
        // Removes what the round before left, so each case starts with no file and a freshly
        // synced store.
        std::filesystem::remove(StorePath());
        store = {};
        Fill({"Hill Top", "Valley"});
        Open();
        WaypointStore theirs;
        theirs.waypoints.push_back(Waypoint("Ridge"));
        // Saved after Open(), so the file no longer matches what the dialog's synced file
        // remembers.
        ASSERT_TRUE(SaveStore(theirs, StorePath()).ok());
        dialogs.conflicts.clear();
        dialogs.conflictAnswers = {c.answer};
        Click(1038);  // Delete all, which saves
        ASSERT_EQ(dialogs.conflicts.size(), 1);
        EXPECT_TRUE(
            dialogs.conflicts[0].startsWith("tasks.xml was changed by another program (at "));
        EXPECT_EQ(Names(), c.shown);
        EXPECT_EQ(ReadWholeFile(StorePath()),
                  c.fileIsTheirs ? StoreFileText(theirs) : StoreFileText({}));
    }
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

}  // namespace
