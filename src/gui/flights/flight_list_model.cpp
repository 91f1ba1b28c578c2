#include "flights/flight_list_model.h"

namespace {

constexpr char DOWNLOADED_TIP[] = "In the IGC folder";

}  // namespace

FlightListModel::FlightListModel(QObject* parent)
    : QAbstractTableModel(parent), downloadedIcon_(QStringLiteral(":/icons/downloaded.svg")) {}

int FlightListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int FlightListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FLIGHT_COLUMN_COUNT;
}

QVariant FlightListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = At(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return row.texts[index.column()];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(FLIGHT_COLUMNS[index.column()].alignment | Qt::AlignVCenter);
        case Qt::DecorationRole:
            if (index.column() == COLUMN_ID && row.downloaded) return downloadedIcon_;
            return {};
        case Qt::ToolTipRole:
            if (index.column() == COLUMN_ID && row.downloaded)
                return QString::fromLatin1(DOWNLOADED_TIP);
            return {};
        default:
            return {};
    }
}

QVariant FlightListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= FLIGHT_COLUMN_COUNT) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(FLIGHT_COLUMNS[section].header);
    return {};
}

void FlightListModel::Clear() {
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FlightListModel::InsertAtTop(const FlightRowTexts& texts, const sFileEntry& entry,
                                  bool downloaded) {
    beginInsertRows({}, 0, 0);
    Row& row = rows_.emplace_back();
    // Record texts are the recorder's single-byte texts.
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c)
        row.texts[c] = QString::fromLatin1(texts[c].data(), qsizetype(texts[c].size()));
    row.entry = entry;
    row.downloaded = downloaded;
    endInsertRows();
}

void FlightListModel::MarkDownloaded(const std::function<bool(const sFileEntry&)>& isDownloaded) {
    for (int r = 0; r < rowCount(); ++r) {
        Row& row = rows_[rows_.size() - 1 - std::size_t(r)];
        const bool downloaded = isDownloaded(row.entry);
        if (downloaded == row.downloaded) continue;
        row.downloaded = downloaded;
        const QModelIndex id = index(r, COLUMN_ID);
        emit dataChanged(id, id, {Qt::DecorationRole, Qt::ToolTipRole});
    }
}
