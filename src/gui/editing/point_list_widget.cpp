/*
 * Shows the task points of a bound record as table rows and runs the add, delete, waypoint and
 * zone actions on it. Buttons, keys and double clicks end in the same methods, which call the free
 * functions of the same names with callbacks that open the dialogs. Apply then takes each result,
 * refilling the rows, restoring the selection and beeping as it says. The host has to call
 * SetRecord and SetServices before the dialog actions can work.
 */
#include "gui/editing/point_list_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "gui/base/dialog_interface.h"
#include "gui/base/message_title.h"
#include "gui/base/record_table.h"

PointListModel::PointListModel(const PointColumnSpecs& columns, QObject* parent)
    : TextTableModel(columns, HeaderAlignment::LikeColumn, parent) {}

void PointListModel::SetRows(std::vector<PointRow> rows) {
    // The reset makes the view drop its indexes and its selection, which is why Apply selects a
    // row again after a refill.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

CPointList::CPointList(const PointColumnSpecs& columns, QWidget* parent) : QTableView(parent) {
    model_ = new PointListModel(columns, this);
    setModel(model_);
    SetUpRecordTable(*this, 6);
    // Set after SetUpRecordTable so that single selection holds whatever mode that call chose.
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Starting widths only: FillPointList fits the columns to their contents.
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
    // A current cell can remain after its row has been deselected, so a valid current index alone
    // does not prove a selection.
    if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), {})) return -1;
    return current.row();
}

void CPointList::SelectRow(int row) {
    // A row outside the list is ignored, so a result that names no row leaves nothing newly
    // selected.
    if (row < 0 || row >= model_->rowCount()) return;
    setCurrentIndex(model_->index(row, 0));
    selectRow(row);
    setFocus(Qt::OtherFocusReason);
}

void CPointList::Beep() {
    if (dialogs_) dialogs_->Beep();
}

// The rows are rebuilt before the selection is set, because the rebuild would clear it. An
// unchanged record keeps its rows and selection, and a beep can come with either case.
void CPointList::Apply(const PointActionResult& result) {
    if (result.changed) {
        FillPointList();
        SelectRow(result.selectRow);
    }
    if (result.beep) Beep();
}

void CPointList::AddPointWaypoint() {
    // Without a record, dialogs or store there is nothing to choose from, and the action ends
    // silently.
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

void CPointList::AskAndDeletePoint() {
    const int row = SelectedRow();
    // Without a selected point the action itself refuses with its beep.
    if (row >= 0 && dialogs_ &&
        !dialogs_->AskYesNo(
            this,
            QStringLiteral("Delete task point %1 (%2) ?")
                .arg(model_->Text(row, POINT_COL_LABEL), model_->Text(row, POINT_COL_NAME)),
            MessageTitle()))
        return;
    DeletePoint();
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
    // A double click below the last row, where rowAt gives -1, does nothing.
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
            AskAndDeletePoint();
            break;
        case Qt::Key_Space:
            EditSelectedWaypoint();
            break;
        // Other keys, such as the arrows, go to the table, which decides itself whether to accept
        // them; hence the return before accept.
        default:
            QTableView::keyPressEvent(event);
            return;
    }
    event->accept();
}
