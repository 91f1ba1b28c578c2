#include "core/records/record_folders.h"

#include <string>

#include "core/files/atomic_file.h"
#include "core/records/debug_options.h"
#include "core/records/declaration.h"
#include "core/records/store.h"
#include "core/records/vtm_config.h"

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
    const DataFolders folders = MakeDataFolders(base);
    if (!base.empty()) RemoveSaveLeftovers(folders);
    return folders;
}
