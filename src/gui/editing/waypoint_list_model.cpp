/*
 * Holds rows as indexes into the store's waypoints and formats a cell only on request. Fill has
 * the search rewrite the indexes within a model reset; CellText goes through StoreIndex, so a row
 * whose index lies past the end of the list shows blank instead of reading beyond it.
 */
#include "gui/editing/waypoint_list_model.h"

#include "core/common/field_text.h"
#include "core/editing/waypoint_search.h"
#include "core/records/coordinates.h"

WaypointListModel::WaypointListModel(const WaypointList& waypoints, QObject* parent)
    : TextTableModel(WAYPOINT_COLUMNS, HeaderAlignment::LikeColumn, parent),
      waypoints_(waypoints) {}

QString WaypointListModel::CellText(int row, int column) const {
    const int storeIndex = StoreIndex(row);
    if (storeIndex < 0) return {};
    const CUPWaypoint& w = *waypoints_[std::size_t(storeIndex)];
    switch (column) {
        case WPT_COL_NAME:
            return Latin1(WaypointName(w));
        case WPT_COL_CODE:
            return Latin1(FieldText(w.code));
        case WPT_COL_COUNTRY:
            return Latin1(FieldText(w.country));
        case WPT_COL_LATITUDE:
            return Latin1(FormatLatitude(w.latitude));
        case WPT_COL_LONGITUDE:
            return Latin1(FormatLongitude(w.longitude));
        default:
            return {};
    }
}

void WaypointListModel::Fill(std::string_view filter) {
    beginResetModel();
    FilterWaypoints(waypoints_, filter, rows_);
    endResetModel();
}

// Accepts -1 as a row, so callers can pass on a missing selection without testing it first.
int WaypointListModel::StoreIndex(int row) const {
    if (row < 0 || std::size_t(row) >= rows_.size()) return -1;
    const int index = rows_[std::size_t(row)];
    // A row may outlive its waypoint until the next Fill.
    return std::size_t(index) < waypoints_.size() ? index : -1;
}
