/*
 * Reads the command line, sets up the data folders and loads the waypoint store and both task
 * declarations before a window needs them. The constructor runs these steps in that order, since
 * the file paths come from folders_. Each file is read through ReadOwnedFile, which leaves a
 * synced mark for later saves to compare against.
 */
#include "gui/base/vtm_connect_app.h"

#include <QApplication>
#include <QIcon>
#include <ctime>

#include "gui/base/owned_file_save.h"

CVtmConnectApp::CVtmConnectApp(const QStringList& arguments, const QString& dataLocation)
    : profile_(QSettings::NativeFormat, QSettings::UserScope, PROFILE_ORGANIZATION,
               PROFILE_APPLICATION) {
    // Starts at 1 to pass over the program name. An option that takes a value is ignored when it
    // comes last; one given twice adds two entries.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].contains(QLatin1String(DEBUG_SWITCH), Qt::CaseSensitive))
            debugMode_ = true;
        if (arguments[i] == QLatin1String(PORT_OPTION) && i + 1 < arguments.size())
            extraPorts_.append(arguments[i + 1]);
        if (arguments[i] == QLatin1String(CONNECT_OPTION)) connectAtStart_ = true;
        if (arguments[i] == QLatin1String(FLIGHT_OPTION) && i + 1 < arguments.size())
            flightsToOpen_.append(arguments[i + 1]);
        if (arguments[i] == QLatin1String(VALIDATE_OPTION) && i + 1 < arguments.size())
            filesToValidate_.append(arguments[i + 1]);
    }
    CreateFolders(dataLocation);
    LoadRecords();
}

void CVtmConnectApp::SetUpQtApplication() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vtmconnect.svg")));
}

QString CVtmConnectApp::VersionText() {
    return QStringLiteral(VTM_VERSION_TEXT);
}

void CVtmConnectApp::CreateFolders(const QString& dataLocation) {
    folders_ = CreateDataFolders(dataLocation.toStdString());
    dataFolder_ = QString::fromStdString(folders_.data.generic_string());
    configFolder_ = QString::fromStdString(folders_.config.generic_string());
}

void CVtmConnectApp::LoadRecords() {
    // Missing or unreadable files leave the store empty and the records zero-filled; a store
    // file that cannot be loaded is moved aside first, so that no later save replaces it.
    storeFile_ = SyncedFile(folders_.data / STORE_FILE_NAME);
    // The warning is made inside the read, so the store file is opened, and if need be moved
    // aside, while the lock is held, if it could be taken.
    ReadOwnedFile(
        storeFile_,
        [this] {
            storeWarning_ = QString::fromLocal8Bit(StoreRescueMessage(
                storeFile_.Path(), OpenStore(store_, storeFile_.Path(), std::time(nullptr))));
        },
        [this] { return StoreFileText(store_); });
    for (const char letter : {'A', 'B'}) {
        SyncedFile& file = DeclarationFile(letter);
        // The path must be set first: both the lock and the read below use it.
        file = SyncedFile(DeclarationPath(letter));
        sDecl& decl = Declaration(letter);
        ReadOwnedFile(
            file, [&] { ReadDeclarationFile(decl, file.Path()); },
            [&] { return DeclarationFileText(decl); });
    }
}

std::filesystem::path CVtmConnectApp::DeclarationPath(char letter) const {
    return folders_.tasks / (letter == 'B' ? TASK_B_FILE_NAME : TASK_A_FILE_NAME);
}
