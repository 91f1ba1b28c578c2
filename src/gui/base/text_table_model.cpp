/*
 * Answers a Qt view's questions about a read-only table from a fixed span of columns and the row
 * count and cell texts a derived class supplies. Indexes are checked against both counts here, so
 * CellText and CellData are asked about cells that exist.
 */
#include "gui/base/text_table_model.h"

TextTableModel::TextTableModel(std::span<const TextColumn> columns, HeaderAlignment headers,
                               QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), headers_(headers) {}

QString TextTableModel::Text(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= int(columns_.size())) return {};
    return CellText(row, column);
}

// A valid parent is a cell, and cells have no children in a flat table; answering with the row
// count there would make it look like a tree.
int TextTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= int(columns_.size()))
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return CellText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Column(index.column()).alignment | Qt::AlignVCenter);
        default:
            return CellData(index.row(), index.column(), role);
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(Column(section).title);
    if (role == Qt::ToolTipRole && Column(section).tip != nullptr)
        return QString::fromLatin1(Column(section).tip);
    // Centred headers get no answer for this role, which leaves the placing to Qt.
    if (role == Qt::TextAlignmentRole && headers_ == HeaderAlignment::LikeColumn)
        return QVariant::fromValue(Column(section).alignment | Qt::AlignVCenter);
    return {};
}

QVariant TextTableModel::CellData(int, int, int) const {
    return {};
}
