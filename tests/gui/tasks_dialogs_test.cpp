// The tasks list and the task editor: building a task from the store's waypoints, the name
// rule, Cancel on the working copy, deleting and choosing tasks, and Edit > Tasks.

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/common/field_text.h"
#include "editing_fixture.h"
#include "gui/editing/point_list_widget.h"
#include "gui/editing/task_edit_dlg.h"
#include "gui/editing/task_list_model.h"
#include "gui/editing/tasks_list.h"

namespace {

// Most of these tests build the dialogs directly on the application's store, without the main
// window. Prompts go through the scripted dialogs object, so each test sets the answers first and
// reads afterwards what was asked.
class TasksDialogsTest : public EditingTest {
protected:
    // Appends a task whose names fill the slots in order: take-off, start, turn points, finish,
    // landing. Count is the number of names less the four fixed points, so six names give 2. At
    // least four are needed, or the unsigned count would wrap. The points lie on latitude 50, one
    // degree apart.
    void AddTask(const char* name, std::initializer_list<const char*> points) {
        auto task = std::make_unique<sDecl>();
        std::strcpy(task->taskName, name);
        int slot = 0;
        for (const char* point : points) {
            SetName(task->points[slot], point, 50.0f, 20.0f + float(slot));
            ++slot;
        }
        task->count = std::uint16_t(slot - 4);
        app->Store().tasks.push_back(std::move(task));
    }
    WaypointStore& Store() { return app->Store(); }
    // The ids as displayed, padding included: the expected texts end in two spaces.
    QStringList Ids(const CTasksList& list) {
        QStringList ids;
        for (int row = 0; row < list.Model()->rowCount(); ++row)
            ids << list.Model()->Text(row, TASK_COL_ID);
        return ids;
    }
};

TEST_F(TasksDialogsTest, ANewTaskIsBuiltFromStoreWaypointsAndAppendedWithItsNameStripped) {
    AddTask("First", {"Alpha", "Alpha", "Bravo", "Alpha", "Alpha"});
    // Index -1 makes a new task; an index from 0 up edits that task of the store.
    CTaskEditDlg editor(nullptr, Store(), -1, dialogs);
    CPointList& list = *editor.List();
    QStringList labels;
    for (int row = 0; row < list.Model()->rowCount(); ++row)
        labels << list.Model()->Text(row, POINT_COL_LABEL);
    EXPECT_EQ(labels, QStringList({"Take off", "Start", "  Point  1", "  Point  2", "  Point  3",
                                   "  Point  4", "Finish", "Landing", ""}));

    // Choosing Alpha for the take-off fills start, finish and landing too. Without that, the leg
    // to Bravo in row 2 would have no starting point for its 71.47 km.
    list.SelectRow(0);
    dialogs.waypointChoices = {{true, 0}};
    editor.Button(CTaskEditDlg::ID_EDIT_POINT)->click();
    list.SelectRow(2);
    dialogs.waypointChoices = {{true, 1}};
    editor.Button(CTaskEditDlg::ID_EDIT_POINT)->click();
    EXPECT_EQ(list.Model()->Text(2, POINT_COL_DISTANCE), QStringLiteral("71.47"));
    // The zone button reselects its row in the editor.
    dialogs.zoneEdit = [](sTaskPoint& point) { point.zone.SetA1(450); };
    editor.Button(CTaskEditDlg::ID_EDIT_ZONE)->click();
    EXPECT_EQ(list.Model()->Text(2, POINT_COL_ZONE), QStringLiteral("S / 500 / 45"));
    EXPECT_EQ(list.SelectedRow(), 2);

    // Blanks at both ends are removed when the task is stored; the one inside the name stays.
    editor.NameEdit()->setText(QStringLiteral("  Alps 300 "));
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(Store().tasks.size(), 2u);
    const sDecl& task = *Store().tasks[1];
    EXPECT_EQ(FieldText(task.taskName), "Alps 300");
    // The three unused turn points are kept, so the stored task still has count 4.
    EXPECT_EQ(task.count, 4);
    EXPECT_EQ(FieldText(task.points[2].name), "Bravo");
    // A1 is held in tenths of a degree: 450 is the 45 shown in the zone column.
    EXPECT_EQ(task.points[2].zone.A1(), 450u);
}

TEST_F(TasksDialogsTest, ABlankNameKeepsTheEditorOpen) {
    CTaskEditDlg editor(nullptr, Store(), -1, dialogs);
    // The dialog has to be shown first, or isVisible() would be false whatever accept() did.
    editor.show();
    editor.NameEdit()->setText(QStringLiteral("   "));
    editor.accept();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Task name couldn't be empty !")});
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(Store().tasks.empty());
}

TEST_F(TasksDialogsTest, CancelLeavesTheTaskAsItWas) {
    AddTask("Alps", {"Alpha", "Alpha", "Bravo", "Charlie", "Alpha", "Alpha"});
    const sDecl before = *Store().tasks[0];
    {
        CTaskEditDlg editor(nullptr, Store(), 0, dialogs);
        editor.List()->SelectRow(1);
        dialogs.waypointChoices = {{true, 2}};
        // Adds Charlie after the start, so count goes from 2 to 3 and Bravo moves to row 3, where
        // the next step deletes it. The count is 2 again, but the working copy has other points.
        editor.Button(CTaskEditDlg::ID_ADD_POINT)->click();
        editor.List()->SelectRow(3);
        editor.Button(CTaskEditDlg::ID_DELETE_POINT)->click();
        editor.NameEdit()->setText(QStringLiteral("Renamed"));
        EXPECT_EQ(editor.WorkingCopy().count, 2);
        editor.reject();
    }
    // Compared after the editor is destroyed, so a write from its destructor would be noticed as
    // well.
    EXPECT_EQ(std::memcmp(&before, Store().tasks[0].get(), sizeof before), 0);
}

TEST_F(TasksDialogsTest, RowsShowIdsDistancesAndPointNames) {
    AddTask("Square", {"Alpha", "A", "B", "C", "D", "Alpha"});
    auto zero = std::make_unique<sDecl>();
    // Both points share one position, so the distance must come out as a plain 0.00.
    SetName(zero->points[1], "Nowhere", 0.0f, 0.0f);
    SetName(zero->points[2], "Nowhere", 0.0f, 0.0f);
    Store().tasks.push_back(std::move(zero));
    CTasksList list(nullptr, Store(), dialogs);
    EXPECT_EQ(Ids(list), QStringList({"1  ", "2  "}));
    // The names run from start to finish. Take-off and landing are left out, and each name is
    // followed by a semicolon, the last one too.
    EXPECT_EQ(list.Model()->Text(0, TASK_COL_POINTS), QStringLiteral("A;B;C;D;"));
    EXPECT_EQ(list.Model()->Text(0, TASK_COL_POINT_COUNT), QStringLiteral("2"));
    EXPECT_EQ(list.Model()->Text(1, TASK_COL_DISTANCE), QStringLiteral(" 0.00 Km"));
    const std::pair<int, const char*> buttons[] = {{CTasksList::ID_EDIT, "Edit selected task"},
                                                   {CTasksList::ID_CREATE, "Create new task"},
                                                   {CTasksList::ID_DELETE, "Delete selected task"}};
    for (const auto& [id, tip] : buttons) {
        EXPECT_EQ(list.Button(id)->toolTip(), QString::fromLatin1(tip));
        EXPECT_EQ(list.Button(id)->accessibleName(), QString::fromLatin1(tip));
    }
}

TEST_F(TasksDialogsTest, DeleteRemovesTheTaskAtOnceAndRenumbers) {
    for (const char* name : {"One", "Two", "Three"}) AddTask(name, {"Alpha", "Alpha", "Alpha", "Alpha"});
    CTasksList list(nullptr, Store(), dialogs);
    list.Button(CTasksList::ID_DELETE)->click();  // no row: nothing
    EXPECT_EQ(Store().tasks.size(), 3u);
    list.List()->selectRow(0);
    list.Button(CTasksList::ID_DELETE)->click();
    // Unlike deleting a point on a task page, deleting a task asks no question.
    EXPECT_TRUE(dialogs.questions.isEmpty());
    ASSERT_EQ(Store().tasks.size(), 2u);
    EXPECT_EQ(FieldText(Store().tasks[0]->taskName), "Two");
    // The ids follow the position in the store, so "Two" moves up and becomes 1.
    EXPECT_EQ(Ids(list), QStringList({"1  ", "2  "}));
    EXPECT_EQ(list.Model()->Text(0, TASK_COL_NAME), QStringLiteral("Two"));
}

TEST_F(TasksDialogsTest, OkReturnsTheSelectedTaskOrMinusOne) {
    AddTask("One", {"Alpha", "Alpha", "Alpha", "Alpha"});
    AddTask("Two", {"Alpha", "Alpha", "Alpha", "Alpha"});
    CTasksList none(nullptr, Store(), dialogs);
    none.accept();
    // OK without a selected row still closes the list, and -1 tells the caller that there is
    // nothing to take.
    EXPECT_EQ(none.ResultIndex(), -1);
    CTasksList chosen(nullptr, Store(), dialogs);
    chosen.List()->selectRow(1);
    chosen.accept();
    // The result is the index in the store, counted from 0, while the id column counts from 1.
    EXPECT_EQ(chosen.ResultIndex(), 1);
}

TEST_F(TasksDialogsTest, CreateAndDoubleClickOpenTheEditor) {
    AddTask("One", {"Alpha", "Alpha", "Alpha", "Alpha"});
    CTasksList list(nullptr, Store(), dialogs);
    // Shown so that the rows are laid out and the double click further down has a real cell to
    // hit.
    list.show();

    WhenOpen<CTaskEditDlg>([](CTaskEditDlg& editor) {
        editor.NameEdit()->setText(QStringLiteral("New"));
        editor.accept();
    });
    list.Button(CTasksList::ID_CREATE)->click();
    ASSERT_EQ(list.Model()->rowCount(), 2);
    EXPECT_EQ(list.Model()->Text(1, TASK_COL_NAME), QStringLiteral("New"));

    WhenOpen<CTaskEditDlg>([](CTaskEditDlg& editor) {
        // Finding the name "New" proves that the editor opened on the row clicked and not on the
        // first task.
        EXPECT_EQ(editor.NameEdit()->text(), QStringLiteral("New"));
        editor.NameEdit()->setText(QStringLiteral("Renamed"));
        editor.accept();
    });
    const QRect cell = list.List()->visualRect(list.Model()->index(1, TASK_COL_NAME));
    QTest::mouseDClick(list.List()->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(list.Model()->Text(1, TASK_COL_NAME), QStringLiteral("Renamed"));
}

TEST_F(TasksDialogsTest, EditTasksSavesTheStoreAfterOkOnly) {
    Open();
    const std::filesystem::path file = app->Folders().data / STORE_FILE_NAME;
    WhenOpen<CTasksList>([](CTasksList& list) { list.reject(); });
    window->MenuAction(ID_TASKS)->trigger();
    // Cancel writes nothing, so the store file does not exist yet.
    EXPECT_FALSE(std::filesystem::exists(file));

    // OK writes the store even with no task selected and nothing changed; only the way the list
    // was closed counts.
    WhenOpen<CTasksList>([](CTasksList& list) { list.accept(); });
    window->MenuAction(ID_TASKS)->trigger();
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace

// A planner's task joins the store only after the pilot has read what its zones became, and goes
// back out as the same file vtm writes.
TEST_F(TasksDialogsTest, ImportShowsTheChangesFirstAndExportWritesTheTaskFile) {
    CTasksList list(nullptr, Store(), dialogs);
    dialogs.pickedFile = QStringLiteral(VTM_TEST_DATA_DIR "/records/four_zones.tsk");
    dialogs.answerYes = false;
    list.Button(CTasksList::ID_IMPORT)->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.front().contains(QStringLiteral("four_zones")));
    EXPECT_TRUE(dialogs.questions.front().contains(QStringLiteral("FAISector became")));
    // The question is asked before the task is added, so answering no leaves nothing to undo.
    EXPECT_TRUE(Store().tasks.empty());

    dialogs.answerYes = true;
    list.Button(CTasksList::ID_IMPORT)->click();
    ASSERT_EQ(Store().tasks.size(), 1u);
    EXPECT_EQ(FieldText(Store().tasks[0]->taskName), "four_zones");
    EXPECT_EQ(list.Model()->rowCount(), 1);
    // The imported task is selected at once, so the exports below need no selection of their own.
    EXPECT_EQ(list.SelectedRow(), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The same file again adds no second task of that name, and says so.
    list.Button(CTasksList::ID_IMPORT)->click();
    EXPECT_EQ(Store().tasks.size(), 1u);
    EXPECT_EQ(dialogs.messages,
              QStringList({"task four_zones is stored already and is not added again"}));

    // Read in binary so that line ends are compared too. A file that cannot be opened gives an
    // empty text, which fails against the expected contents.
    const auto fileText = [](const QString& path) {
        std::ifstream in(path.toStdString(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    dialogs.savedFile = DataHome() + QStringLiteral("/out.tsk");
    list.Button(CTasksList::ID_EXPORT)->click();
    EXPECT_EQ(fileText(dialogs.savedFile),
              fileText(QStringLiteral(VTM_TEST_DATA_DIR "/records/four_zones_export.tsk")));
    // Only the ending of the chosen name has changed, and it decides the format written: .tsk
    // gives the task file, .cup a text with a section for tasks.
    dialogs.savedFile = DataHome() + QStringLiteral("/out.cup");
    list.Button(CTasksList::ID_EXPORT)->click();
    EXPECT_NE(fileText(dialogs.savedFile).find("-----Related Tasks-----"), std::string::npos);
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

TEST_F(TasksDialogsTest, AFileThatIsNoTaskFileChangesNothing) {
    CTasksList list(nullptr, Store(), dialogs);
    // The path leads to no file, so the import must end with one warning that names it, before any
    // question about changes is asked.
    dialogs.pickedFile = DataHome() + QStringLiteral("/absent.tsk");
    list.Button(CTasksList::ID_IMPORT)->click();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    ASSERT_EQ(dialogs.warnings.size(), 1);
    EXPECT_TRUE(dialogs.warnings.front().contains(QStringLiteral("absent.tsk")));
    EXPECT_TRUE(Store().tasks.empty());
}
