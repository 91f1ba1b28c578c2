#pragma once
// The rows of the task point list, shared by the declaration page, the task editor and `vtm`:
// take-off, start, the turn points, finish, landing and a total row, with their texts.

#include <array>
#include <string>
#include <vector>

#include "core/records/declaration.h"

enum PointColumn : int {
    POINT_COL_LABEL,
    POINT_COL_NAME,
    POINT_COL_LATITUDE,
    POINT_COL_LONGITUDE,
    POINT_COL_DISTANCE,
    POINT_COL_COURSE,
    POINT_COL_ZONE,
    POINT_COLUMN_COUNT,
};

// Texts are Latin-1 bytes, as the record holds them.
struct PointRow {
    std::array<std::string, POINT_COLUMN_COUNT> cells;
    int slot;  // the point slot the row shows; -1 for the total row
};

// The zone in a few words ("S / 500 / 180", "L / 3000"); empty for a point without zone.
std::string ZoneSummaryText(const sObsZone& zone);

// Every row in list order. The total row is last: its only text is the task distance in km.
std::vector<PointRow> PointListRows(const sDecl& decl);

// The row of the finish and of the total row for the record's turn points.
int FinishRow(const sDecl& decl);
int TotalRow(const sDecl& decl);
