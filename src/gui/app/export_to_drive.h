#pragma once
// The export command: the export dialog, the folder picker, the local saves, the copy to the
// drive the chosen folder lies on, and the report.

#include <QString>
#include <functional>

#include "core/records/export.h"

class PageHost;
class QWidget;

inline constexpr char EXPORT_FOLDER_TITLE[] = "Select destination drive VTM_xxx_CFG drive or PenDrive";

// What the system tells of the drive a folder lies on; tests give their own.
struct DriveLookup {
    MountRootFinder mountRootOf;
    // The volume's label, empty when it has none.
    std::function<QString(const std::filesystem::path&)> volumeLabel;
};
// Both from the system's list of mounted volumes.
DriveLookup SystemDrives();

class CExportToDrive {
public:
    // `saveLocalFiles` brings the settings and declaration files up to date before the copy.
    CExportToDrive(PageHost& host, QWidget* parent, std::function<void()> saveLocalFiles);

    void SetDriveLookup(DriveLookup lookup) { drives_ = std::move(lookup); }

    void Run();

private:
    PageHost& host_;
    QWidget* parent_;
    std::function<void()> saveLocalFiles_;
    DriveLookup drives_;
};
