#pragma once
// The data folders as the program starts with them: made where missing, and rid of what saves
// of our files that never finished left in them.

#include <filesystem>

#include "core/files/data_folders.h"

// MakeDataFolders, then the temporary files of saves of the store, the settings, the debug
// options and the declarations (with their header texts) that never finished are removed.
DataFolders CreateDataFolders(const std::filesystem::path& base);
