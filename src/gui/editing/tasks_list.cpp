/*
 * Runs the dialog over the store's prepared tasks. Handlers change store_.tasks directly, then
 * call Fill, which rebuilds the model's texts and refits the columns, and mark a row again with
 * SelectRow. A table row and a task's position are the same number, so a selected row indexes the
 * store without translation as long as Fill has followed the last change. Import and export leave
 * the file formats to the exchange functions and put questions, problems and notes to the user
 * through dialogs_. The dialog keeps no copy of the tasks to restore on Cancel.
 */
#include "gui/editing/tasks_list.h"

#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <tuple>

#include "gui/base/record_table.h"
#include "gui/base/icon_button.h"
#include "gui/editing/task_edit_dlg.h"
#include "gui/editing/task_list_model.h"
#include "gui/base/dialog_interface.h"
#include "core/common/field_text.h"
#include "core/editing/task_exchange.h"
#include "core/files/atomic_file.h"
#include "core/records/latin1.h"
#include "core/records/store.h"

// The base class handler is not called, so the view's own double-click handling, such as starting
// a cell edit, does not run. A click below the last row gives -1 and asks for nothing. The posted
// call carries the row by value, and OnEditTask tests it again because the list may have changed
// by then.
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
    // Each side of a cell takes the focus frame margin plus one pixel, and a shown grid line takes
    // one more. With a frame margin of 3 and the grid on, that is 2 * (3 + 1) + 1 = 9.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       (showGrid() ? 1 : 0);
    const int columns = model()->columnCount();
    const int rows = model()->rowCount();
    for (int c = 0; c < columns; ++c) {
        qreal advance = 0;
        for (int r = 0; r < rows; ++r)
            advance = std::max(advance, metrics.horizontalAdvance(
                                            model()->data(model()->index(r, c)).toString()));
        // An advance of 61.3 is rounded up to 62 and, with a margin of 9, gives 72; a header
        // needing 80 then widens any column but the last to 80. With no rows the advance stays 0,
        // so the header alone decides.
        int width = int(std::ceil(advance)) + 1 + margin;
        // The names of the points alone set the last column's width, not its header.
        if (c + 1 < columns) width = std::max(width, horizontalHeader()->sectionSizeHint(c));
        setColumnWidth(c, width);
    }
}

namespace {

constexpr char TASK_FILE_FILTER[] =
    "Task files (*.tsk *.TSK *.cup *.CUP);;All files (*)";
constexpr char TASK_EXPORT_FILTER[] = "Task files (*.tsk *.TSK);;CUP files (*.cup *.CUP)";

}  // namespace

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
    auto* import = new QToolButton(this);
    auto* exportTo = new QToolButton(this);
    // The object name is what Button searches for, so it must be built here from the same
    // "control%1" pattern.
    for (auto [button, id, text] : {std::tuple{import, ID_IMPORT, "&Import ..."},
                                    std::tuple{exportTo, ID_EXPORT, "E&xport ..."}}) {
        button->setObjectName(QStringLiteral("control%1").arg(id));
        button->setText(QString::fromLatin1(text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    connect(import, &QToolButton::clicked, this, &CTasksList::OnImport);
    connect(exportTo, &QToolButton::clicked, this, &CTasksList::OnExport);

    model_ = new TaskListModel(store_.tasks, this);
    list_ = new CTaskTable(this);
    list_->setObjectName(QStringLiteral("control%1").arg(ID_LIST));
    // The table has no columns until it has a model, so the widths can be set only after this.
    list_->setModel(model_);
    SetUpRecordTable(*list_, 6);
    for (int c = 0; c < TASK_COLUMN_COUNT; ++c) list_->setColumnWidth(c, TASK_COLUMNS[c].width);
    connect(list_, &CTaskTable::EditTaskRequested, this, &CTasksList::OnEditTask);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTasksList::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTasksList::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(import);
    top->addWidget(exportTo);
    top->addStretch(1);
    top->addWidget(edit);
    top->addWidget(create);
    top->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    // The starting width comes from the declared column widths, not the fitted ones: 40 + 200 + 80
    // + 80 + 270 = 670, plus 40 gives 710.
    int width = 40;
    for (const TextColumn& column : TASK_COLUMNS) width += column.width;
    resize(width, 360);

    // Comes last because it needs both model_ and list_.
    Fill();
}

// Finds the button by its object name, so 1050 looks for "control1050". The result is null when no
// tool button bears the name, as with ID_LIST, which belongs to the table.
QToolButton* CTasksList::Button(int id) const {
    return findChild<QToolButton*>(QStringLiteral("control%1").arg(id));
}

// The model goes first, since FitColumns measures the texts it holds. The reset also drops the
// selection and the current index, so a caller that wants to keep the row must read it before this
// and mark it afterwards.
void CTasksList::Fill() {
    model_->Fill();
    list_->FitColumns();
}

// The current index alone is not enough: a view can keep a current row that is no longer selected,
// and that counts as no selection here.
int CTasksList::SelectedRow() const {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !list_->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

// Sets both things SelectedRow tests, the selected row and the current index. NoUpdate keeps the
// second step from altering the selection made by the first. A row outside the list, -1 included,
// is ignored, so callers need not check.
void CTasksList::SelectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    QItemSelectionModel* selection = list_->selectionModel();
    const QModelIndex index = model_->index(row, 0);
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list_->setFocus(Qt::OtherFocusReason);
}

// Blocks until the editor closes. The editor works on its own copy and only OK writes to the
// store, so callers refill only when this returns true.
bool CTasksList::RunEditor(int taskIndex) {
    CTaskEditDlg editor(this, store_, taskIndex, dialogs_);
    return editor.exec() == QDialog::Accepted;
}

void CTasksList::OnEdit() {
    const int s = SelectedRow();
    if (s < 0) return;
    // After Cancel the texts are still right and no refill is needed, but SelectRow runs either
    // way and returns the focus from the button to the table.
    if (RunEditor(s)) Fill();
    SelectRow(s);
}

void CTasksList::OnCreate() {
    const int s = SelectedRow();
    // The -1 asks for a new task. OK appends it at the end, so positions read before the editor
    // opened still fit the same tasks.
    if (RunEditor(-1)) {
        Fill();
        SelectRow(s + 1);
    }
    SelectRow(s);
}

void CTasksList::OnDelete() {
    const int s = SelectedRow();
    if (s < 0) return;
    // Tasks behind the erased one move down a position, so rows and positions agree again only
    // after Fill.
    store_.tasks.erase(store_.tasks.begin() + s);
    Fill();
    SelectRow(s + 1);
}

// The row comes from a posted call, hence the check against the store's present size. The row
// edited and the row marked afterwards are separate: the mark goes back to whatever was selected
// before.
void CTasksList::OnEditTask(int row) {
    if (row < 0 || std::size_t(row) >= store_.tasks.size()) return;
    const int s = SelectedRow();
    if (RunEditor(row)) Fill();
    SelectRow(s);
}

// Works in stages: read the file, show the names and notes, and touch the store only after a yes.
// Each earlier return leaves the store as it was.
void CTasksList::OnImport() {
    const QString path = dialogs_.PickFileToOpen(
        this, QStringLiteral("Import tasks"),
        QString::fromLatin1(TASK_FILE_FILTER), {});
    if (path.isEmpty()) return;
    TaskImport import = ReadTaskFile(path.toStdString(), "");
    if (!import.problem.empty()) {
        dialogs_.ShowWarning(this, QStringLiteral("Cannot import %1").arg(path),
                             QString::fromStdString(import.problem));
        return;
    }
    QStringList lines;
    for (const auto& task : import.tasks)
        lines.append(QString::fromLatin1(FieldText(task->taskName).c_str()));
    QString question = QStringLiteral("Add to the tasks:\n\n%1").arg(lines.join(QLatin1Char('\n')));
    if (!import.notes.empty()) {
        question += QStringLiteral("\n\nChanged on the way in:");
        for (const std::string& note : import.notes)
            question += QLatin1Char('\n') + QString::fromStdString(note);
    }
    if (!dialogs_.AskYesNo(this, question, QStringLiteral("Import tasks"))) return;
    // AddToStore can append to the same notes, so the number already shown is taken before the
    // call. With 2 notes before and 5 after, the closing message shows those at 2, 3 and 4.
    const std::size_t asked = import.notes.size();
    if (const std::string refused = AddToStore(store_, import); !refused.empty()) {
        dialogs_.ShowWarning(this, QStringLiteral("Cannot import %1").arg(path),
                             QString::fromStdString(refused));
        return;
    }
    Fill();
    // Marks the last row; an empty list gives -1, which SelectRow ignores.
    SelectRow(model_->rowCount() - 1);
    // What only the store could tell: waypoints taken for others, tasks it holds already.
    if (import.notes.size() > asked) {
        QStringList told;
        for (std::size_t i = asked; i < import.notes.size(); ++i)
            told.append(QString::fromStdString(import.notes[i]));
        dialogs_.ShowMessage(this, told.join(QLatin1Char('\n')));
    }
}

void CTasksList::OnExport() {
    const int s = SelectedRow();
    if (s < 0) {
        dialogs_.Beep();
        return;
    }
    const sDecl& task = *store_.tasks[std::size_t(s)];
    const QString name = QString::fromLatin1(FieldText(task.taskName).c_str());
    const QString path = dialogs_.PickFileToSave(this, QStringLiteral("Export task"),
                                                 QString::fromLatin1(TASK_EXPORT_FILTER),
                                                 name + QStringLiteral(".tsk"));
    if (path.isEmpty()) return;
    // The returned path decides the format; the filter picked in the dialog does not reach this
    // code.
    const TaskFileExport exported =
        ExportTaskFile(IsTskFile(path.toStdString()), {&task}, store_.waypoints);
    const QString failure = QStringLiteral("Cannot write %1").arg(path);
    if (!exported.problem.empty()) {
        dialogs_.ShowWarning(this, failure, QString::fromStdString(exported.problem));
        return;
    }
    // The failure title is built before the write, so that errno can be read straight after it,
    // before another call changes it.
    if (!WriteFileAtomically(path.toStdString(), exported.text)) {
        dialogs_.ShowWarning(this, failure, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    QString told = QStringLiteral("Task %1 written to %2").arg(name, path);
    for (const std::string& note : exported.notes)
        told += QLatin1Char('\n') + QString::fromStdString(note);
    dialogs_.ShowMessage(this, told);
}

// The row is recorded before the base class closes the dialog, so slots on its accepted or
// finished signals already see it. Cancel does not pass here and leaves result_ at -1.
void CTasksList::accept() {
    result_ = SelectedRow();
    QDialog::accept();
}
