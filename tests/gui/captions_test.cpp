// Captions reach the screen as the windows give them: the program sets no display name for the
// platform to append, and message boxes carry the program's name as their own title.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "gui/app/dialogs.h"
#include "gui/base/vtm_connect_app.h"

TEST(CaptionsTest, TheProgramSetsNoDisplayName) {
    const QString name = QCoreApplication::applicationName();
    CVtmConnectApp::SetUpQtApplication();
    // Without a display name of its own the application reports its name, whatever that is.
    for (const QString& probe : {QStringLiteral("probe-one"), QStringLiteral("probe-two")}) {
        QCoreApplication::setApplicationName(probe);
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), probe);
    }
    QCoreApplication::setApplicationName(name);
}

TEST(CaptionsTest, MessageBoxesAreTitledWithTheProgramsName) {
    SyncedFile storeFile;
    QtDialogs dialogs(storeFile);
    const std::function<void()> boxes[] = {
        [&] { dialogs.ShowMessage(nullptr, QStringLiteral("message")); },
        [&] { dialogs.ShowWarning(nullptr, QStringLiteral("warning")); },
        [&] { dialogs.ShowWarning(nullptr, QStringLiteral("warning"), QStringLiteral("why")); },
        [&] {
            dialogs.ShowMessageOffering(nullptr, QStringLiteral("offer"), QStringLiteral("Open"),
                                        false);
        },
    };
    for (const auto& show : boxes) {
        QString title;
        QTimer::singleShot(0, [&title] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                    title = box->windowTitle();
                    box->done(0);
                }
        });
        show();
        EXPECT_EQ(title, QStringLiteral("VTMConnect"));
    }
}
