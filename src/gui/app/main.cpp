// vtmconnect: the window through which a pilot works with the flight recorder.

#include <QApplication>
#include <QStandardPaths>

#include "app/dialogs.h"
#include "app/main_dlg.h"
#include "app/vtm_connect_app.h"

int main(int argc, char* argv[]) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("VTMConnect"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vtmconnect.svg")));

    CVtmConnectApp app(QApplication::arguments(),
                       QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QtDialogs dialogs;
    CMainDlg window(app, dialogs);
    window.show();
    return QApplication::exec();
}
