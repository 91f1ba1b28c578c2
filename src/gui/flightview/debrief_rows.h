#pragma once
// What the flight view's Task and Flight tabs share: a read-only list of text rows and the
// texts of durations and heights.

#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdint>
#include <span>
#include <vector>

#include "gui/base/text_table_model.h"

class DebriefRowsModel : public TextTableModel {
public:
    DebriefRowsModel(std::span<const TextColumn> columns, std::vector<QStringList> rows,
                     QObject* parent);

protected:
    int RowCount() const override { return int(rows_.size()); }
    QString CellText(int row, int column) const override;
    // A cell too long for its column shows whole in its tip.
    QVariant CellData(int row, int column, int role) const override;

private:
    std::vector<QStringList> rows_;
};

// A list of the rows under the columns, read only, `stretched` taking the width left.
QTableView* MakeDebriefTable(std::span<const TextColumn> columns, std::vector<QStringList> rows,
                             int stretched, QWidget* parent);

// Lays out a pane's content in a scroll area filling it, so that on a small screen or with a
// large font the tabs take no more height than the track needs; the layout to fill.
QVBoxLayout* MakeScrolledLayout(QWidget* pane);

// "1:05:07".
QString DurationText(std::int32_t seconds);
