/*
 * Turns a declaration into the text cells of the task point list. PointListRows fetches the legs
 * once and passes them to the row builder, which picks the leg ending at its own slot. From
 * take-off to landing a row's index equals its point slot, so the finish row worked out from the
 * turn-point count also serves as a slot index. The total row comes after them and has no slot.
 */
#include "core/editing/point_list.h"

#include <algorithm>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/task_geometry.h"
#include "core/records/coordinates.h"

namespace {

// Distance and course cells when a leg of the task ends at the row's point.
PointRow Row(std::string label, const sDecl& decl, int slot, const std::vector<CourseLeg>& legs,
             bool measured) {
    const sTaskPoint& point = decl.points[slot];
    PointRow row{{}, slot};
    row.cells[POINT_COL_LABEL] = std::move(label);
    row.cells[POINT_COL_NAME] = FieldText(point.name);
    row.cells[POINT_COL_LATITUDE] = FormatLatitude(point.latitude);
    row.cells[POINT_COL_LONGITUDE] = FormatLongitude(point.longitude);
    // Searched by the slot a leg ends at, not by position in `legs`; a slot where no leg ends
    // keeps empty distance and course cells.
    const auto leg = std::find_if(legs.begin(), legs.end(), [&](const CourseLeg& l) {
        return l.to == static_cast<std::size_t>(slot);
    });
    if (measured && leg != legs.end()) {
        // Metres become kilometres, so 12340 gives "12.34"; a course of 7.2 is padded to "007".
        row.cells[POINT_COL_DISTANCE] = FormatText("%4.2f", leg->figures.distance * 0.001);
        row.cells[POINT_COL_COURSE] = FormatText("%03.0f", leg->figures.course);
    }
    row.cells[POINT_COL_ZONE] = ZoneSummaryText(point.zone);
    return row;
}

}  // namespace

std::string ZoneSummaryText(const sObsZone& zone) {
    const int r1 = static_cast<int>(zone.R1());
    // Tested before the style, so a line of whatever style shows its radius alone.
    if (zone.LineOnly()) return FormatText("L / %d", r1);
    // The angle is held in tenths of a degree: 1800 shows as 180.
    const int a1 = static_cast<int>(zone.A1() / 10);
    switch (zone.Style()) {
        case ZONE_FIXED:
            return FormatText("Fix / %d / %d", r1, a1);
        case ZONE_SYMMETRICAL:
            return FormatText("S / %d / %d", r1, a1);
        case ZONE_TO_NEXT:
            return FormatText("To next / %d / %d", r1, a1);
        case ZONE_TO_PREVIOUS:
            return FormatText("To prev / %d / %d", r1, a1);
        case ZONE_TO_START:
            return FormatText("To start / %d / %d", r1, a1);
        default:
            return {};
    }
}

int FinishRow(const sDecl& decl) {
    // Take-off and start fill rows 0 and 1. With three turn points in rows 2 to 4 the finish is
    // row 5, the landing 6 and the total 7.
    return static_cast<int>(ListedTurnPoints(decl)) + 2;
}

int TotalRow(const sDecl& decl) {
    return FinishRow(decl) + 2;
}

std::vector<PointRow> PointListRows(const sDecl& decl) {
    const int finish = FinishRow(decl);
    const std::vector<CourseLeg> legs = TaskLegs(decl);
    std::vector<PointRow> rows;
    rows.reserve(static_cast<std::size_t>(TotalRow(decl)) + 1);
    // Take-off, start and landing rows show no leg; the landing's still counts in the total.
    rows.push_back(Row("Take off", decl, 0, legs, false));
    rows.push_back(Row("Start", decl, 1, legs, false));
    for (int slot = 2; slot < finish; ++slot)
        rows.push_back(Row(FormatText("  Point %2d", slot - 1), decl, slot, legs, true));
    rows.push_back(Row("Finish", decl, finish, legs, true));
    rows.push_back(Row("Landing", decl, finish + 1, legs, false));
    PointRow totalRow{{}, -1};
    totalRow.cells[POINT_COL_DISTANCE] = FormatText("%4.2f", TaskDistance(decl) / 1000.0);
    rows.push_back(std::move(totalRow));
    return rows;
}
