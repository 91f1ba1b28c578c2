#pragma once
// Export of the settings, declaration and debug options files to the configuration folder of
// the recorder's USB drive or a pen drive.

#include <filesystem>
#include <functional>

#include "core/common/file_result.h"
#include "core/files/data_folders.h"
#include "core/records/debug_options.h"

struct ExportFlags {
    bool settings = false;
    bool taskA = false;
    bool taskB = false;
    bool debug = false;
};

// The root of the file system that holds `chosen` (the drive a picked folder lies on); empty
// when the path cannot be examined.
std::filesystem::path DriveRootOf(const std::filesystem::path& chosen);

// The root of the file system (the mount point) that holds a path; empty when it cannot be told.
using MountRootFinder = std::function<std::filesystem::path(const std::filesystem::path&)>;

// Where the export's folder goes for the folder the user chose: the root of the drive the folder
// lies on, so any folder on a pen drive exports to that drive. When the folder lies on the file
// system of the system root or of `home`, that root is no drive: the chosen folder itself takes
// its place, so nothing is ever written into "/" or "/home". Empty when the chosen folder's file
// system cannot be told (errno ENOENT).
std::filesystem::path ExportRootFor(const std::filesystem::path& chosen,
                                    const std::filesystem::path& home,
                                    const MountRootFinder& mountRootOf);

// Copies the selected files from the configuration folder into the same-named folder at
// `driveRoot` (VTM_CFG/CONFIG, VTM_CFG/TASKS, VTM_CFG/DEBUG) in the order settings, Task A,
// Task B, debug, creating folders as needed and replacing existing files. Each copy is flushed
// to the device before the next starts; the first failure stops the export and is the result.
FileResult CopyToDrive(const DataFolders& folders, const std::filesystem::path& driveRoot,
                       const ExportFlags& flags);
