#pragma once
// Where `vtm` finds the waypoint and task store.

#include <filesystem>

// The store file of the data folder (the folders are created when missing), or an empty path
// with the reason printed.
std::filesystem::path StorePath(const char* command);
