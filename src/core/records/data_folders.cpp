#include "records/data_folders.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "records/atomic_file.h"
#include "records/debug_options.h"
#include "records/declaration.h"
#include "records/store.h"
#include "records/vtm_config.h"

namespace {

// A save killed midway leaves its temporary file (as large as the file itself) that nothing
// else would ever remove.
void RemoveSaveLeftovers(const DataFolders& folders) {
    RemoveWriteLeftovers(folders.data, {STORE_FILE_NAME});
    RemoveWriteLeftovers(folders.settings, {SETTINGS_FILE_NAME});
    RemoveWriteLeftovers(folders.debug, {DEBUG_OPTIONS_FILE_NAME});
    const std::string headerA = HeaderTextPath(TASK_A_FILE_NAME).string();
    const std::string headerB = HeaderTextPath(TASK_B_FILE_NAME).string();
    RemoveWriteLeftovers(folders.tasks, {TASK_A_FILE_NAME, TASK_B_FILE_NAME, headerA, headerB});
}

}  // namespace

DataFolders CreateDataFolders(const std::filesystem::path& base) {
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
    RemoveSaveLeftovers(folders);
    return folders;
}

std::filesystem::path GenericDataLocation() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local/share";
    return {};
}
