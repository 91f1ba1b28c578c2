/*
 * Joins the store's file name to the data folder; an empty path tells the caller to stop, the
 * reason being on stderr already.
 */
#include "store_path.h"

#include <cstdio>

#include "core/records/record_folders.h"
#include "core/records/store.h"

std::filesystem::path StorePath(const char* command) {
    const DataFolders folders = CreateDataFolders(GenericDataLocation());
    if (folders.data.empty()) {
        std::fprintf(stderr, "vtm %s: no data folder: neither XDG_DATA_HOME nor HOME is set\n",
                     command);
        return {};
    }
    return folders.data / STORE_FILE_NAME;
}
