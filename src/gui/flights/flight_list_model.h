#pragma once
// The flights list: one row per entry of the recorder's file list, the last arrived on top.

#include <QIcon>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "base/text_table_model.h"
#include "flights/file_entry.h"

inline constexpr std::array<TextColumn, FLIGHT_COLUMN_COUNT> FLIGHT_COLUMNS = {{
    {"Id", Qt::AlignRight, 40},
    {"File", Qt::AlignLeft, 180},
    {"File size", Qt::AlignRight, 70},
    {"Date", Qt::AlignHCenter, 100},
    {"Pilot", Qt::AlignLeft, 120},
    {"Take off", Qt::AlignHCenter, 80},
    {"Landing", Qt::AlignHCenter, 80},
    {"Duration", Qt::AlignHCenter, 80},
    {"Task name", Qt::AlignHCenter, 180},
    {"Wpt num", Qt::AlignHCenter, 80},
    {"Distance", Qt::AlignHCenter, 80},
}};

class FlightListModel : public TextTableModel {
    Q_OBJECT
public:
    explicit FlightListModel(QObject* parent = nullptr);

    void Clear();
    // A new row 0.
    void InsertAtTop(const FlightRowTexts& texts, const sFileEntry& entry, bool downloaded);

    const sFileEntry& Entry(int row) const { return At(row).entry; }
    // The flight's file is in the IGC folder: the Id column shows a mark.
    bool IsDownloaded(int row) const { return At(row).downloaded; }
    void MarkDownloaded(const std::function<bool(const sFileEntry&)>& isDownloaded);

private:
    int RowCount() const override { return int(rows_.size()); }
    QString CellText(int row, int column) const override { return At(row).texts[column]; }
    QVariant CellData(int row, int column, int role) const override;

    struct Row {
        std::array<QString, FLIGHT_COLUMN_COUNT> texts;
        sFileEntry entry;
        bool downloaded;
    };
    const Row& At(int row) const { return rows_[rows_.size() - 1 - std::size_t(row)]; }

    std::vector<Row> rows_;  // in arrival order: inserting on top costs no move
    QIcon downloadedIcon_;
};
