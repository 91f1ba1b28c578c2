#pragma once
// The saved widths of the lists' columns, one value of MAX_LIST_COLUMNS little-endian 32-bit
// widths per list, as the profile has always kept them.

#include <array>
#include <cstdint>

#include "gui/base/page_host.h"

class QSettings;

inline constexpr char COLUMN_WIDTHS_GROUP[] = "Software/Ventamira/ListViewColumnHeight";
inline constexpr std::array<const char*, COLUMN_LIST_COUNT> COLUMN_LIST_NAMES = {
    "TaskA", "TaskB", "FlightList", "WaypointsList", "TasksList", "TaskEditor"};
using ColumnWidths = std::array<std::array<std::int32_t, MAX_LIST_COLUMNS>, COLUMN_LIST_COUNT>;

// Zero where nothing, or too little, was saved.
ColumnWidths ReadColumnWidths(QSettings& profile);
void WriteColumnWidths(QSettings& profile, const ColumnWidths& widths);
