/*
 * Sets up the program's state at start: reads the command line, creates the data folders and loads
 * the store and both declarations from them. The steps depend on that order, since the record
 * paths are built from folders_. A problem with the store does not stop the start; its text is
 * kept in storeWarning_.
 */
#include "app/vtm_connect_app.h"

#include <ctime>

namespace {

constexpr int VERSION_TEXT_LENGTH = 3;

}  // namespace

CVtmConnectApp::CVtmConnectApp(const QStringList& arguments, const QString& dataLocation)
    : profile_(QSettings::NativeFormat, QSettings::UserScope, PROFILE_ORGANIZATION,
               PROFILE_APPLICATION) {
    // Starts at 1 because argument 0 is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Matches anywhere inside an argument, while the options below must match a whole one.
        if (arguments[i].contains(QLatin1String(DEBUG_SWITCH), Qt::CaseSensitive))
            debugMode_ = true;
        // An option given last has no value and is ignored. Repeated options add up, so two of
        // them list two ports in the order given.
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

QString CVtmConnectApp::VersionText() {
    return QStringLiteral(VTM_PRODUCT_VERSION).left(VERSION_TEXT_LENGTH);
}

void CVtmConnectApp::CreateFolders(const QString& dataLocation) {
    folders_ = CreateDataFolders(dataLocation.toStdString());
    // generic_string writes forward slashes on every platform, the form Qt uses for paths.
    dataFolder_ = QString::fromStdString(folders_.data.generic_string());
    configFolder_ = QString::fromStdString(folders_.config.generic_string());
}

void CVtmConnectApp::LoadRecords() {
    // Missing or unreadable files leave the store empty and the records zero-filled; a store
    // file that cannot be loaded is moved aside first, so that no later save replaces it.
    const std::filesystem::path storePath = folders_.data / STORE_FILE_NAME;
    // OpenStore runs first, as the inner argument, and its result decides the message.
    storeWarning_ = QString::fromLocal8Bit(
        StoreRescueMessage(storePath, OpenStore(store_, storePath, std::time(nullptr))));
    ReadDeclarationFile(taskA_, DeclarationPath('A'));
    ReadDeclarationFile(taskB_, DeclarationPath('B'));
}

std::filesystem::path CVtmConnectApp::DeclarationPath(char letter) const {
    // Any letter but 'B' gives the Task A file.
    return folders_.tasks / (letter == 'B' ? TASK_B_FILE_NAME : TASK_A_FILE_NAME);
}
