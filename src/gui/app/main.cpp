// vtmconnect: the window through which a pilot works with the flight recorder.

#include <QApplication>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>

#include "app/dialogs.h"
#include "app/main_dlg.h"
#include "app/my_toolbar.h"
#include "base/vtm_connect_app.h"

int main(int argc, char* argv[]) {
    // Answered before the application starts, so that it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vtmconnect %s\n", CVtmConnectApp::VersionText().toUtf8().constData());
        return 0;
    }
    QApplication qtApp(argc, argv);
    CVtmConnectApp::SetUpQtApplication();

    CVtmConnectApp app(QApplication::arguments(),
                       QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QtDialogs dialogs(app.StoreFile());
    CMainDlg window(app, dialogs);
    window.show();
    if (app.ConnectAtStart())
        QMetaObject::invokeMethod(
            &window, [&window] { window.OnCommand(ID_CONNECT); }, Qt::QueuedConnection);
    for (const QString& flight : app.FlightsToOpen())
        QMetaObject::invokeMethod(
            &window, [&window, flight] { window.OpenFlight(flight); }, Qt::QueuedConnection);
    for (const QString& file : app.FilesToValidate())
        QMetaObject::invokeMethod(
            &window, [&window, file] { window.ReportSeal(file); }, Qt::QueuedConnection);
    return QApplication::exec();
}
