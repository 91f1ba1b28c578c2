#include "editing/point_list.h"

#include "editing/task_geometry.h"
#include "link/format_text.h"
#include "records/coordinates.h"
#include "records/field_text.h"

namespace {

// Distance and course cells only when the leg has a named end point and both ends a position.
PointRow Row(std::string label, const sDecl& decl, int slot, int previousSlot) {
    const sTaskPoint& point = decl.points[slot];
    PointRow row{{}, slot};
    row.cells[POINT_COL_LABEL] = std::move(label);
    row.cells[POINT_COL_NAME] = FieldText(point.name);
    row.cells[POINT_COL_LATITUDE] = FormatLatitude(point.latitude);
    row.cells[POINT_COL_LONGITUDE] = FormatLongitude(point.longitude);
    if (previousSlot >= 0 && !row.cells[POINT_COL_NAME].empty()) {
        const sTaskPoint& previous = decl.points[previousSlot];
        if (!CoordinatesUnset(point) && !CoordinatesUnset(previous)) {
            const LegFigures leg = LegDistanceAndCourse(previous, point);
            row.cells[POINT_COL_DISTANCE] = FormatText("%4.2f", leg.distance * 0.001);
            row.cells[POINT_COL_COURSE] = FormatText("%03.0f", leg.course);
        }
    }
    row.cells[POINT_COL_ZONE] = ZoneSummaryText(point.zone);
    return row;
}

}  // namespace

std::string ZoneSummaryText(const sObsZone& zone) {
    const int r1 = static_cast<int>(zone.R1());
    if (zone.LineOnly()) return FormatText("L / %d", r1);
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
    return static_cast<int>(ListedTurnPoints(decl)) + 2;
}

int TotalRow(const sDecl& decl) {
    return FinishRow(decl) + 2;
}

std::vector<PointRow> PointListRows(const sDecl& decl) {
    constexpr int NONE = -1;
    const int finish = FinishRow(decl);
    std::vector<PointRow> rows;
    rows.reserve(static_cast<std::size_t>(TotalRow(decl)) + 1);
    rows.push_back(Row("Take off", decl, 0, NONE));
    rows.push_back(Row("Start", decl, 1, NONE));
    for (int slot = 2; slot < finish; ++slot)
        rows.push_back(Row(FormatText("  Point %2d", slot - 1), decl, slot, slot - 1));
    rows.push_back(Row("Finish", decl, finish, finish - 1));
    rows.push_back(Row("Landing", decl, finish + 1, NONE));
    PointRow total{{}, NONE};
    total.cells[POINT_COL_DISTANCE] = FormatText("%4.2f", TaskDistance(decl) / 1000.0);
    rows.push_back(std::move(total));
    return rows;
}
