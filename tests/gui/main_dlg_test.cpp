// The main window driven offscreen against the simulated recorder: start-up, the connected and
// disconnected states, the toolbar, the profile store and closing.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/records/declaration.h"
#include "core/records/vtm_config.h"
#include "gui/app/main_dlg.h"
#include "gui/app/my_toolbar.h"
#include "gui/app/options_dlg.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/editing/opt_page_task_a.h"
#include "gui/pages/flight_list_model.h"
#include "gui/pages/opt_page_debuging.h"
#include "gui/pages/opt_page_flight_list.h"
#include "gui/pages/opt_page_fr_status.h"
#include "gui/pages/opt_page_settings.h"
#include "gui_fakes.h"
#include "window_fixture.h"

namespace {

// Runs the main window against a simulated serial port and recorder, with a test clock and fake
// dialogs. A test opens the window with the faults and ports it wants, triggers commands, and lets
// the event loop or DeliverData finish what they started. It then compares both ends: the panes,
// buttons, pages and dialogs on one side, the bytes sent, the recorder's records and the files on
// the other. Tests that restart destroy the window before the app, because the window is built on
// the app. ClosingTest adds checks of what a close leaves on disk.
QSettings& Profile(CVtmConnectApp& app) {
    return app.Profile();
}

// Adds to WindowTest a choice of port faults and machine ports, and a compact picture of which
// controls are enabled.
class MainDlgTest : public WindowTest {
protected:
    // Hides the Open of WindowTest. The port list is set before the window is built, because the
    // window fills its port box from it at start-up. By default the machine has the simulator's
    // port alone; an empty list stands for a machine without ports.
    void Open(SimFaults faults = {}, std::vector<std::string> ports = {SimPort::NAME}) {
        *machinePorts = std::move(ports);
        OpenOn(std::make_unique<SimPort>(clock, faults));
    }

    CMyToolbar& Toolbar() { return *window->Toolbar(); }

    // Buttons 0 1 6 7 10, the two boxes, then the menu's Connect and Disconnect.
    std::string States() {
        // Seven digits, a space and two digits, 1 for enabled. One comparison then checks all nine
        // controls, and a failure prints both patterns side by side.
        std::string s;
        for (int position : {TB_DOWNLOAD, TB_UPLOAD, TB_CONNECT, TB_DISCONNECT, TB_EXPORT,
                             TB_COM_BOX, TB_BAUD_BOX})
            s += Toolbar().IsButtonEnabled(position) ? '1' : '0';
        s += ' ';
        s += window->MenuAction(ID_CONNECT)->isEnabled() ? '1' : '0';
        s += window->MenuAction(ID_DISCONNECT)->isEnabled() ? '1' : '0';
        return s;
    }
};

// Read from the left: Download and Upload off, Connect on, Disconnect off, Export and both boxes
// on; then the menu's Connect on and its Disconnect off. While connected, Connect and the two
// boxes are off and Disconnect is on.
constexpr char AFTER_START[] = "0010111 10";
// Connected on the status page, which offers neither Download nor Upload.
constexpr char CONNECTED[] = "0001100 01";

TEST_F(MainDlgTest, StartsDisconnectedWithItsTitlesAndBoxes) {
    Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ventamira VTMConnect application v 1.3"));
    // The blank at the end belongs to the text; the comparison is exact.
    EXPECT_EQ(window->PaneText(StatusTopic::Connection),
              QStringLiteral("Ventamira VTMConnect application "));
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QString());
    EXPECT_EQ(States(), AFTER_START);

    QComboBox* baud = Toolbar().BaudBox();
    ASSERT_EQ(baud->count(), 6);
    EXPECT_EQ(baud->itemText(0), QStringLiteral("9600"));
    EXPECT_EQ(baud->itemText(5), QStringLiteral("256000"));
    EXPECT_EQ(Toolbar().ButtonAt(TB_EXPORT)->toolTip(),
              QStringLiteral("Export declarations & settings to FR CFG drive or PenDrive"));

    COptionsDlg* sheet = window->Sheet();
    QStringList titles;
    for (int i = 0; i < sheet->PageCount(); ++i) titles << sheet->PageTitle(i);
    EXPECT_EQ(titles,
              (QStringList{"FR Status", "Flights", "Settings", "Task A", "Task B", "Utilities"}));
    EXPECT_EQ(sheet->ActiveIndex(), 0);
    // Field 1016 shows the recorder type once connected. Its leading blanks are part of the text.
    EXPECT_EQ(sheet->StatusPage()->ValueText(1016), QStringLiteral("   not connected"));
}

TEST_F(MainDlgTest, AStoreFileThatCannotBeReadIsKeptAsideAndReportedOnce) {
    // The store is read when the program starts, so the folder and the damaged file have to be
    // there before Open.
    const std::filesystem::path data =
        std::filesystem::path(DataHome().toStdString()) / "Ventamira/VtmConnect";
    std::filesystem::create_directories(data);
    // Ends inside an attribute value, so no XML reader can accept it.
    const std::string bytes = "<Tasks><Points><Point Name='Cut";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Open reads the file.
    std::ofstream(data / "tasks.xml", std::ios::binary) << bytes;
    Open();
    QCoreApplication::processEvents();

    EXPECT_TRUE(app->Store().waypoints.empty());
    EXPECT_FALSE(std::filesystem::exists(data / "tasks.xml"));
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        // The text after the prefix is not known in advance, so the folder is searched for the
        // prefix.
        if (entry.path().filename().string().starts_with("tasks.xml.unreadable-"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    // The file was moved as it was, byte for byte, so the user's data can still be rescued from
    // it.
    EXPECT_EQ(ReadWholeFile(kept[0]), bytes);
    ASSERT_EQ(dialogs.warnings.size(), 1);
    // The warning has to give the new name, or the user could not find the kept file.
    EXPECT_TRUE(dialogs.warnings[0].contains(QString::fromStdString(kept[0].filename().string())))
        << dialogs.warnings[0].toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainDlgTest, ConnectShowsTheRecorderAndDisconnectRestoresEveryControl) {
    Open();
    ConnectToSimulator();
    EXPECT_EQ(States(), CONNECTED);
    // No rate was saved in this test, so this is the default one.
    EXPECT_EQ(port->baudRate, 115200u);
    EXPECT_TRUE(Sent(GET_DEVICE_INFO));

    // The expected texts are taken from the simulated recorder's own record, so the test holds for
    // whatever identity it is given.
    const sDeviceInfo info = port->Recorder().DeviceInfo();
    const QString serial = QString::fromLatin1(FieldText(info.serialNumber, 5));
    COptPage_FRStatus* status = window->Sheet()->StatusPage();
    EXPECT_EQ(status->ValueText(1016), QString::fromLatin1(FieldText(info.recorderType, 50)));
    EXPECT_EQ(status->ValueText(1017), serial);
    EXPECT_EQ(window->PaneText(StatusTopic::Connection),
              QStringLiteral("Flight Recorder connected : serial number ") + serial);

    Trigger(TB_DISCONNECT);
    // The controls change when the event loop runs, not inside the trigger.
    QCoreApplication::processEvents();
    EXPECT_EQ(States(), AFTER_START);
    EXPECT_TRUE(Sent(DISCONNECT));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(window->PaneText(StatusTopic::Connection), QStringLiteral("Disconnected..."));
    EXPECT_EQ(status->ValueText(1016), QStringLiteral("   not connected"));
    EXPECT_EQ(status->ValueText(1017), QString());
    // Disconnecting ends on the first page, FR Status, where the window also starts.
    EXPECT_EQ(window->Sheet()->ActiveIndex(), 0);
}

TEST_F(MainDlgTest, ConnectButtonIsDisabledOnlyAfterTheCommandHasFinished) {
    Open();
    Trigger(TB_CONNECT);
    // The trigger has already run the command, but the new button state waits for the event loop.
    // Only the processEvents below brings it, so a test that reads the buttons right after a
    // trigger sees the old state.
    EXPECT_TRUE(Toolbar().IsButtonEnabled(TB_CONNECT));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Toolbar().IsButtonEnabled(TB_CONNECT));
}

TEST_F(MainDlgTest, SilentRecorderIsReportedAsNotRespondingWithoutRealWaiting) {
    SimFaults faults;
    // The port opens, but the recorder gives no answer to any request.
    faults.silent = true;
    Open(faults);
    Trigger(TB_CONNECT);
    QCoreApplication::processEvents();

    const QString text = QStringLiteral("Flight Recorder not responding !!!");
    EXPECT_EQ(window->PaneText(StatusTopic::Connection), text);
    EXPECT_EQ(dialogs.warnings, QStringList{text});
    EXPECT_EQ(dialogs.beeps, 1);
    // The failed attempt closes the port again, so that Connect can be tried once more.
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(States(), AFTER_START);
    // Two requests of 6000 ms and the pause between them passed on the test clock.
    EXPECT_GE(clock.ms, 12500u);
}

TEST_F(MainDlgTest, MenusHaveMnemonicsAndToolbarButtonsAreReachedAndNamed) {
    Open();
    QStringList menus;
    for (const QAction* menu : window->menuBar()->actions()) {
        menus << menu->text();
        // Holds for each action of a menu, so a separator, whose text is empty, would fail here as
        // well.
        for (const QAction* item : menu->menu()->actions())
            EXPECT_TRUE(item->text().contains(QLatin1Char('&'))) << item->text().toStdString();
    }
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Program"}));
    const struct {
        int command;
        QKeySequence keys;
    } shortcuts[] = {{ID_OPEN_IGC, QKeySequence(QStringLiteral("Ctrl+O"))},
                     {ID_EXIT, QKeySequence(QStringLiteral("Ctrl+Q"))},
                     {ID_DOWNLOAD, QKeySequence(QStringLiteral("F5"))},
                     {ID_UPLOAD, QKeySequence(QStringLiteral("Ctrl+U"))}};
    for (const auto& s : shortcuts) EXPECT_EQ(window->MenuAction(s.command)->shortcut(), s.keys);
    for (int position : {TB_DOWNLOAD, TB_UPLOAD, TB_CONNECT, TB_DISCONNECT, TB_EXPORT}) {
        SCOPED_TRACE(position);
        const QWidget* button = Toolbar().widgetForAction(Toolbar().ButtonAt(position));
        // Tested as a bit, so that StrongFocus, which includes TabFocus, passes too.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
        // Needed beside the comparison below, since an empty name would equal an empty tooltip.
        EXPECT_FALSE(button->accessibleName().isEmpty());
        EXPECT_EQ(button->accessibleName(), Toolbar().ButtonAt(position)->toolTip());
    }
}

TEST_F(MainDlgTest, ConnectAndLongTextsLeaveTheWindowsSizeAlone) {
    Open();
    // Once shown, framed and fitted to the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QSize before = window->size();
    ConnectToSimulator();
    EXPECT_EQ(window->size(), before);
    // A copy: the recorder keeps its own record, and the long text goes to the page directly.
    sDeviceInfo info = port->Recorder().DeviceInfo();
    const std::string detail = "build 311 of the long branch with every option turned on and more";
    // The added 1 copies the closing null as well: 65 characters, 66 bytes. A longer text must
    // still fit the field together with its null.
    std::memcpy(info.softwareVersionDetail, detail.c_str(), detail.size() + 1);
    window->Sheet()->StatusPage()->Fill(&info);
    // With the added blank, four repeats make 264 characters, far more than the pane can show at
    // once.
    window->SetPaneText(StatusTopic::LastOperation, QString::fromStdString(detail + ' ').repeated(4));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), before);
    // A label that asked for the full width of its text would push this hint up and keep the user
    // from making the window narrower.
    EXPECT_LE(window->minimumSizeHint().width(), 1000);
}

TEST_F(MainDlgTest, ConnectWithoutAnyPortAsksForOne) {
    // The first braces mean no faults, the second an empty port list in place of the default one.
    Open({}, {});
    EXPECT_EQ(Toolbar().ComBox()->count(), 0);
    Trigger(TB_CONNECT);
    EXPECT_EQ(dialogs.warnings, QStringList{QStringLiteral("Select COM port !")});
    // The missing port is noticed before any attempt to open one.
    EXPECT_EQ(port->opens, 0);
}

TEST_F(MainDlgTest, SavedPortAndRateAreSelectedOrReplacedByTheDefaults) {
    struct Case {
        const char* savedPort;  // null: none saved
        const char* savedRate;
        const char* port;  // selected and stored afterwards
        const char* rate;
    };
    // Without a saved port, or with one the machine no longer has, the first port is taken. A rate
    // that is not in the box, such as 12345, gives way to 115200 while the saved port beside it is
    // kept: the two are judged separately.
    const Case cases[] = {
        {nullptr, nullptr, "ttyUSB0", "115200"},
        {"ttyGONE", nullptr, "ttyUSB0", "115200"},
        {"ttyUSB1", "38400", "ttyUSB1", "38400"},
        {"ttyUSB1", "12345", "ttyUSB1", "115200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + std::string(" ") + c.rate);
        // The window goes before the app it was built on.
        window.reset();
        app.reset();
        // The case before has stored its port in the same profile; without clearing it, that port
        // would count as saved here.
        QSettings(PROFILE_ORGANIZATION, PROFILE_APPLICATION).clear();
        // The profile is reached through the app, and the window reads it while opening. The app
        // is therefore made first, then the values are set, then the window opens.
        MakeApp();
        if (c.savedPort) Profile(*app).setValue("Config/ComPort", c.savedPort);
        if (c.savedRate) Profile(*app).setValue("Config/BaudRate", c.savedRate);
        Open({}, {"ttyUSB0", "ttyUSB1"});
        EXPECT_EQ(Toolbar().ComBox()->currentText(), QString::fromLatin1(c.port));
        EXPECT_EQ(Toolbar().BaudBox()->currentText(), QString::fromLatin1(c.rate));
        EXPECT_EQ(Profile(*app).value("Config/ComPort").toString(), c.port);
        // Checks the stored rate where the default had to step in: none was saved, or the saved
        // one is not in the box.
        if (!c.savedRate || Toolbar().BaudBox()->findText(c.savedRate) < 0) {
            EXPECT_EQ(Profile(*app).value("Config/BaudRate").toString(), c.rate);
        }
    }
}

TEST_F(MainDlgTest, APortNamedOnTheCommandLineFollowsTheMachinePortsAndIsSelected) {
    // Open goes on with the app made here, so the arguments reach the window.
    MakeApp({"vtmconnect", "--port", "/tmp/vtm-sim-link"});
    Profile(*app).setValue("Config/ComPort", "ttyS0");
    Open({}, {"ttyS0"});
    QComboBox* box = Toolbar().ComBox();
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), QStringLiteral("/tmp/vtm-sim-link"));
    EXPECT_EQ(box->currentIndex(), 1);
    // The port from the command line is selected for this run but does not replace the saved one.
    EXPECT_EQ(Profile(*app).value("Config/ComPort").toString(), QStringLiteral("ttyS0"));
}

TEST_F(MainDlgTest, ThePortBoxFollowsTheMachinePortsWhileDisconnected) {
    struct Case {
        const char* what;
        const char* saved;                // the profile's port at start-up
        std::vector<std::string> before;  // the machine's ports at start-up
        std::vector<std::string> after;   // and at the next re-listing
        QStringList items;
        const char* selected;
    };
    // Together the cases show the rule: until the user has chosen a port, a newly plugged one is
    // selected; after that the choice holds, even while its port is gone.
    const Case cases[] = {
        {"a recorder plugged in after start is selected",
         "",
         {},
         {"ttyACM0"},
         {"ttyACM0"},
         "ttyACM0"},
        {"a new port is selected until one was chosen",
         "",
         {"ttyS0"},
         {"ttyS0", "ttyACM0"},
         {"ttyS0", "ttyACM0"},
         "ttyACM0"},
        {"the chosen port stays selected",
         "ttyS0",
         {"ttyS0"},
         {"ttyACM0", "ttyS0"},
         {"ttyACM0", "ttyS0"},
         "ttyS0"},
        {"the chosen port stays while unplugged",
         "ttyACM0",
         {"ttyS0", "ttyACM0"},
         {"ttyS0"},
         {"ttyS0", "ttyACM0"},
         "ttyACM0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        app.reset();
        // Runs the fixture's preparation again, so that a case does not start from what the case
        // before it left. It has to come after the window and the app are gone.
        SetUp();
        MakeApp();
        if (*c.saved) Profile(*app).setValue("Config/ComPort", c.saved);
        Open({}, c.before);
        *machinePorts = c.after;
        // Called directly, so the test need not wait for the window to look for ports by itself.
        window->RelistPorts();
        QComboBox* box = Toolbar().ComBox();
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
        // In the last case the machine lists ttyS0 alone, yet ttyACM0 stays in the box as the
        // chosen port.
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.selected));
    }
}

TEST_F(MainDlgTest, ThePortBoxFollowsTheMachineAgainOnlyAfterDisconnect) {
    Open({}, {SimPort::NAME});
    ConnectToSimulator();
    machinePorts->push_back("ttyACM0");
    window->RelistPorts();
    // Still one item although the machine has two by now: the box does not change while connected.
    EXPECT_EQ(Toolbar().ComBox()->count(), 1);
    Trigger(TB_DISCONNECT);
    // Lets the disconnect finish; until then the box would still count as in use.
    DeliverData();
    window->RelistPorts();
    EXPECT_EQ(Toolbar().ComBox()->count(), 2);
}

TEST_F(MainDlgTest, ChoosingABoxItemStoresIt) {
    Open({}, {"ttyUSB0", "ttyUSB1"});
    QComboBox* box = Toolbar().BaudBox();
    // setCurrentIndex does not send textActivated, which Qt keeps for a choice made by the user.
    // The signal is therefore sent by hand, and it is what makes the window store the item.
    box->setCurrentIndex(1);
    emit box->textActivated(box->currentText());
    Toolbar().ComBox()->setCurrentIndex(1);
    emit Toolbar().ComBox()->textActivated(QStringLiteral("ttyUSB1"));
    EXPECT_EQ(Profile(*app).value("Config/BaudRate").toString(), QStringLiteral("19200"));
    EXPECT_EQ(Profile(*app).value("Config/ComPort").toString(), QStringLiteral("ttyUSB1"));
}

// Looks at a close from the disk's side: the two helpers tell whether files and column widths were
// written.
class ClosingTest : public MainDlgTest {
protected:
    // The settings file and both declaration files.
    int FilesWritten() const {
        // Counts files that exist, whoever wrote them: 3 after a full save, 0 when nothing was
        // written. It says nothing about a save when the files were there before.
        int n = 0;
        for (const auto& path :
             {app->Folders().settings / "VtmCfg.xml", app->Folders().tasks / "TaskA.xml",
              app->Folders().tasks / "TaskB.xml"})
            n += std::filesystem::exists(path) ? 1 : 0;
        return n;
    }
    bool ColumnWidthsSaved() {
        // A QSettings of its own reads the shared store, independent of the window's object.
        // childGroups names just the groups directly below the root, so any entry under Software
        // counts as saved widths.
        QSettings profile(PROFILE_ORGANIZATION, PROFILE_APPLICATION);
        return profile.childGroups().contains(QStringLiteral("Software"));
    }
};

TEST_F(ClosingTest, CloseBoxAsksDisconnectsAndWritesTheFiles) {
    Open();
    ConnectToSimulator();
    EXPECT_TRUE(window->close());
    // The fake dialogs record a question as title, bar and text.
    EXPECT_EQ(dialogs.questions,
              QStringList{QStringLiteral("Confirm|Are you really want to exit application ?")});
    EXPECT_TRUE(Sent(DISCONNECT));
    EXPECT_EQ(FilesWritten(), 3);

    QSettings profile(PROFILE_ORGANIZATION, PROFILE_APPLICATION);
    profile.beginGroup(COLUMN_WIDTHS_GROUP);
    for (int list = 0; list < COLUMN_LIST_COUNT; ++list) {
        const char* name = COLUMN_LIST_NAMES[list];
        SCOPED_TRACE(name);
        // Ten columns of four bytes. Lists other than the three handled below are expected to stay
        // all zero.
        QByteArray expected(40, '\0');
        // The flights list keeps its first ten columns, as wide as they are shown: as the list
        // gives them but the file column, which fits its marks and a long name.
        if (list == LIST_FLIGHTS) {
            // The window has been closed but not destroyed, so its pages can still be asked for
            // their widths.
            const std::vector<int> widths = window->Sheet()->FlightsPage()->ColumnWidths();
            for (int c = 0; c < MAX_LIST_COLUMNS; ++c) {
                if (c != COLUMN_FILE) {
                    ASSERT_EQ(widths[c], FLIGHT_COLUMNS[c].width);
                }
                // Lowest byte first: a width of 300, 0x012C, becomes 2C 01 00 00.
                for (int k = 0; k < 4; ++k) expected[4 * c + k] = char(widths[c] >> (8 * k));
            }
        }
        // Each task page its seven point-list columns, as fitted to their contents.
        if (list == LIST_TASK_A || list == LIST_TASK_B) {
            const std::vector<int> widths =
                window->Sheet()->TaskPage(list == LIST_TASK_A ? 'A' : 'B')->ColumnWidths();
            // Seven columns fill 28 bytes; the last 12 of the 40 stay zero.
            ASSERT_EQ(widths.size(), 7u);
            for (std::size_t c = 0; c < widths.size(); ++c) {
                // A zero width could not be told from a column that was not saved.
                ASSERT_GT(widths[c], 0);
                for (int k = 0; k < 4; ++k) expected[int(4 * c) + k] = char(widths[c] >> (8 * k));
            }
        }
        EXPECT_EQ(profile.value(name).toByteArray(), expected);
    }
}

TEST_F(ClosingTest, TheNextStartLoadsWhatTheCloseBoxWrote) {
    Open();
    // The texts are put into the controls and no command stores them, so it is the close that has
    // to collect them from the pages.
    window->Sheet()->TaskPage('A')->HeaderEdit(HEADER_PILOT)->setText(QStringLiteral("Anna"));
    window->Sheet()->TaskPage('B')->HeaderEdit(HEADER_GLIDER_TYPE)->setText(QStringLiteral("Discus"));
    // Control hands out a plain widget, so the cast is needed to set text. 2041 is the edit behind
    // igcDaysCopy, as the last check shows.
    qobject_cast<QLineEdit*>(window->Sheet()->SettingsPage()->Control(2041))
        ->setText(QStringLiteral("9"));
    ASSERT_TRUE(window->close());
    // Both are destroyed, so that the second Open builds a new app and whatever it shows comes
    // from the files.
    window.reset();
    app.reset();

    Open();
    EXPECT_STREQ(app->Declaration('A').pilotName, "Anna");
    EXPECT_STREQ(app->Declaration('B').gliderType, "Discus");
    EXPECT_EQ(window->Sheet()->SettingsPage()->Config().igcDaysCopy, 9);
}

// `vtm settings get` and `vtm declaration get` write the window's files while it is open.
TEST_F(ClosingTest, TheCloseKeepsFilesAnotherProgramWroteMeanwhile) {
    Open();
    // The files are written after Open, so they differ from what the window loaded. Those without
    // edits here are to be taken over without asking; the one edited on both sides has to be put
    // to the user.
    const std::filesystem::path settings = app->Folders().settings / "VtmCfg.xml";
    const std::filesystem::path taskA = app->Folders().tasks / "TaskA.xml";
    const std::filesystem::path taskB = app->Folders().tasks / "TaskB.xml";
    VtmConfig config = NewVtmConfig();
    config.igcDaysCopy = 9;
    ASSERT_TRUE(WriteSettingsFile(settings, config).ok());
    sDecl decl{};
    std::strcpy(decl.pilotName, "Anna");
    ASSERT_TRUE(WriteDeclarationFile(decl, taskA).ok());
    ASSERT_TRUE(WriteDeclarationFile(decl, taskB).ok());
    // Task B was edited here too: that one is the user's to decide (Cancel).
    window->Sheet()
        ->TaskPage('B')
        ->HeaderEdit(HEADER_GLIDER_TYPE)
        ->setText(QStringLiteral("Discus"));

    // The close goes through although the conflict over Task B was answered with Cancel.
    ASSERT_TRUE(window->close());
    // Compared byte for byte, so even a rewrite with the same values in another form would be
    // noticed.
    EXPECT_EQ(ReadWholeFile(settings), SettingsFileText(config));
    EXPECT_EQ(ReadWholeFile(taskA), DeclarationFileText(decl));
    EXPECT_EQ(ReadWholeFile(taskB), DeclarationFileText(decl));
    // The settings page and Task A also take over the new values, so the window does not hold
    // older ones than the files.
    EXPECT_EQ(window->Sheet()->SettingsPage()->Config().igcDaysCopy, 9);
    EXPECT_STREQ(app->Declaration('A').pilotName, "Anna");
    // One conflict for three changed files: the settings and Task A were not edited in the window
    // and raise none.
    ASSERT_EQ(dialogs.conflicts.size(), 1) << dialogs.conflicts.join("|").toStdString();
    EXPECT_TRUE(dialogs.conflicts[0].startsWith("TaskB.xml was changed by another program"));
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

TEST_F(ClosingTest, AnsweringNoKeepsTheWindowOpenAndWritesNothing) {
    Open();
    dialogs.answerYes = false;
    // close() gives false when the window refuses to close.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // The menu's Exit is a second way out and has to respect the same answer.
    window->OnCommand(ID_EXIT);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(FilesWritten(), 0);
    EXPECT_FALSE(ColumnWidthsSaved());
}

// Unlike the close box, the menu's Exit saves neither the files nor the column widths; it shares
// the question and the disconnect.
TEST_F(ClosingTest, ExitAsksDisconnectsAndWritesNothing) {
    Open();
    ConnectToSimulator();
    window->OnCommand(ID_EXIT);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(Sent(DISCONNECT));
    EXPECT_EQ(FilesWritten(), 0);
    EXPECT_FALSE(ColumnWidthsSaved());
}

TEST_F(MainDlgTest, EnterAndEscapeLeaveTheWindowOpen) {
    Open();
    // Key_Return is the main Enter key and Key_Enter the one on the number pad; Qt reports them as
    // two keys.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(window.get(), key);
        EXPECT_TRUE(window->isVisible());
    }
    // No question either: the keys do not even start a close.
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(MainDlgTest, DebugModeAddsTheDebuggingPageThatCollectsTraceLines) {
    struct Case {
        const char* argument;
        bool debug;
    };
    // The cases fit a case-sensitive search for "debug" anywhere in the argument: "--nodebugging"
    // contains it and turns the page on, "DEBUG" and "Debug" do not.
    const Case cases[] = {
        {"debug", true}, {"--nodebugging", true}, {"DEBUG", false}, {"Debug", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // MakeApp replaces the app, so the window built on the old one has to go first.
        window.reset();
        MakeApp({"vtmconnect", c.argument});
        Open();
        COptionsDlg* sheet = window->Sheet();
        ASSERT_EQ(sheet->PageCount(), c.debug ? 7 : 6);
        ASSERT_EQ(sheet->DebugPage() != nullptr, c.debug);
        // The rest reads the debugging page, which is absent in these cases.
        if (!c.debug) continue;
        EXPECT_EQ(sheet->PageTitle(6), QStringLiteral("Debuging"));
        ConnectToSimulator();
        const QStringList lines = sheet->DebugPage()->DebugLines();
        ASSERT_GT(lines.size(), 0);
        EXPECT_EQ(lines.count(QStringLiteral("Recv message GET_DEVICE_INFO")), 1);
        // The newest line is the current one, so the list follows the trace as it grows.
        EXPECT_EQ(sheet->DebugPage()->DebugList()->currentIndex().row(), lines.size() - 1);
    }
}

TEST_F(MainDlgTest, APortWithoutPermissionGivesTheDialoutHint) {
    // Debug mode is on because the reason is also looked up on the debugging page.
    MakeApp({"vtmconnect", "debug"});
    Open();
    // Set after Open, which creates the port, and before the trigger, which tries to open it.
    port->refuseOpen = true;
    Trigger(TB_CONNECT);
    // The dialog's main text names port and rate; the cause and its remedy arrive apart from it,
    // as the reason.
    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("ERROR openning COM port [ttySIM0 / 115200] ...")});
    ASSERT_EQ(dialogs.warningReasons.size(), 1);
    EXPECT_TRUE(dialogs.warningReasons[0].startsWith(QStringLiteral("Permission denied on ")));
    EXPECT_TRUE(dialogs.warningReasons[0].contains(QStringLiteral("sudo usermod -aG dialout")));
    EXPECT_TRUE(
        window->Sheet()->DebugPage()->DebugLines().contains(dialogs.warningReasons[0]));
    EXPECT_EQ(States(), AFTER_START);
}

TEST_F(MainDlgTest, APortPathThatDoesNotExistIsToldInTheWarning) {
    const QString missing = QStringLiteral("/nonexistent/ttyVTM0");
    MakeApp({"vtmconnect", "--port", missing});
    // The window is built by hand here because Open would give it the simulated port. The binding
    // holds a bare pointer to the link, so the fixture keeps the link alive as long as the window
    // may use it.
    link = std::make_unique<TestClockLink>(clock);
    LinkBinding binding;  // the window's own serial port
    binding.link = link.get();
    // The machine lists no ports, so the path from the command line is the one entry to connect
    // to.
    binding.listPorts = [] { return std::vector<std::string>{}; };
    window = std::make_unique<CMainDlg>(*app, dialogs, binding);
    window->show();

    Trigger(TB_CONNECT);

    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("ERROR openning COM port [%1 / 115200] ...").arg(missing)});
    EXPECT_EQ(dialogs.warningReasons, QStringList{QStringLiteral("No such device: ") + missing});
    // value(0) gives an empty string when there is no warning, where indexing would stop the whole
    // program.
    EXPECT_EQ(window->PaneText(StatusTopic::Connection), dialogs.warnings.value(0));
}

TEST_F(MainDlgTest, DownloadAndUploadFollowThePageShownAndSendOnlyWhatItOffers) {
    MakeApp({"vtmconnect", "debug"});
    Open();
    COptionsDlg* sheet = window->Sheet();
    // Connecting while a page without a record is shown leaves both off.
    sheet->SetActivePage(PAGE_UTILITIES);
    // The buttons are checked before DeliverData, while the Utilities page is still shown.
    Trigger(TB_CONNECT);
    EXPECT_FALSE(Toolbar().IsButtonEnabled(TB_DOWNLOAD));
    EXPECT_FALSE(Toolbar().IsButtonEnabled(TB_UPLOAD));
    DeliverData();
    // Connecting has switched to the status page. The loop relies on a finished connection, so the
    // test stops here without it.
    ASSERT_EQ(sheet->ActiveIndex(), PAGE_STATUS);

    struct Case {
        int page;
        const char* buttons;  // Download, Upload; empty: as the page offers
    };
    // Every page, then back to the flights and status pages.
    const Case cases[] = {{PAGE_FLIGHTS, "10"}, {PAGE_SETTINGS, ""},   {PAGE_TASK_A, ""},
                          {PAGE_TASK_B, ""},    {PAGE_UTILITIES, "00"}, {PAGE_DEBUGGING, "00"},
                          {PAGE_FLIGHTS, "10"}, {PAGE_STATUS, "00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        sheet->SetActivePage(c.page);
        DeliverData();
        const TransferButtons offered = sheet->Page(c.page)->OfferedTransfers();
        // Where the table gives no pattern, the page is asked what it offers, and the toolbar has
        // to agree: a download offered without an upload must read "10".
        std::string expected = c.buttons;
        if (expected.empty()) expected = {offered.download ? '1' : '0', offered.upload ? '1' : '0'};
        const std::string shown = {Toolbar().IsButtonEnabled(TB_DOWNLOAD) ? '1' : '0',
                                   Toolbar().IsButtonEnabled(TB_UPLOAD) ? '1' : '0'};
        EXPECT_EQ(shown, expected);
        // The menu's items follow the buttons.
        EXPECT_EQ(window->MenuAction(ID_DOWNLOAD)->isEnabled(), expected[0] == '1');
        EXPECT_EQ(window->MenuAction(ID_UPLOAD)->isEnabled(), expected[1] == '1');

        // A command the page does not offer sends nothing.
        port->written.clear();
        window->OnCommand(ID_DOWNLOAD);
        window->OnCommand(ID_UPLOAD);
        // Bytes must go out exactly when at least one of the two transfers is offered. The
        // commands are called directly, past the disabled buttons, so the window's own check is
        // what is tested.
        EXPECT_EQ(port->written.empty(), !offered.download && !offered.upload);
        // Lets a started transfer finish before the next page is shown.
        DeliverData();
    }

    sheet->SetActivePage(PAGE_FLIGHTS);
    DeliverData();
    Trigger(TB_DISCONNECT);
    EXPECT_FALSE(Toolbar().IsButtonEnabled(TB_DOWNLOAD));
    // The flights page offers Download while connected; showing it again must not bring the
    // command back after the disconnect.
    sheet->SetActivePage(PAGE_FLIGHTS);
    port->written.clear();
    window->OnCommand(ID_DOWNLOAD);
    EXPECT_TRUE(port->written.empty());
}

TEST_F(MainDlgTest, F5AndCtrlUDownloadAndUploadThePageShown) {
    Open();
    ConnectToSimulator();
    // Shortcuts work in the active window, and offscreen no window manager makes it active.
    QApplication::setActiveWindow(window.get());
    window->Sheet()->SetActivePage(PAGE_SETTINGS);
    port->written.clear();
    QTest::keyClick(window.get(), Qt::Key_F5);
    // F5's exchange is finished before Ctrl+U starts one of its own.
    DeliverData();
    QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier);
    DeliverData();
    // One request for F5; the upload then sends one SET_DEVICE_CONFIG and one more
    // GET_DEVICE_CONFIG, which makes two reads and one write.
    EXPECT_EQ(Sent(GET_DEVICE_CONFIG), 2);  // F5, and the upload's read-back
    EXPECT_EQ(Sent(SET_DEVICE_CONFIG), 1);
}

TEST_F(MainDlgTest, ANewConnectionClearsTheLostConnectionsText) {
    Open();
    ConnectToSimulator();
    // Stands for pulling the cable: the window is told directly that its port has gone.
    window->OnPortLost();
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("Connection lost: the recorder's port has gone (unplugged?)"));
    ConnectToSimulator();
    // Without this a failed second connection could pass, as long as it emptied the pane.
    ASSERT_TRUE(window->IsConnected());
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QString());
}

TEST_F(MainDlgTest, ShowingTheStatusPageDisablesDownloadAndUpload) {
    Open();
    ConnectToSimulator();
    // The flights page comes first because it offers Download; going straight to the status page
    // would leave nothing to disable.
    window->Sheet()->SetActivePage(PAGE_FLIGHTS);
    window->Sheet()->SetActivePage(PAGE_STATUS);
    EXPECT_FALSE(Toolbar().IsButtonEnabled(TB_DOWNLOAD));
    EXPECT_FALSE(Toolbar().IsButtonEnabled(TB_UPLOAD));
}

TEST_F(MainDlgTest, ShowConfigDirectoryOpensTheConfigurationFolder) {
    Open();
    window->OnCommand(ID_SHOW_CONFIG_DIR);
    const QString folder = DataHome() + QStringLiteral("/Ventamira/VtmConnect/VTM_CFG");
    EXPECT_EQ(dialogs.openedUrls, QStringList{QStringLiteral("file://") + folder});
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // From here the fake reports that no URL could be opened, which leads to the message with the
    // path to copy.
    dialogs.urlsOpen = false;
    window->OnCommand(ID_SHOW_CONFIG_DIR);
    EXPECT_EQ(dialogs.messages, QStringList{"Config directory:\n\n" + folder +
                                            "\n\nNo file manager could be started: copy the "
                                            "path from here."});
}

TEST_F(MainDlgTest, ValidateIgcFileReportsTheSealOfTheChosenFile) {
    Open();
    // A flight as the simulated recorder delivers it, with a valid seal.
    const std::vector<std::uint8_t> sealed = DefaultFlights(SIM_DEFAULT_SERIAL).front().bytes;
    std::vector<std::uint8_t> broken = sealed;
    // One changed bit in the middle, with the length unchanged, has to be enough to break the
    // seal.
    broken[broken.size() / 2] ^= 1;
    const QString path = DataHome() + QStringLiteral("/flight.igc");
    struct Case {
        const std::vector<std::uint8_t>* bytes;  // null: the user cancels
        const char* verdict;
        bool warning;  // a failure has the warning icon
    };
    const Case cases[] = {
        {&sealed, "validated SUCCESFULLY !", false},
        {&broken, "validating FAILED !\n\nthe file was changed after it was sealed", true},
        {nullptr, nullptr, false}};
    for (const Case& c : cases) {
        dialogs.messages.clear();
        dialogs.warnings.clear();
        // A null string is what the fake returns for a cancelled file dialog.
        dialogs.pickedFile = c.bytes ? path : QString();
        if (c.bytes) {
            // The file object ends with this block, which closes it and writes out its buffer
            // before the window reads the file.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(c.bytes->data()), qint64(c.bytes->size()));
        }
        window->MenuAction(ID_VALIDATE_IGC)->trigger();
        if (!c.bytes) {
            EXPECT_TRUE(dialogs.messages.isEmpty());
            EXPECT_TRUE(dialogs.warnings.isEmpty());
            continue;
        }
        EXPECT_EQ(c.warning ? dialogs.warnings : dialogs.messages,
                  QStringList{QStringLiteral("IGC file:\n\n%1\n\n%2").arg(path, c.verdict)});
    }
    // The file dialog opens where the downloads are, then where an IGC file was last picked,
    // also for Open IGC file.
    window->MenuAction(ID_OPEN_IGC)->trigger();
    // Four picks: three in the loop and one for Open IGC file. The first starts in the downloads
    // folder, the others in the folder of the file picked before. The cancelled third pick leaves
    // that folder as it was.
    EXPECT_EQ(dialogs.pickedIn, (QStringList{QString::fromStdString(app->Folders().igc.string()),
                                             DataHome(), DataHome(), DataHome()}));
    EXPECT_EQ(dialogs.pickedFilters, QStringList(4, "IGC files (*.igc *.IGC);;All files (*)"));
}

// The desktop entry's "Check seal" starts the program with --validate FILE.
TEST_F(MainDlgTest, ValidateOptionReportsTheSealOfTheNamedFile) {
    const QString path = DataHome() + QStringLiteral("/flight.igc");
    const std::vector<std::uint8_t> sealed = DefaultFlights(SIM_DEFAULT_SERIAL).front().bytes;
    MakeApp({"vtmconnect", "--validate", path});
    // The window may open before the file exists: the app just holds the name, and the test asks
    // for the report itself.
    Open();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(sealed.data()), qint64(sealed.size()));
    // Closed so that the buffered bytes are in the file before ReportSeal reads it.
    file.close();

    ASSERT_EQ(app->FilesToValidate(), QStringList{path});
    window->ReportSeal(app->FilesToValidate().front());
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("IGC file:\n\n%1\n\nvalidated SUCCESFULLY !").arg(path)});
    // The file was named on the command line, so no file dialog may appear.
    EXPECT_TRUE(dialogs.pickedIn.isEmpty());
}

TEST_F(MainDlgTest, ValidateIgcFileUsesTheKeyTableNamedInTheProfile) {
    Open();
    const QString igc = DataHome() + QStringLiteral("/flight.igc");
    const std::vector<std::uint8_t> sealed = DefaultFlights(SIM_DEFAULT_SERIAL).front().bytes;
    QFile flight(igc);
    ASSERT_TRUE(flight.open(QIODevice::WriteOnly));
    flight.write(reinterpret_cast<const char*>(sealed.data()), qint64(sealed.size()));
    flight.close();
    const QString table = DataHome() + QStringLiteral("/short-table.bin");
    QFile tableFile(table);
    ASSERT_TRUE(tableFile.open(QIODevice::WriteOnly));
    // Four bytes: the three letters and the closing null of the literal. The warning gives this
    // count.
    tableFile.write("VTM", 4);
    tableFile.close();

    // Set while the window is already open, so the table's name must be read from the profile when
    // a file is validated. The flight itself is intact; the warning comes from the table's size.
    Profile(*app).setValue(QStringLiteral("Config/KeyTable"), table);
    dialogs.pickedFile = igc;
    window->MenuAction(ID_VALIDATE_IGC)->trigger();
    EXPECT_EQ(dialogs.warnings, QStringList{QStringLiteral("Key table %1 has 4 bytes, expected "
                                                           "320024")
                                                .arg(table)});
}

TEST_F(MainDlgTest, UploadSendsTheDeclarationOfTheTaskPageShown) {
    Open();
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_TASK_B);
    // The pilot is set on Task B alone, so finding it in the recorder's Task B shows that the page
    // decides which declaration is sent.
    window->Sheet()->TaskPage('B')->HeaderEdit(HEADER_PILOT)->setText(QStringLiteral("Z"));
    Trigger(TB_UPLOAD);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("Task B declaration uploaded to FR"));
    // The recorder's declaration is read as raw bytes, so offsetof finds the first letter of the
    // pilot's name.
    EXPECT_EQ(port->Recorder().Declaration('B')[offsetof(sDecl, pilotName)], 'Z');
}

TEST_F(MainDlgTest, ColumnWidthsAreReadFromTheProfileStore) {
    MakeApp();
    // Room for two columns of four bytes, lowest byte first. Byte 5 is the second byte of the
    // second column and therefore counts 256.
    QByteArray taskA(8, '\0');
    taskA[0] = 120;  // 120, then 0x0100 = 256
    taskA[5] = 1;
    // Stored before Open, because the window reads the widths at start-up.
    Profile(*app).setValue(QStringLiteral("%1/TaskA").arg(COLUMN_WIDTHS_GROUP), taskA);
    Open();
    const ColumnWidths& widths = window->AllSavedColumnWidths();
    EXPECT_EQ(widths[LIST_TASK_A][0], 120);
    EXPECT_EQ(widths[LIST_TASK_A][1], 256);
    // The stored bytes end after two columns; a column beyond them reads as 0.
    EXPECT_EQ(widths[LIST_TASK_A][2], 0);
}

}  // namespace
