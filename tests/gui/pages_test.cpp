// The status page's texts, the About box and the application object's start-up.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <cstring>

#include "gui/app/about_dlg.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/pages/opt_page_fr_status.h"

namespace {

// Checks what the user is told: the status page's values for a device record, the version in the
// About box and on the command line, and the folders made at start-up. The page is filled from a
// record built here and read back by control number. The two programs are run as child processes
// and their output is compared with the About box, so a version changed in one place only makes a
// test fail. The application object is given its own base folder and is created twice on it, to
// see what a second start keeps.
sDeviceInfo Record(std::uint32_t freeKiB, std::uint8_t percent, std::uint8_t seal) {
    sDeviceInfo info{};
    std::strcpy(info.recorderType, "KX-5");
    info.hardwareVersion = 3;
    info.sealStatus = seal;
    std::strcpy(info.pressureSensor, "MS5611");
    std::strcpy(info.gps, "u-blox M8");
    std::strcpy(info.serialNumber, "A1B");
    info.igcFileCount = 17;
    info.freeSpaceKiB = freeKiB;
    info.freeSpacePercent = percent;
    std::strcpy(info.softwareVersion, "2.07");
    std::strcpy(info.softwareVersionDetail, "build 311");
    return info;
}

TEST(StatusPageTest, ShowsTheRecordAndTheNotConnectedForm) {
    // The texts themselves are core's; the page shows each in its own control.
    COptPage_FRStatus page;
    // A new page already looks as it does after Fill(nullptr), before any record has come.
    EXPECT_EQ(page.ValueText(1016), QStringLiteral("   not connected"));
    const sDeviceInfo info = Record(10240, 5, 2);
    page.Fill(&info);
    EXPECT_EQ(page.ValueText(1016), QStringLiteral("KX-5"));
    EXPECT_EQ(page.ValueText(1017), QStringLiteral("A1B"));
    EXPECT_EQ(page.ValueText(1018), QStringLiteral("3"));
    EXPECT_EQ(page.ValueText(1019), QStringLiteral("2.07  ( build 311 )"));
    EXPECT_EQ(page.ValueText(1020), QStringLiteral("u-blox M8"));
    EXPECT_EQ(page.ValueText(1021), QStringLiteral("MS5611"));
    EXPECT_EQ(page.ValueText(1023), QStringLiteral("17"));
    // 10240 KiB / 1024 gives 10.0 MB, and the percentage is padded to two digits, so 5 reads "05".
    EXPECT_EQ(page.ValueText(1024), QStringLiteral("  10.0 MB ( 05 %) ( 40 hours of recording)"));
    EXPECT_EQ(page.ValueText(1022), QStringLiteral("ELECTRONIC SEAL NOT VALID !!!"));

    // A null record must wipe the earlier one: 1016 carries the notice and the other values go
    // empty, so nothing of the last recorder stays on show.
    page.Fill(nullptr);
    EXPECT_EQ(page.ValueText(1016), QStringLiteral("   not connected"));
    for (int id : COptPage_FRStatus::VALUE_CONTROLS) {
        if (id == 1016) continue;
        EXPECT_EQ(page.ValueText(id), QString()) << id;
    }
}

TEST(StatusPageTest, ValuesAreBoldArialOfTwentyPixels) {
    COptPage_FRStatus page;
    const auto values = page.findChildren<QLabel*>(QRegularExpression("^value"));
    // The count guards the loop below, which would pass without checking anything if no object
    // name began with "value".
    EXPECT_EQ(values.size(), 9);
    for (const QLabel* label : values) {
        // family() gives the family asked for, not the one the system found, so this holds on a
        // machine without Arial too.
        EXPECT_EQ(label->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(label->font().pixelSize(), 20);
        EXPECT_EQ(label->font().weight(), QFont::Bold);
    }
}

TEST(AboutDlgTest, NamesTheProgramAndItsVersion) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About VTMConnect"));
    EXPECT_EQ(about.VersionLine(), QStringLiteral("Ventamira VTMConnect ver 1.3"));
}

// The exit code stays -1 when the program did not start, ran out of time or crashed, so a test for
// 0 fails in each of these cases.
struct ProgramAnswer {
    int exitCode = -1;
    QString output;
};

// The program run where no display can be opened, as in a terminal over ssh.
ProgramAnswer RunWithoutDisplay(const char* program, const QStringList& arguments) {
    // A copy of the test's own environment, so the rest, such as library paths, still reaches the
    // child. QT_QPA_PLATFORM goes too, or a platform chosen for the tests would let the child open
    // a window unseen.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(variable));
    QProcess process;
    process.setProcessEnvironment(noDisplay);
    process.start(QString::fromLocal8Bit(program), arguments);
    // Also false when the program could not be started, since start() itself reports nothing.
    if (!process.waitForFinished(10000)) {
        process.kill();
        // Waits for the killed child to end before the QProcess is destroyed.
        process.waitForFinished();
        return {};
    }
    // exitCode() means something only after a normal exit. Only standard output is collected, so
    // text sent to standard error would not count as an answer.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// Both programs give the version as the About box shows it, without a display.
TEST(AboutDlgTest, ProgramsPrintTheSameVersion) {
    // The last word of the line: "Ventamira VTMConnect ver 1.3" gives "1.3".
    const QString shown = CAboutDlg().VersionLine().section(QLatin1Char(' '), -1);
    for (const auto& [program, name] :
         {std::pair(VTM_GUI_PROGRAM, "vtmconnect"), std::pair(VTM_CLI_PROGRAM, "vtm")}) {
        const ProgramAnswer answer = RunWithoutDisplay(program, {QStringLiteral("--version")});
        EXPECT_EQ(answer.exitCode, 0) << name;
        // The whole output must match, line end included: "vtm 1.3\n" and nothing else.
        EXPECT_EQ(answer.output, QStringLiteral("%1 %2\n").arg(QLatin1String(name), shown));
    }
}

// Help and version wherever they stand among the window's options: no window opens.
TEST(AboutDlgTest, WindowProgramAnswersHelpWithoutADisplay) {
    const struct {
        QStringList arguments;
        const char* starts;
    } cases[] = {
        {{"--help"}, "Usage: vtmconnect [--port PATH]"},
        {{"-h"}, "Usage: vtmconnect [--port PATH]"},
        {{"--port", "/dev/ttyACM0", "--help"}, "Usage: vtmconnect [--port PATH]"},
        {{"--connect", "--version"}, "vtmconnect 1.3\n"},
    };
    for (const auto& c : cases) {
        const ProgramAnswer answer = RunWithoutDisplay(VTM_GUI_PROGRAM, c.arguments);
        EXPECT_EQ(answer.exitCode, 0) << c.arguments.join(' ').toStdString();
        // Only the beginning is compared, which leaves the help text free to grow; one later
        // option is looked for separately below.
        EXPECT_TRUE(answer.output.startsWith(QLatin1String(c.starts)))
            << answer.output.toStdString();
    }
    EXPECT_TRUE(RunWithoutDisplay(VTM_GUI_PROGRAM, {"--help"}).output.contains("--validate FILE"));
}

TEST(VtmConnectAppTest, CreatesTheFolderTreeAndKeepsWhatIsThere) {
    const QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/app-test";
    // XDG_DATA_HOME must name a scratch folder, because app-test under it is deleted here. What an
    // earlier run left would otherwise hide a folder that is no longer created.
    QDir(base).removeRecursively();
    const QString data = base + "/Ventamira/VtmConnect";
    {
        // The inner block ends the first application object before the second is made on the same
        // base.
        CVtmConnectApp app({"vtmconnect"}, base);
        EXPECT_EQ(app.DataFolder(), data);
        EXPECT_EQ(app.ConfigFolder(), data + "/VTM_CFG");
        for (const char* folder : {"/IGC", "/VTM_CFG/CONFIG", "/VTM_CFG/DEBUG", "/VTM_CFG/TASKS"})
            EXPECT_TRUE(QDir(data + folder).exists()) << folder;
        EXPECT_FALSE(app.DebugMode());
    }
    QFile kept(data + "/IGC/kept.igc");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    // "xdebugx" shows that debug mode is found inside a longer argument too.
    CVtmConnectApp again({"vtmconnect", "xdebugx"}, base);
    EXPECT_TRUE(QFile::exists(data + "/IGC/kept.igc"));
    EXPECT_TRUE(again.DebugMode());
    EXPECT_EQ(CVtmConnectApp::VersionText(), QStringLiteral("1.3"));
}

}  // namespace
