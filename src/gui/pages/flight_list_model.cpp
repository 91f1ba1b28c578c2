/*
 * Stores rows in arrival order and shows them in reverse, so view row 0 is the last element of the
 * vector. The constructor draws two icons that all rows share, and CellData picks between them
 * from the row's marks. Mark asks for the marks of each entry again and announces the rows where
 * they differ.
 */
#include "gui/pages/flight_list_model.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr char DOWNLOADED_TIP[] = "In the IGC folder";
constexpr char UPLOADED_TIP[] = "In the IGC folder and uploaded to the contest: %1";

// The marks side by side, drawn sharp at the usual screen scales.
QIcon MarksIcon(const QList<QIcon>& marks) {
    QIcon icon;
    const int side = FLIGHT_MARKS_SIZE.height();
    for (const int scale : {1, 2, 3}) {
        // At scale 2 this is 68 by 32 device pixels. With the ratio set before the painter starts,
        // drawing still uses the 34 by 16 logical space.
        QPixmap pixmap(FLIGHT_MARKS_SIZE * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined content, so it is cleared before the marks are drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        int x = 0;
        for (const QIcon& mark : marks) {
            mark.paint(&painter, QRect(x, 0, side, side));
            // The step is 34 - 16 = 18, which puts two marks at 0 and 18 with a gap of 2. A third
            // would start at 36, outside the pixmap.
            x += FLIGHT_MARKS_SIZE.width() - side;
        }
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

FlightListModel::FlightListModel(QObject* parent)
    // The flights list leaves its titles centred.
    : TextTableModel(FLIGHT_COLUMNS, HeaderAlignment::Centred, parent) {
    const QIcon downloaded(QStringLiteral(":/icons/downloaded.svg"));
    downloadedIcon_ = MarksIcon({downloaded});
    uploadedIcon_ = MarksIcon({downloaded, QIcon(QStringLiteral(":/icons/uploaded.svg"))});
}

QVariant FlightListModel::CellData(int row, int column, int role) const {
    if (role == FLIGHT_SORT_ROLE) {
        // Columns without a numeric key sort by their text, with case ignored.
        if (const auto key = FileEntrySortKey(At(row).entry, column)) return qlonglong(*key);
        return At(row).texts[column].toCaseFolded();
    }
    const FlightMarks& marks = At(row).marks;
    // An upload shows no mark unless the file is downloaded too; UploadedUrl still returns its
    // address.
    if (column != COLUMN_FILE || !marks.downloaded) return {};
    const bool uploaded = !marks.uploadedUrl.isEmpty();
    if (role == Qt::DecorationRole) return uploaded ? uploadedIcon_ : downloadedIcon_;
    // The marks are pictures: their tip also tells screen readers.
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)
        return uploaded ? QString::fromLatin1(UPLOADED_TIP).arg(marks.uploadedUrl)
                        : QString::fromLatin1(DOWNLOADED_TIP);
    return {};
}

void FlightListModel::Clear() {
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FlightListModel::InsertAtTop(const FlightRowTexts& texts, const sFileEntry& entry,
                                  const FlightMarks& marks) {
    // The view is told of a new row 0 while the element goes to the vector's end: with three rows
    // present, the new one is rows_[3], and At(0) reads 4 - 1 - 0 = 3. The row is filled before
    // endInsertRows because views may read it from then on.
    beginInsertRows({}, 0, 0);
    Row& row = rows_.emplace_back();
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) row.texts[c] = Latin1(texts[c]);
    row.entry = entry;
    row.marks = marks;
    endInsertRows();
}

void FlightListModel::Mark(const std::function<FlightMarks(const sFileEntry&)>& marksOf) {
    for (int r = 0; r < rowCount(); ++r) {
        // The same reversal as in At, here for a row that can be changed.
        Row& row = rows_[rows_.size() - 1 - std::size_t(r)];
        FlightMarks marks = marksOf(row.entry);
        // Unchanged rows send no signal, which spares the view needless repaints.
        if (marks == row.marks) continue;
        row.marks = std::move(marks);
        const QModelIndex file = index(r, COLUMN_FILE);
        emit dataChanged(file, file,
                         {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
}
