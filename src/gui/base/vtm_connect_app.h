#pragma once
// The application object: folder paths, version text, debug mode, extra port paths and the
// per-user profile store, set up once before the main window exists.

#include <QSettings>
#include <QString>
#include <QStringList>

#include "core/files/synced_file.h"
#include "core/records/declaration.h"
#include "core/records/record_folders.h"
#include "core/records/store.h"

inline constexpr char PROFILE_ORGANIZATION[] = "Ventamira VTM Connect";
inline constexpr char PROFILE_APPLICATION[] = "VtmConnect";
inline constexpr char PROFILE_SECTION[] = "Config";
inline constexpr char PROFILE_COM_PORT[] = "ComPort";
inline constexpr char PROFILE_BAUD_RATE[] = "BaudRate";
// A key table file (the maker's, for real recorders) that replaces the built-in test table.
inline constexpr char PROFILE_KEY_TABLE[] = "KeyTable";
inline constexpr char DEBUG_SWITCH[] = "debug";
inline constexpr char PORT_OPTION[] = "--port";
inline constexpr char CONNECT_OPTION[] = "--connect";
inline constexpr char FLIGHT_OPTION[] = "--flight";      // an IGC file to show in the flight view
inline constexpr char VALIDATE_OPTION[] = "--validate";  // an IGC file whose seal to check

class CVtmConnectApp {
public:
    // `arguments` as the program received them, the program name first. `dataLocation` is the
    // base of the data folder tree; when empty the folder names form relative paths.
    CVtmConnectApp(const QStringList& arguments, const QString& dataLocation);
    CVtmConnectApp(const CVtmConnectApp&) = delete;
    CVtmConnectApp& operator=(const CVtmConnectApp&) = delete;

    // What the whole Qt program shares: the window icon. It sets no application display name,
    // which the platform would append to every window's caption.
    static void SetUpQtApplication();

    // The first three characters of the build's product version ("1.3" of 1.3.0.0).
    static QString VersionText();

    const QString& DataFolder() const { return dataFolder_; }
    const QString& ConfigFolder() const { return configFolder_; }
    // Every folder of the tree, for the pages that read and write files in them.
    const DataFolders& Folders() const { return folders_; }
    bool DebugMode() const { return debugMode_; }
    // Port paths named with --port, offered in the COM box after the machine's ports.
    const QStringList& ExtraPorts() const { return extraPorts_; }
    // --connect: connect to the selected port as soon as the window is up.
    bool ConnectAtStart() const { return connectAtStart_; }
    const QStringList& FlightsToOpen() const { return flightsToOpen_; }
    const QStringList& FilesToValidate() const { return filesToValidate_; }

    QSettings& Profile() { return profile_; }

    WaypointStore& Store() { return store_; }
    // The store file as the program last read or wrote it.
    SyncedFile& StoreFile() { return storeFile_; }
    // What the user must be told about the store file found at start-up; empty when all went
    // well.
    const QString& StoreWarning() const { return storeWarning_; }
    // 'A' or 'B'.
    sDecl& Declaration(char letter) { return letter == 'B' ? taskB_ : taskA_; }
    std::filesystem::path DeclarationPath(char letter) const;
    SyncedFile& DeclarationFile(char letter) { return letter == 'B' ? taskBFile_ : taskAFile_; }

private:
    void CreateFolders(const QString& dataLocation);
    void LoadRecords();

    DataFolders folders_;
    QString dataFolder_;
    QString configFolder_;
    bool debugMode_ = false;
    QStringList extraPorts_;
    bool connectAtStart_ = false;
    QStringList flightsToOpen_;
    QStringList filesToValidate_;
    QSettings profile_;
    WaypointStore store_;
    SyncedFile storeFile_;
    QString storeWarning_;
    sDecl taskA_{};
    sDecl taskB_{};
    SyncedFile taskAFile_;
    SyncedFile taskBFile_;
};
