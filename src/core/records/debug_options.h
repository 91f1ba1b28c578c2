#pragma once
// The recorder's debug options: their names and bit numbers, and the debug options file
// "VtmDebug.txt" that carries the chosen ones to the recorder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/file_result.h"

inline constexpr const char* DEBUG_OPTIONS_FILE_NAME = "VtmDebug.txt";

struct DebugOption {
    std::string_view name;  // at most 31 characters
    int bit;
};

// In the order of the check list and of the file's lines. Bits 21, 22, 23 and 31 have no option.
inline constexpr std::array<DebugOption, 28> DEBUG_OPTIONS = {{
    {"DBG_NOTHING", 0},     {"DBG_OUT_FILE", 1},
    {"DBG_OUT_UART2", 2},   {"DBG_OUT_UART5", 3},
    {"DBG_SYSINFO", 4},     {"DBG_MEMORY", 5},
    {"DBG_NAV_LOG", 6},     {"DBG_LOG_STRUCT", 7},
    {"DBG_IGC", 8},         {"DBG_NMEA", 9},
    {"DBG_FILE_SYS", 10},   {"DBG_RSA", 11},
    {"DBG_SYS_INIT", 12},   {"DBG_CMD", 13},
    {"DBG_ERRORS", 14},     {"DBG_USB", 15},
    {"DBG_PROTOCOL", 16},   {"DBG_TASK", 17},
    {"DBG_TASK_TEST", 18},  {"DBG_ONE_SECOND", 19},
    {"DBG_LOG_CALC", 20},   {"DBG_DEBUG_DRIVE_VISIBLE", 24},
    {"DBG_BLOCK_UART", 25}, {"DBG_BLINK_GPS", 26},
    {"DBG_LOG_WAV", 27},    {"DBG_LOG_FFT", 28},
    {"DBG_LOG_NMEA", 29},   {"DBG_LOG_ALWAYS", 30},
}};

// One line per option, LF-ended: "NAME\t\tBIT" when its bit is set in `mask`, else the same
// line behind "//".
std::string DebugOptionsText(std::uint32_t mask);

// The mask a file's text sets: every line whose first token (tabs and blanks separate tokens)
// does not begin with "/" and which has a second token sets bit (that number modulo 32). The
// names are not compared with the table.
std::uint32_t ParseDebugOptions(std::string_view text);

// 1 with `mask` set from the file, -1 when it cannot be opened (mask untouched).
int ReadDebugOptionsFile(const std::filesystem::path& path, std::uint32_t& mask);
// Replaces the file atomically (errno set too on failure).
FileResult WriteDebugOptionsFile(const std::filesystem::path& path, std::uint32_t mask);
