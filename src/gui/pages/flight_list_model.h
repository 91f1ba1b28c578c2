#pragma once
// The flights list: one row per entry of the recorder's file list, the last arrived on top.

#include <QIcon>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "core/flights/file_entry.h"
#include "gui/base/text_table_model.h"

// The recorder's times and the flight view's differ by a few minutes: each says whose they are.
inline constexpr char FLIGHT_TIME_TIP[] =
    "As the recorder logged the flight. The flight view shows its own take-off, landing and "
    "duration (fixes): the first and last moment the glider moved faster than 30 km/h.";
// The recorder measures the task its own way; the flight view's figure is ours.
inline constexpr char FLIGHT_DISTANCE_TIP[] =
    "The task's distance as the recorder logged it, in km. The flight view measures the declared "
    "points itself, as the Task pages do, and may differ from it by a few hundred metres.";
// The role under which each column gives the key it sorts by: numbers for times and sizes.
inline constexpr int FLIGHT_SORT_ROLE = Qt::UserRole + 1;

inline constexpr std::array<TextColumn, FLIGHT_COLUMN_COUNT> FLIGHT_COLUMNS = {{
    {"Id", Qt::AlignRight, 40},
    {"File", Qt::AlignLeft, 200},
    {"File size", Qt::AlignRight, 70},
    {"Date", Qt::AlignHCenter, 100},
    {"Pilot", Qt::AlignLeft, 120},
    {"Take off", Qt::AlignHCenter, 80, FLIGHT_TIME_TIP},
    {"Landing", Qt::AlignHCenter, 80, FLIGHT_TIME_TIP},
    {"Duration", Qt::AlignHCenter, 80, FLIGHT_TIME_TIP},
    {"Task name", Qt::AlignHCenter, 180},
    {"Wpt num", Qt::AlignHCenter, 80},
    {"Distance", Qt::AlignHCenter, 80, FLIGHT_DISTANCE_TIP},
}};

// What the File column marks of a flight: its file in the IGC folder, and the contest's page of
// it once uploaded.
struct FlightMarks {
    bool downloaded = false;
    QString uploadedUrl;  // empty: not uploaded

    bool operator==(const FlightMarks&) const = default;
};
// The marks stand side by side at the start of the File column, in a space this wide and high.
inline constexpr QSize FLIGHT_MARKS_SIZE(34, 16);

class FlightListModel : public TextTableModel {
    Q_OBJECT
public:
    explicit FlightListModel(QObject* parent = nullptr);

    void Clear();
    // A new row 0.
    void InsertAtTop(const FlightRowTexts& texts, const sFileEntry& entry,
                     const FlightMarks& marks);

    const sFileEntry& Entry(int row) const { return At(row).entry; }
    // The flight's file is in the IGC folder: the File column shows a mark, where it has room.
    bool IsDownloaded(int row) const { return At(row).marks.downloaded; }
    // The contest's page of the flight; empty when it was not uploaded. A second mark shows it.
    const QString& UploadedUrl(int row) const { return At(row).marks.uploadedUrl; }
    void Mark(const std::function<FlightMarks(const sFileEntry&)>& marksOf);

private:
    int RowCount() const override { return int(rows_.size()); }
    QString CellText(int row, int column) const override { return At(row).texts[column]; }
    QVariant CellData(int row, int column, int role) const override;

    struct Row {
        std::array<QString, FLIGHT_COLUMN_COUNT> texts;
        sFileEntry entry;
        FlightMarks marks;
    };
    const Row& At(int row) const { return rows_[rows_.size() - 1 - std::size_t(row)]; }

    std::vector<Row> rows_;  // in arrival order: inserting on top costs no move
    QIcon downloadedIcon_;
    QIcon uploadedIcon_;  // both marks
};
