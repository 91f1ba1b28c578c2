// The window on its own serial port against the simulator program on a pseudo-terminal: the
// data-arrived notifications come from the port, queued, as they do for a pilot.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "gui/app/main_dlg.h"
#include "gui/app/my_toolbar.h"
#include "gui/app/options_dlg.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/pages/flight_list_model.h"
#include "gui/pages/opt_page_flight_list.h"
#include "gui/pages/opt_page_fr_status.h"
#include "gui_fakes.h"

namespace {

constexpr int WAIT_MS = 10000;

// The simulator on a pseudo-terminal and the window on its port, with every dialog answered.
class RealPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        link = dir.filePath(QStringLiteral("sim-link"));
        StartSimulator({});

        app =
            std::make_unique<CVtmConnectApp>(QStringList{"vtmconnect", "--port", link}, dir.path());
        LinkBinding binding;
        binding.listPorts = [] { return std::vector<std::string>{}; };
        window = std::make_unique<CMainDlg>(*app, dialogs, binding);
        window->show();
        ASSERT_EQ(window->Toolbar()->ComBox()->currentText(), link);
    }

    void TearDown() override {
        window.reset();
        sim.terminate();
        sim.waitForFinished();
    }

    COptPage_FRStatus* Status() { return window->Sheet()->StatusPage(); }

    // The simulator on the link; it prints the terminal's path once the link is made.
    void StartSimulator(QStringList options) {
        sim.start(QStringLiteral(VTM_RECORDER_SIM), options << QStringLiteral("--link") << link);
        ASSERT_TRUE(sim.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.canReadLine(); }, WAIT_MS));
    }

    void Connect() {
        window->Toolbar()->ButtonAt(TB_CONNECT)->trigger();
        EXPECT_TRUE(dialogs.warnings.isEmpty()) << dialogs.warnings.join('\n').toStdString();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Status()->ValueText(1016) != NOT_CONNECTED; }, WAIT_MS));
        EXPECT_EQ(Status()->ValueText(1016), QStringLiteral("KX-5"));
    }

    static inline const QString NOT_CONNECTED = QStringLiteral("   not connected");
    QTemporaryDir dir;
    QString link;
    QProcess sim;
    FakeDialogs dialogs;
    std::unique_ptr<CVtmConnectApp> app;
    std::unique_ptr<CMainDlg> window;
};

TEST_F(RealPortTest, ConnectDownloadAndDisconnectThroughThePseudoTerminal) {
    Connect();
    // The flight list arrives the same way, frame by frame; the window stays usable meanwhile.
    window->Sheet()->SetActivePage(PAGE_FLIGHTS);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Transfer().ListReceived(); }, WAIT_MS));
    EXPECT_GT(window->Sheet()->FlightsPage()->Model()->rowCount(), 0);

    window->Toolbar()->ButtonAt(TB_DISCONNECT)->trigger();
    EXPECT_EQ(window->PaneText(StatusTopic::Connection), QStringLiteral("Disconnected..."));
    EXPECT_EQ(Status()->ValueText(1016), NOT_CONNECTED);
}

TEST_F(RealPortTest, ARecorderThatVanishesDisconnectsTheWindowAtOnce) {
    Connect();
    window->Sheet()->SetActivePage(PAGE_FLIGHTS);
    sim.kill();
    sim.waitForFinished();

    // The hang-up is an event: the window reacts without waiting for a reply time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().IsPortOpen(); }, WAIT_MS));
    EXPECT_EQ(window->PaneText(StatusTopic::Connection), QStringLiteral("Disconnected..."));
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("Connection lost: the recorder's port has gone (unplugged?)"));
    EXPECT_EQ(Status()->ValueText(1016), NOT_CONNECTED);
    EXPECT_EQ(window->Sheet()->ActiveIndex(), PAGE_STATUS);
    EXPECT_TRUE(window->Toolbar()->IsButtonEnabled(TB_CONNECT));
    EXPECT_TRUE(window->Toolbar()->IsButtonEnabled(TB_COM_BOX));
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

TEST_F(RealPortTest, TheWindowConnectsAgainAfterTheRecorderVanished) {
    // Right after the Flights page asked for the list, and, on a slow line with a long list,
    // while the list is coming in.
    const QStringList slowLongList = {QStringLiteral("--flights"), QStringLiteral("40"),
                                      QStringLiteral("--baud"), QStringLiteral("9600")};
    for (const QStringList& options : {QStringList{}, slowLongList}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        sim.terminate();
        sim.waitForFinished();
        StartSimulator(options);
        Connect();
        window->Sheet()->SetActivePage(PAGE_FLIGHTS);
        if (!options.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return window->Sheet()->FlightsPage()->Model()->rowCount() > 0; }, WAIT_MS));
        }
        sim.kill();
        sim.waitForFinished();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().IsPortOpen(); }, WAIT_MS));

        StartSimulator({});
        Connect();
        EXPECT_TRUE(window->Controller().IsConnected());
        window->Sheet()->SetActivePage(PAGE_FLIGHTS);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Transfer().ListReceived(); }, WAIT_MS));
        EXPECT_EQ(window->Sheet()->FlightsPage()->Model()->rowCount(), 3);
        window->Toolbar()->ButtonAt(TB_DISCONNECT)->trigger();
    }
}

}  // namespace
