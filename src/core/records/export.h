#pragma once
// Export of the settings, declaration and debug options files to the configuration folder of
// the recorder's USB drive or a pen drive.

#include <filesystem>

#include "records/data_folders.h"

inline constexpr const char* DEBUG_OPTIONS_FILE_NAME = "VtmDebug.txt";

struct ExportFlags {
    bool settings = false;
    bool taskA = false;
    bool taskB = false;
    bool debug = false;
};

// The root of the file system that holds `chosen` (the drive a picked folder lies on); empty
// when the path cannot be examined.
std::filesystem::path DriveRootOf(const std::filesystem::path& chosen);

// Copies the selected files from the configuration folder into the same-named folder at
// `driveRoot` (VTM_CFG/CONFIG, VTM_CFG/TASKS, VTM_CFG/DEBUG) in the order settings, Task A,
// Task B, debug, creating folders as needed and replacing existing files. Each copy is flushed
// to the device before the next starts; the first failure stops the export. 1 when every
// selected file was copied, else 0 (errno tells why).
int CopyToDrive(const DataFolders& folders, const std::filesystem::path& driveRoot,
                const ExportFlags& flags);
