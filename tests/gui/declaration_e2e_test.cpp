// A pilot's whole way with a declaration, the window on its own serial port against the
// simulator program: a task built in the task editor from store waypoints, selected on Task A
// with a header, uploaded; then `vtm declaration get A` reads it back and `vtm declaration
// show A` lists the rows the window shows.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/common/field_text.h"
#include "editing_fixture.h"
#include "gui/editing/point_list_widget.h"
#include "gui/editing/task_edit_dlg.h"
#include "gui/editing/tasks_list.h"

namespace {

constexpr int WAIT_MS = 10000;

struct VtmRun {
    int exitCode;
    QString out;
};

VtmRun RunVtm(const QStringList& arguments) {
    QProcess vtm;
    vtm.start(QStringLiteral(VTM_CLI_PROGRAM), arguments);
    if (!vtm.waitForFinished(WAIT_MS)) return {-1, {}};
    return {vtm.exitCode(), QString::fromUtf8(vtm.readAllStandardOutput()) +
                                QString::fromUtf8(vtm.readAllStandardError())};
}

// The cells of `vtm declaration show`'s rows, cut where the header's column names begin.
std::vector<QStringList> ShownRows(const QString& out) {
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return {};
    const QString header = lines.takeFirst();
    std::vector<qsizetype> starts;
    for (const char* name :
         {"Point", "Name", "Latitude", "Longitude", "Distance (km)", "Course", "OZ"})
        starts.push_back(header.indexOf(QLatin1String(name)));
    std::vector<QStringList> rows;
    for (const QString& line : lines) {
        QStringList cells;
        for (std::size_t c = 0; c < starts.size(); ++c) {
            const qsizetype end = c + 1 < starts.size() ? starts[c + 1] : line.size();
            cells << line.mid(starts[c], end - starts[c]).trimmed();
        }
        rows.push_back(cells);
    }
    return rows;
}

std::vector<QStringList> WindowRows(const PointListModel& model) {
    std::vector<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < POINT_COLUMN_COUNT; ++c) cells << model.Text(row, c).trimmed();
        rows.push_back(cells);
    }
    return rows;
}

class DeclarationEndToEnd : public EditingTest {};

TEST_F(DeclarationEndToEnd, ATaskBuiltInTheEditorIsUploadedAndReadBackByVtm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("sim-link"));
    QProcess sim;
    sim.start(QStringLiteral(VTM_RECORDER_SIM), {QStringLiteral("--link"), link});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(link); }, WAIT_MS));

    app = std::make_unique<CVtmConnectApp>(QStringList{"vtmconnect", "--port", link}, dir.path());
    for (const CUPWaypoint& w :
         {Waypoint("Leszno", 51.8439f, 16.5247f), Waypoint("Kalisz", 51.7656f, 18.0938f),
          Waypoint("Poznan", 52.4064f, 16.9252f)})
        app->Store().waypoints.push_back(std::make_unique<CUPWaypoint>(w));
    LinkBinding binding;
    binding.listPorts = [] { return std::vector<std::string>{}; };
    window = std::make_unique<CMainDlg>(*app, dialogs, binding);
    window->show();
    Trigger(TB_CONNECT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsConnected(); }, WAIT_MS));

    // Edit > Tasks, Create new task: Leszno for take-off, start, finish and landing, two turn
    // points, and two of the four new turn points left empty.
    dialogs.waypointChoices = {{true, 0}, {true, 1}, {true, 2}};
    WhenOpen<CTasksList>([](CTasksList& tasks) {
        WhenOpen<CTaskEditDlg>([](CTaskEditDlg& editor) {
            CPointList& points = *editor.List();
            for (int row : {0, 2, 4}) {
                points.SelectRow(row);
                editor.Button(CTaskEditDlg::ID_EDIT_POINT)->click();
            }
            editor.NameEdit()->setText(QStringLiteral("Triangle"));
            editor.accept();
        });
        tasks.Button(CTasksList::ID_CREATE)->click();
        tasks.accept();
    });
    window->MenuAction(ID_TASKS)->trigger();
    ASSERT_EQ(app->Store().tasks.size(), 1u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(
        (app->Folders().data / STORE_FILE_NAME).string())));

    // Task A: the task from the list, then the header.
    window->Sheet()->SetActivePage(PAGE_TASK_A);
    COptPage_TaskA& page = Page('A');
    WhenOpen<CTasksList>([](CTasksList& tasks) {
        tasks.List()->selectRow(0);
        tasks.accept();
    });
    page.Button(COptPage_TaskA::ID_SELECT_TASK)->click();
    const std::pair<HeaderField, const char*> header[] = {
        {HEADER_PILOT, "Anna Nowak"},   {HEADER_CO_PILOT, "Jan"},     {HEADER_GLIDER_TYPE, "Discus 2b"},
        {HEADER_REGISTRATION, "SP-3456"}, {HEADER_CLASS, "Standard"}, {HEADER_COMP_ID, "AN1"}};
    for (const auto& [field, text] : header) page.HeaderEdit(field)->setText(QString::fromLatin1(text));

    Trigger(TB_UPLOAD);
    EXPECT_EQ(Record('A').count, 2);
    // The recorder is asked for what it now holds, and it is what was sent.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window->PaneText(StatusTopic::LastOperation) ==
                   QStringLiteral("Task A uploaded and verified");
        },
        WAIT_MS))
        << window->PaneText(StatusTopic::LastOperation).toStdString();

    // What the recorder holds comes back into the page.
    Trigger(TB_DOWNLOAD);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.List()->Model()->rowCount() == 7; }, WAIT_MS));
    const std::vector<QStringList> shownInWindow = WindowRows(*page.List()->Model());
    EXPECT_EQ(shownInWindow[3][POINT_COL_NAME], QStringLiteral("Poznan"));
    Trigger(TB_DISCONNECT);

    const QString got = dir.filePath(QStringLiteral("got/TaskA.xml"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("got"))));
    VtmRun run = RunVtm({"declaration", "get", "A", "--port", link, got});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();

    // The file vtm wrote is the one the window writes for its record.
    const QString mine = dir.filePath(QStringLiteral("mine/TaskA.xml"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("mine"))));
    ASSERT_TRUE(WriteDeclarationFile(Record('A'), mine.toStdString()).ok());
    QFile gotFile(got), mineFile(mine);
    ASSERT_TRUE(gotFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(mineFile.open(QIODevice::ReadOnly));
    const QByteArray gotBytes = gotFile.readAll();
    EXPECT_EQ(gotBytes, mineFile.readAll());
    EXPECT_TRUE(gotBytes.contains("Name=\"Anna Nowak\""));
    EXPECT_TRUE(gotBytes.contains("ClassID=\"AN1\""));

    run = RunVtm({"declaration", "show", "A", got});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_EQ(ShownRows(run.out), shownInWindow) << run.out.toStdString();

    window.reset();
    sim.terminate();
    sim.waitForFinished();
}

}  // namespace
