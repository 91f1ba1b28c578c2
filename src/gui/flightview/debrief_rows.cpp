/*
 * Builds the read-only text tables, the scrolling layouts and the duration texts that the flight
 * view's debrief panes are made of; rows are moved into a model that its table owns.
 */
#include "gui/flightview/debrief_rows.h"

#include <QHeaderView>
#include <QScrollArea>

#include "gui/base/record_table.h"

namespace {

constexpr int ROW_PADDING = 6;

}  // namespace

DebriefRowsModel::DebriefRowsModel(std::span<const TextColumn> columns,
                                   std::vector<QStringList> rows, QObject* parent)
    : TextTableModel(columns, HeaderAlignment::LikeColumn, parent), rows_(std::move(rows)) {}

QString DebriefRowsModel::CellText(int row, int column) const {
    // A row shorter than the column list shows blank cells, since QStringList::value gives an
    // empty string past the end; the row index itself is not checked.
    return rows_[std::size_t(row)].value(column);
}

QVariant DebriefRowsModel::CellData(int row, int column, int role) const {
    if (role == Qt::ToolTipRole) return CellText(row, column);
    return {};
}

QTableView* MakeDebriefTable(std::span<const TextColumn> columns, std::vector<QStringList> rows,
                             int stretched, QWidget* parent) {
    auto* table = new QTableView(parent);
    // The table is made the model's parent because setModel does not take ownership.
    table->setModel(new DebriefRowsModel(columns, std::move(rows), table));
    SetUpRecordTable(*table, ROW_PADDING);
    for (int c = 0; c < int(columns.size()); ++c)
        table->setColumnWidth(c, columns[std::size_t(c)].width);
    // Needs the model set first, as the header has no sections before that; the stretched column's
    // width set above no longer counts.
    table->horizontalHeader()->setSectionResizeMode(stretched, QHeaderView::Stretch);
    return table;
}

QVBoxLayout* MakeScrolledLayout(QWidget* pane) {
    auto* scroll = new QScrollArea(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return layout;
}

// Hours are neither padded nor wrapped at a day: 3907 s gives 1, 65 % 60 = 5 and 7, while 90000 s
// gives "25:00:00".
QString DurationText(std::int32_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
