#include "editing/tasks_list.h"

#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/record_table.h"
#include "base/icon_button.h"
#include "editing/task_edit_dlg.h"
#include "editing/task_list_model.h"
#include "records/store.h"

void CTaskTable::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    event->accept();
    if (row < 0) return;
    // Posted, so the editor opens after the click has been handled.
    QMetaObject::invokeMethod(
        this, [this, row] { emit EditTaskRequested(row); }, Qt::QueuedConnection);
}

void CTaskTable::FitColumns() {
    // Measured with the font's advances rather than a text layout per cell, so that a thousand
    // tasks fit quickly; the margins are those the style gives a cell's text.
    // In fractions of a pixel, rounded up: a scaled screen lays a text out a fraction wider than
    // its whole-pixel advance, and the cell would then cut it short.
    const QFontMetricsF metrics(font());
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       (showGrid() ? 1 : 0);
    const int columns = model()->columnCount();
    const int rows = model()->rowCount();
    for (int c = 0; c < columns; ++c) {
        qreal advance = 0;
        for (int r = 0; r < rows; ++r)
            advance = std::max(advance, metrics.horizontalAdvance(
                                            model()->data(model()->index(r, c)).toString()));
        int width = int(std::ceil(advance)) + 1 + margin;
        // The names of the points alone set the last column's width, not its header.
        if (c + 1 < columns) width = std::max(width, horizontalHeader()->sectionSizeHint(c));
        setColumnWidth(c, width);
    }
}

CTasksList::CTasksList(QWidget* parent, WaypointStore& store, DialogInterface& dialogs)
    : QDialog(parent), store_(store), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Tasks"));

    auto* edit = MakeIconButton(this, ID_EDIT, ICON_POINT_EDIT, QStringLiteral("Edit selected task"));
    auto* create = MakeIconButton(this, ID_CREATE, ICON_POINT_ADD, QStringLiteral("Create new task"));
    auto* remove =
        MakeIconButton(this, ID_DELETE, ICON_POINT_DELETE, QStringLiteral("Delete selected task"));
    connect(edit, &QToolButton::clicked, this, &CTasksList::OnEdit);
    connect(create, &QToolButton::clicked, this, &CTasksList::OnCreate);
    connect(remove, &QToolButton::clicked, this, &CTasksList::OnDelete);

    model_ = new TaskListModel(store_.tasks, this);
    list_ = new CTaskTable(this);
    list_->setObjectName(QStringLiteral("control%1").arg(ID_LIST));
    list_->setModel(model_);
    SetUpRecordTable(*list_, 6);
    for (int c = 0; c < TASK_COLUMN_COUNT; ++c) list_->setColumnWidth(c, TASK_COLUMNS[c].width);
    connect(list_, &CTaskTable::EditTaskRequested, this, &CTasksList::OnEditTask);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTasksList::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTasksList::reject);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(edit);
    top->addWidget(create);
    top->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    int width = 40;
    for (const TextColumn& column : TASK_COLUMNS) width += column.width;
    resize(width, 360);

    Fill();
}

QToolButton* CTasksList::Button(int id) const {
    return findChild<QToolButton*>(QStringLiteral("control%1").arg(id));
}

void CTasksList::Fill() {
    model_->Fill();
    list_->FitColumns();
}

int CTasksList::SelectedRow() const {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !list_->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

void CTasksList::SelectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    QItemSelectionModel* selection = list_->selectionModel();
    const QModelIndex index = model_->index(row, 0);
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list_->setFocus(Qt::OtherFocusReason);
}

bool CTasksList::RunEditor(int taskIndex) {
    CTaskEditDlg editor(this, store_, taskIndex, dialogs_);
    return editor.exec() == QDialog::Accepted;
}

void CTasksList::OnEdit() {
    const int s = SelectedRow();
    if (s < 0) return;
    if (RunEditor(s)) Fill();
    SelectRow(s);
}

void CTasksList::OnCreate() {
    const int s = SelectedRow();
    if (RunEditor(-1)) {
        Fill();
        SelectRow(s + 1);
    }
    SelectRow(s);
}

void CTasksList::OnDelete() {
    const int s = SelectedRow();
    if (s < 0) return;
    store_.tasks.erase(store_.tasks.begin() + s);
    Fill();
    SelectRow(s + 1);
}

void CTasksList::OnEditTask(int row) {
    if (row < 0 || std::size_t(row) >= store_.tasks.size()) return;
    const int s = SelectedRow();
    if (RunEditor(row)) Fill();
    SelectRow(s);
}

void CTasksList::accept() {
    result_ = SelectedRow();
    QDialog::accept();
}
