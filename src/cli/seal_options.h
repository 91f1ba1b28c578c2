#pragma once
// What the commands that check seals share: the --key-table option and the exit codes of IGC
// validation programs.

#include "core/flights/key_table.h"

class CliOptions;

inline constexpr int EXIT_ALL_VALID = 0;
inline constexpr int EXIT_SEAL_FAILED = 1;
inline constexpr int EXIT_UNREADABLE = 2;  // a file could not be read, stored or checked

// The built-in keys, or the key table named by --key-table; false with the reason printed.
bool TakeSealKeys(const char* command, const CliOptions& options, SealKeys& keys);
