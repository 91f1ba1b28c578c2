// The window on its own serial port against the simulator program on a pseudo-terminal: the
// data-arrived notifications come from the port, queued, as they do for a pilot.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_dlg.h"
#include "app/my_toolbar.h"
#include "app/options_dlg.h"
#include "app/vtm_connect_app.h"
#include "flights/flight_list_model.h"
#include "flights/opt_page_flight_list.h"
#include "flights/opt_page_fr_status.h"
#include "gui_fakes.h"

namespace {

constexpr int WAIT_MS = 10000;

TEST(RealPortTest, ConnectDownloadAndDisconnectThroughThePseudoTerminal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("sim-link"));
    QProcess sim;
    sim.start(QStringLiteral(VTM_RECORDER_SIM), {QStringLiteral("--link"), link});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(link); }, WAIT_MS));

    CVtmConnectApp app({"vtmconnect", "--port", link}, dir.path());
    FakeDialogs dialogs;
    LinkBinding binding;
    binding.listPorts = [] { return std::vector<std::string>{}; };
    auto window = std::make_unique<CMainDlg>(app, dialogs, binding);
    window->show();
    ASSERT_EQ(window->Toolbar()->ComBox()->currentText(), link);

    COptPage_FRStatus* status = window->Sheet()->StatusPage();
    const QString notConnected = QStringLiteral("   not connected");
    window->Toolbar()->ButtonAt(TB_CONNECT)->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->ValueText(1016) != notConnected; }, WAIT_MS));
    EXPECT_EQ(status->ValueText(1016), QStringLiteral("KX-5"));

    // The flight list arrives the same way, frame by frame; the window stays usable meanwhile.
    window->Sheet()->SetActivePage(PAGE_FLIGHTS);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->Controller().FileListReceived(); }, WAIT_MS));
    EXPECT_GT(window->Sheet()->FlightsPage()->Model()->rowCount(), 0);

    window->Toolbar()->ButtonAt(TB_DISCONNECT)->trigger();
    EXPECT_EQ(window->PaneText(PANE_CONNECTION), QStringLiteral("Disconnected..."));
    EXPECT_EQ(status->ValueText(1016), notConnected);
    window.reset();

    sim.terminate();
    sim.waitForFinished();
}

}  // namespace
