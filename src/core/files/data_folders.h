#pragma once
// The folder tree under the base data location in which every file of the program lives.

#include <filesystem>

struct DataFolders {
    std::filesystem::path company;   // base + "/Ventamira"
    std::filesystem::path data;      // company + "/VtmConnect": the store file
    std::filesystem::path igc;       // downloaded IGC files
    std::filesystem::path config;    // data + "/VTM_CFG"
    std::filesystem::path settings;  // config + "/CONFIG": the settings file
    std::filesystem::path debug;     // config + "/DEBUG": the debug options file
    std::filesystem::path tasks;     // config + "/TASKS": the Task A and Task B files
};

// Forms the seven folders under `base` and creates those that are missing; existing folders
// are left as they are. A folder that cannot be created is not an error here: the file
// operations in it fail later with their own messages. An empty `base` (no data location
// known) gives empty paths and creates nothing. CreateDataFolders (records) also sweeps them.
DataFolders MakeDataFolders(const std::filesystem::path& base);

// The per-user generic data location as the GUI toolkit finds it: $XDG_DATA_HOME when it holds
// an absolute path, else $HOME/.local/share; empty when neither is known.
std::filesystem::path GenericDataLocation();
