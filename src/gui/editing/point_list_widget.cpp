#include "editing/point_list_widget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/dialogs.h"

PointListModel::PointListModel(const PointColumnSpecs& columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {}

void PointListModel::SetRows(std::vector<PointRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QString PointListModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= POINT_COLUMN_COUNT) return {};
    const std::string& text = rows_[std::size_t(row)].cells[std::size_t(column)];
    // Record texts are Latin-1 bytes (the degree sign is 0xB0).
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

int PointListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int PointListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : POINT_COLUMN_COUNT;
}

QVariant PointListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return Text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(columns_[std::size_t(index.column())].alignment |
                                       Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant PointListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= POINT_COLUMN_COUNT) return {};
    const PointColumnSpec& column = columns_[std::size_t(section)];
    if (role == Qt::DisplayRole) return QString::fromLatin1(column.header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    return {};
}

CPointList::CPointList(const PointColumnSpecs& columns, QWidget* parent) : QTableView(parent) {
    model_ = new PointListModel(columns, this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < POINT_COLUMN_COUNT; ++c) setColumnWidth(c, columns[std::size_t(c)].width);
}

void CPointList::SetServices(DialogInterface* dialogs, WaypointStore* store) {
    dialogs_ = dialogs;
    store_ = store;
}

void CPointList::FillPointList() {
    model_->SetRows(record_ ? PointListRows(*record_) : std::vector<PointRow>{});
    resizeColumnsToContents();
}

int CPointList::SelectedRow() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), {})) return -1;
    return current.row();
}

void CPointList::SelectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    setCurrentIndex(model_->index(row, 0));
    selectRow(row);
    setFocus(Qt::OtherFocusReason);
}

void CPointList::Beep() {
    if (dialogs_) dialogs_->Beep();
}

void CPointList::Apply(const PointActionResult& result) {
    if (result.changed) {
        FillPointList();
        SelectRow(result.selectRow);
    }
    if (result.beep) Beep();
}

void CPointList::AddPointWaypoint() {
    if (!record_ || !dialogs_ || !store_) return;
    Apply(::AddPointWaypoint(*record_, SelectedRow(), store_->waypoints,
                             [this](const std::string& search) {
                                 return dialogs_->ChooseWaypoint(parentWidget(), *store_, search);
                             }));
}

void CPointList::DeletePoint() {
    if (!record_) return;
    Apply(::DeletePoint(*record_, SelectedRow()));
}

void CPointList::EditPointWaypoint(int row) {
    if (!record_ || !dialogs_ || !store_) return;
    Apply(::EditPointWaypoint(*record_, row, store_->waypoints,
                              [this](const std::string& search) {
                                  return dialogs_->ChooseWaypoint(parentWidget(), *store_,
                                                                  search);
                              }));
}

void CPointList::EditSelectedWaypoint() {
    const int row = SelectedRow();
    if (row < 0) {
        Beep();
        return;
    }
    EditPointWaypoint(row);
}

void CPointList::EditPointZone(int row, bool reselect) {
    if (!record_ || !dialogs_) return;
    Apply(::EditPointZone(*record_, row, reselect, [this](sTaskPoint& point) {
        return dialogs_->EditZone(parentWidget(), point);
    }));
}

void CPointList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    const int row = rowAt(position.y());
    event->accept();
    if (row < 0) return;
    // Queued, as a posted message: the dialogs open once the click has been handled.
    if (columnAt(position.x()) == POINT_COL_ZONE)
        QMetaObject::invokeMethod(
            this, [this, row] { EditPointZone(row, true); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            this, [this, row] { EditPointWaypoint(row); }, Qt::QueuedConnection);
}

void CPointList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Insert:
            AddPointWaypoint();
            break;
        case Qt::Key_Delete:
            DeletePoint();
            break;
        case Qt::Key_Space:
            EditSelectedWaypoint();
            break;
        default:
            QTableView::keyPressEvent(event);
            return;
    }
    event->accept();
}
