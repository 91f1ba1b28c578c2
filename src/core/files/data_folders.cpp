#include "core/files/data_folders.h"

#include <cstdlib>
#include <string>
#include <system_error>

DataFolders MakeDataFolders(const std::filesystem::path& base) {
    if (base.empty()) return {};
    DataFolders folders;
    folders.company = base / "Ventamira";
    folders.data = folders.company / "VtmConnect";
    folders.igc = folders.data / "IGC";
    folders.config = folders.data / "VTM_CFG";
    folders.settings = folders.config / "CONFIG";
    folders.debug = folders.config / "DEBUG";
    folders.tasks = folders.config / "TASKS";
    // The base itself may be missing on a fresh account (~/.local/share), so parents are made
    // too; failures are left to the file operations that follow.
    for (const auto* folder : {&folders.company, &folders.data, &folders.igc, &folders.config,
                               &folders.settings, &folders.debug, &folders.tasks}) {
        std::error_code error;
        std::filesystem::create_directories(*folder, error);
    }
    return folders;
}

std::filesystem::path GenericDataLocation() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local/share";
    return {};
}
