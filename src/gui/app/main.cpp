// vtmconnect: the window through which a pilot works with the flight recorder.

#include <QApplication>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>

#include "gui/app/dialogs.h"
#include "gui/app/main_dlg.h"
#include "gui/app/my_toolbar.h"
#include "gui/base/vtm_connect_app.h"

namespace {

constexpr char USAGE[] =
    "Usage: vtmconnect [--port PATH] [--connect] [--flight FILE] [--validate FILE] [debug]\n"
    "       vtmconnect --help | --version\n\n"
    "The window through which a pilot works with the KX-5 flight recorder.\n\n"
    "  --port PATH      add a port path (such as a pseudo-terminal of vtm-recorder-sim) to the\n"
    "                   port box and select it\n"
    "  --connect        connect to the selected port as soon as the window is up\n"
    "  --flight FILE    open the IGC file in the flight view\n"
    "  --validate FILE  check the electronic seal of the IGC file\n"
    "  debug            (any argument containing \"debug\") add the Debuging page\n"
    "  -h, --help       print this help and end\n"
    "  --version        print the version and end\n";

// The first of --help and --version among the arguments, a value of an option aside (a file
// may be named "--help"); null when neither is asked for.
const char* AnswerAsked(int argc, char* argv[]) {
    // Starts at 1, past the program's name.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
            std::strcmp(argument, "--version") == 0)
            return argument;
        // Steps over the option's value: in "--flight --help" i goes from 1 to 2 here and to 3 in
        // the loop's own step, so the value is never compared and null is returned. An option
        // standing last moves i beyond argc, which ends the loop.
        for (const char* option : {PORT_OPTION, FLIGHT_OPTION, VALIDATE_OPTION})
            if (std::strcmp(argument, option) == 0) ++i;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before the application starts, so that they need no display.
    if (const char* asked = AnswerAsked(argc, argv)) {
        if (std::strcmp(asked, "--version") == 0)
            std::printf("vtmconnect %s\n", CVtmConnectApp::VersionText().toUtf8().constData());
        else
            std::fputs(USAGE, stdout);
        return 0;
    }
    // Has to exist before QApplication::arguments() is asked below; it also takes out the options
    // Qt itself understands.
    QApplication qtApp(argc, argv);
    CVtmConnectApp::SetUpQtApplication();

    CVtmConnectApp app(QApplication::arguments(),
                       QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // The window keeps references to `app` and `dialogs`; declared before it, they are destroyed
    // after it.
    QtDialogs dialogs(app.StoreFile());
    CMainDlg window(app, dialogs);
    window.show();
    // Queued calls wait until exec() runs the event loop and then start in the order posted: a
    // store warning from the window's constructor, the connection, the flights, the seal checks.
    if (app.ConnectAtStart())
        QMetaObject::invokeMethod(
            &window, [&window] { window.OnCommand(ID_CONNECT); }, Qt::QueuedConnection);
    // `flight` is captured by value, because the loop's reference is gone when the call runs.
    for (const QString& flight : app.FlightsToOpen())
        QMetaObject::invokeMethod(
            &window, [&window, flight] { window.OpenFlight(flight); }, Qt::QueuedConnection);
    for (const QString& file : app.FilesToValidate())
        QMetaObject::invokeMethod(
            &window, [&window, file] { window.ReportSeal(file); }, Qt::QueuedConnection);
    return QApplication::exec();
}
