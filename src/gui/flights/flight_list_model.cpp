/*
 * Keeps rows in arrival order and mirrors the row number on access, so a plain append appears as a
 * new row 0. Changes are announced to the views in row numbers, not in vector positions.
 */
#include "flights/flight_list_model.h"

namespace {

constexpr char DOWNLOADED_TIP[] = "In the IGC folder";

}  // namespace

FlightListModel::FlightListModel(QObject* parent)
    // The flights list leaves its titles centred.
    : TextTableModel(FLIGHT_COLUMNS, HeaderAlignment::Centred, parent),
      downloadedIcon_(QStringLiteral(":/icons/downloaded.svg")) {}

QVariant FlightListModel::CellData(int row, int column, int role) const {
    if (role == FLIGHT_SORT_ROLE) {
        // Columns with a numeric key sort by number; the others sort by text, ignoring case.
        if (const auto key = FileEntrySortKey(At(row).entry, column)) return qlonglong(*key);
        return At(row).texts[column].toCaseFolded();
    }
    if (column != COLUMN_FILE || !At(row).downloaded) return {};
    if (role == Qt::DecorationRole) return downloadedIcon_;
    if (role == Qt::ToolTipRole) return QString::fromLatin1(DOWNLOADED_TIP);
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
    // Announced at row 0 although the row goes to the vector's end, because the mirrored numbering
    // puts it there.
    beginInsertRows({}, 0, 0);
    Row& row = rows_.emplace_back();
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) row.texts[c] = Latin1(texts[c]);
    row.entry = entry;
    row.downloaded = downloaded;
    endInsertRows();
}

void FlightListModel::MarkDownloaded(const std::function<bool(const sFileEntry&)>& isDownloaded) {
    for (int r = 0; r < rowCount(); ++r) {
        // With three rows, row 0 is rows_[2].
        Row& row = rows_[rows_.size() - 1 - std::size_t(r)];
        const bool downloaded = isDownloaded(row.entry);
        // Unchanged rows send no signal, which spares needless repaints.
        if (downloaded == row.downloaded) continue;
        row.downloaded = downloaded;
        const QModelIndex file = index(r, COLUMN_FILE);
        emit dataChanged(file, file, {Qt::DecorationRole, Qt::ToolTipRole});
    }
}
