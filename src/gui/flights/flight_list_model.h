#pragma once
// The flights list: one row per entry of the recorder's file list, the last arrived on top.

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "flights/file_entry.h"

// Header, width in pixels and alignment of each column.
struct FlightColumnLook {
    const char* header;
    int width;
    Qt::Alignment alignment;
};
inline constexpr std::array<FlightColumnLook, FLIGHT_COLUMN_COUNT> FLIGHT_COLUMNS = {{
    {"Id", 40, Qt::AlignRight},
    {"File", 180, Qt::AlignLeft},
    {"File size", 70, Qt::AlignRight},
    {"Date", 100, Qt::AlignHCenter},
    {"Pilot", 120, Qt::AlignLeft},
    {"Take off", 80, Qt::AlignHCenter},
    {"Landing", 80, Qt::AlignHCenter},
    {"Duration", 80, Qt::AlignHCenter},
    {"Task name", 180, Qt::AlignHCenter},
    {"Wpt num", 80, Qt::AlignHCenter},
    {"Distance", 80, Qt::AlignHCenter},
}};

class FlightListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FlightListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void Clear();
    // A new row 0.
    void InsertAtTop(const FlightRowTexts& texts, const sFileEntry& entry, bool downloaded);

    const sFileEntry& Entry(int row) const { return At(row).entry; }
    QString Text(int row, int column) const { return At(row).texts[column]; }
    // The flight's file is in the IGC folder: the Id column shows a mark.
    bool IsDownloaded(int row) const { return At(row).downloaded; }
    void MarkDownloaded(const std::function<bool(const sFileEntry&)>& isDownloaded);

private:
    struct Row {
        std::array<QString, FLIGHT_COLUMN_COUNT> texts;
        sFileEntry entry;
        bool downloaded;
    };
    const Row& At(int row) const { return rows_[rows_.size() - 1 - std::size_t(row)]; }

    std::vector<Row> rows_;  // in arrival order: inserting on top costs no move
    QIcon downloadedIcon_;
};
