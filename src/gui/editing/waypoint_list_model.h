#pragma once
// The waypoints dialog's list: a view over the store's waypoint list through the store indexes
// a search leaves, formatted only for the rows the view asks for.

#include <QAbstractTableModel>
#include <array>
#include <string_view>
#include <vector>

#include "records/store.h"

enum WaypointColumn : int {
    WPT_COL_NAME,
    WPT_COL_CODE,
    WPT_COL_COUNTRY,
    WPT_COL_LATITUDE,
    WPT_COL_LONGITUDE,
    WPT_COLUMN_COUNT,
};

struct WaypointColumnLook {
    const char* header;
    int width;  // pixels before the fill fits the columns
    Qt::Alignment alignment;
};
inline constexpr std::array<WaypointColumnLook, WPT_COLUMN_COUNT> WAYPOINT_COLUMNS = {{
    {"Name", 150, Qt::AlignLeft},
    {"Code", 50, Qt::AlignHCenter},
    {"Country", 70, Qt::AlignHCenter},
    {"Latitude", 150, Qt::AlignHCenter},
    {"Longitude", 150, Qt::AlignHCenter},
}};

class WaypointListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WaypointListModel(const WaypointList& waypoints, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Shows the waypoints whose name contains `filter` (Latin-1, case-sensitive), all when it
    // is empty. Call after every change of the waypoint list.
    void Fill(std::string_view filter);
    // The store index of a row, -1 outside the rows.
    int StoreIndex(int row) const;
    const std::vector<int>& Rows() const { return rows_; }

private:
    const WaypointList& waypoints_;
    std::vector<int> rows_;
};
