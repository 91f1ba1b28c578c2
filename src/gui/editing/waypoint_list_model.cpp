#include "editing/waypoint_list_model.h"

#include "editing/waypoint_search.h"
#include "records/coordinates.h"
#include "records/field_text.h"

namespace {

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace

WaypointListModel::WaypointListModel(const WaypointList& waypoints, QObject* parent)
    : QAbstractTableModel(parent), waypoints_(waypoints) {}

int WaypointListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int WaypointListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : WPT_COLUMN_COUNT;
}

QVariant WaypointListModel::data(const QModelIndex& index, int role) const {
    const int storeIndex = index.isValid() ? StoreIndex(index.row()) : -1;
    if (storeIndex < 0) return {};
    const __CUPWaypoint& w = *waypoints_[std::size_t(storeIndex)];
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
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
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(WAYPOINT_COLUMNS[std::size_t(index.column())].alignment |
                                       Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant WaypointListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= WPT_COLUMN_COUNT) return {};
    const WaypointColumnLook& look = WAYPOINT_COLUMNS[std::size_t(section)];
    if (role == Qt::DisplayRole) return QString::fromLatin1(look.header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(look.alignment | Qt::AlignVCenter);
    return {};
}

void WaypointListModel::Fill(std::string_view filter) {
    beginResetModel();
    FilterWaypoints(waypoints_, filter, rows_);
    endResetModel();
}

int WaypointListModel::StoreIndex(int row) const {
    if (row < 0 || std::size_t(row) >= rows_.size()) return -1;
    const int index = rows_[std::size_t(row)];
    // A row may outlive its waypoint until the next Fill.
    return std::size_t(index) < waypoints_.size() ? index : -1;
}
