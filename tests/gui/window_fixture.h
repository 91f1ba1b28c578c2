#pragma once
// A main window on the simulated recorder, with a fresh data folder and profile store for each
// test: the set-up the page tests share.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/main_dlg.h"
#include "gui/app/my_toolbar.h"
#include "gui/base/vtm_connect_app.h"
#include "gui_fakes.h"

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(DataHome()).removeRecursively();
        QSettings(PROFILE_ORGANIZATION, PROFILE_APPLICATION).clear();
    }

    static QString DataHome() { return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")); }

    void MakeApp(QStringList arguments = {QStringLiteral("vtmconnect")}) {
        app = std::make_unique<CVtmConnectApp>(arguments, DataHome());
    }

    // The window on the application made before, or on one made with `arguments`.
    void Open(QStringList arguments = {QStringLiteral("vtmconnect")}) {
        if (!app) MakeApp(arguments);
        OpenOn(std::make_unique<SimPort>(clock));
    }

    // The window on `recorder`, listing the ports `machinePorts` holds; its upload room on
    // `room`.
    void OpenOn(std::unique_ptr<SimPort> recorder, UploadBinding uploadBinding = {}) {
        if (!app) MakeApp();
        port = std::move(recorder);
        link = std::make_unique<TestClockLink>(clock);
        LinkBinding binding;
        binding.link = link.get();
        binding.port = port.get();
        binding.listPorts = [listed = machinePorts] { return *listed; };
        window = std::make_unique<CMainDlg>(*app, dialogs, binding, uploadBinding);
        window->show();
    }

    void Trigger(int position) { window->Toolbar()->ButtonAt(position)->trigger(); }
    bool Enabled(int position) { return window->Toolbar()->IsButtonEnabled(position); }

    // Hands every frame the recorder has sent to the window, as readyRead would.
    void DeliverData() {
        for (int i = 0; i < 100 && port->HasPending(); ++i) {
            window->OnDataArrived();
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    void ConnectToSimulator() {
        Trigger(TB_CONNECT);
        DeliverData();
    }

    int Sent(std::uint8_t id) const {
        return int(std::count(port->written.begin(), port->written.end(), id));
    }

    TestClock clock;
    FakeDialogs dialogs;
    std::unique_ptr<CVtmConnectApp> app;
    std::unique_ptr<SimPort> port;
    std::unique_ptr<TestClockLink> link;
    std::unique_ptr<CMainDlg> window;
    // The machine's serial ports as the window's lister finds them.
    std::shared_ptr<std::vector<std::string>> machinePorts =
        std::make_shared<std::vector<std::string>>(1, SimPort::NAME);
};
