#pragma once
// The waypoints dialog's list: a view over the store's waypoint list through the store indexes
// a search leaves, formatted only for the rows the view asks for.

#include <array>
#include <string_view>
#include <vector>

#include "core/records/store.h"
#include "gui/base/text_table_model.h"

enum WaypointColumn : int {
    WPT_COL_NAME,
    WPT_COL_CODE,
    WPT_COL_COUNTRY,
    WPT_COL_LATITUDE,
    WPT_COL_LONGITUDE,
    WPT_COLUMN_COUNT,
};

inline constexpr std::array<TextColumn, WPT_COLUMN_COUNT> WAYPOINT_COLUMNS = {{
    {"Name", Qt::AlignLeft, 150},
    {"Code", Qt::AlignHCenter, 50},
    {"Country", Qt::AlignHCenter, 70},
    {"Latitude", Qt::AlignHCenter, 150},
    {"Longitude", Qt::AlignHCenter, 150},
}};

class WaypointListModel : public TextTableModel {
    Q_OBJECT
public:
    explicit WaypointListModel(const WaypointList& waypoints, QObject* parent = nullptr);

    // Shows the waypoints whose name contains `filter` (Latin-1, case-sensitive), all when it
    // is empty. Call after every change of the waypoint list.
    void Fill(std::string_view filter);
    // The store index of a row, -1 outside the rows.
    int StoreIndex(int row) const;
    const std::vector<int>& Rows() const { return rows_; }

private:
    int RowCount() const override { return int(rows_.size()); }
    QString CellText(int row, int column) const override;

    const WaypointList& waypoints_;
    std::vector<int> rows_;
};
