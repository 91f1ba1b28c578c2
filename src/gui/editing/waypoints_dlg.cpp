/*
 * Runs the waypoint dialog: the search text narrows the model's rows, and the handlers change the
 * store through them. A row is a position in the filtered list and must pass through StoreIndex
 * before it touches store_.waypoints. Since an erase shifts the indexes the model holds, a change
 * of the list is followed by Refill, directly or through ClearSearch. Import and Delete all also
 * call Save, while edits, additions and single deletions stay in memory here. accept turns the
 * selection into a store index, which ChooseWaypointInDialog hands to its caller.
 */
#include "gui/editing/waypoints_dlg.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/editing/waypoint_search.h"
#include "core/records/cup_import.h"
#include "gui/base/busy_cursor.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/file_picks.h"
#include "gui/base/icon_button.h"
#include "gui/base/message_title.h"
#include "gui/base/owned_file_save.h"
#include "gui/base/record_table.h"
#include "gui/editing/waypoint_list_model.h"
#include "gui/editing/wpt_editor.h"

namespace {

constexpr int SEARCH_LIMIT = 255;
constexpr int INITIAL_SEARCH_LIMIT = 20;
// Rows kept visible below a selected row, so the user sees what follows it.
constexpr int ROWS_SHOWN_BELOW = 5;
// Space between the search field, the edit and add buttons, and the delete button apart.
constexpr int BUTTON_GAP = 32;

// Push buttons in a dialog are auto-default, so whichever has the focus would take over Enter.
// Switching that off leaves OK, made the default explicitly, as the one Enter presses.
QPushButton* TextButton(QWidget* parent, int id, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QStringLiteral("control%1").arg(id));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CWaypointsDlg::CWaypointsDlg(QWidget* parent, WaypointStore& store, SyncedFile& storeFile,
                             DialogInterface& dialogs)
    : QDialog(parent), store_(store), storeFile_(storeFile), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Waypoints"));

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("control2017"));
    search_->setMaxLength(SEARCH_LIMIT);
    auto* searchLabel = new QLabel(QStringLiteral("Search:"), this);
    searchLabel->setBuddy(search_);
    QToolButton* edit =
        MakeIconButton(this, 2011, ICON_POINT_EDIT, QStringLiteral("Edit waypoint"));
    QToolButton* add = MakeIconButton(this, 2009, ICON_POINT_ADD, QStringLiteral("Add waypoint"));
    QToolButton* remove =
        MakeIconButton(this, 2010, ICON_POINT_DELETE, QStringLiteral("Delete waypoint"));

    model_ = new WaypointListModel(store_.waypoints, this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("control1046"));
    list_->setModel(model_);
    SetUpRecordTable(*list_, 4);
    for (int c = 0; c < WPT_COLUMN_COUNT; ++c)
        list_->setColumnWidth(c, WAYPOINT_COLUMNS[std::size_t(c)].width);

    QPushButton* import = TextButton(this, 1037, "Import...");
    QPushButton* deleteAll = TextButton(this, 1038, "Delete all");
    QPushButton* ok = TextButton(this, 1, "OK");
    ok->setDefault(true);
    QPushButton* cancel = TextButton(this, 2, "Cancel");

    auto* top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(search_, 1);
    top->addSpacing(BUTTON_GAP);
    top->addWidget(edit);
    top->addWidget(add);
    top->addSpacing(BUTTON_GAP);
    top->addWidget(remove);
    auto* bottom = new QGridLayout;
    bottom->addWidget(import, 0, 0);
    bottom->setColumnStretch(1, 1);
    bottom->addWidget(ok, 0, 2);
    bottom->addWidget(cancel, 0, 3);
    bottom->addWidget(deleteAll, 1, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    // Focus order is linked pair by pair, eight calls for nine widgets. Delete all comes last,
    // after Cancel, although it stands below Import.
    QWidget* const order[] = {search_, edit, add, remove, list_, import, ok, cancel, deleteAll};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    resize(sizeHint().expandedTo(QSize(600, 320)));

    // textChanged also fires when code changes the text, and ClearSearch relies on that.
    connect(search_, &QLineEdit::textChanged, this, [this] { Refill(); });
    search_->installEventFilter(this);
    list_->installEventFilter(this);
    connect(edit, &QToolButton::clicked, this, &CWaypointsDlg::OnEdit);
    connect(add, &QToolButton::clicked, this, &CWaypointsDlg::OnAdd);
    connect(remove, &QToolButton::clicked, this, &CWaypointsDlg::OnDelete);
    connect(list_, &QTableView::doubleClicked, this, &CWaypointsDlg::OnDoubleClick);
    connect(import, &QPushButton::clicked, this, &CWaypointsDlg::OnImport);
    connect(deleteAll, &QPushButton::clicked, this, &CWaypointsDlg::OnDeleteAll);
    connect(ok, &QPushButton::clicked, this, &CWaypointsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CWaypointsDlg::reject);

    // Needs search_, model_ and list_ to exist, since it reads the first and fills the other two.
    Refill();
}

// A longer name is cut, not refused: 25 characters leave the first 20. The name is only stored
// here; the first showEvent uses it.
void CWaypointsDlg::SetInitialSearch(const std::string& name) {
    initialSearch_ = name.substr(0, INITIAL_SEARCH_LIMIT);
}

void CWaypointsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive more than one show event, and repeating the preselection would move the
    // user's selection.
    if (opened_) return;
    opened_ = true;
    if (initialSearch_.empty()) {
        SelectRow(0);
        return;
    }
    const int row = FindNameStart(store_.waypoints, model_->Rows(), initialSearch_);
    // When no name matches, no row is selected, and OK would then give -1.
    if (row >= 0) SelectRow(row);
}

bool CWaypointsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    // The cast is valid only because other event types have already returned above.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == search_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Not the dialog's OK: the pilot typed to find a waypoint, not to leave.
        SelectRow(0);
        return true;
    }
    // The key goes through a question first, while the delete button is connected to OnDelete and
    // asks nothing.
    if (watched == list_ && key == Qt::Key_Delete) {
        AskAndDelete();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Filling resets the model and so drops the selection; callers that want a row marked call
// SelectRow afterwards. The text is turned into Latin-1, the encoding the model's filter expects.
void CWaypointsDlg::Refill() {
    BusyCursor busy;
    model_->Fill(search_->text().toLatin1().toStdString());
    list_->resizeColumnsToContents();
}

// Clearing an already empty field emits no textChanged, so the list must be refilled directly.
// Otherwise the signal does it, and calling Refill as well would fill the list twice.
void CWaypointsDlg::ClearSearch() {
    if (search_->text().isEmpty())
        Refill();
    else
        search_->clear();
}

void CWaypointsDlg::SelectRow(int row) {
    const int rows = model_->rowCount();
    if (row < 0 || row >= rows) return;
    const QModelIndex index = model_->index(row, 0);
    list_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // With 100 rows, row 10 scrolls to row 15 and row 94 to the last one, 99. From row 95 on there
    // are fewer than five rows below, so the row itself is the target.
    list_->scrollTo(model_->index(rows > row + ROWS_SHOWN_BELOW ? row + ROWS_SHOWN_BELOW : row, 0));
    list_->setFocus();
}

// The order of selectedRows is not guaranteed, so the lowest row is searched for; -1 means none is
// selected.
int CWaypointsDlg::FirstSelectedRow() const {
    int first = -1;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

// The editor gets the store's own record, not a copy. The list is refilled whatever the editor
// returned. The same row number is marked again, and it may hold another waypoint if the new name
// no longer matches the search.
void CWaypointsDlg::EditRow(int row) {
    const int index = model_->StoreIndex(row);
    if (index < 0) return;
    CWptEditor editor(this, *store_.waypoints[std::size_t(index)], dialogs_);
    editor.exec();
    Refill();
    SelectRow(row);
}

void CWaypointsDlg::OnEdit() {
    EditRow(FirstSelectedRow());
}

// The record joins the store only after OK; on Cancel the unique_ptr frees it.
void CWaypointsDlg::OnAdd() {
    auto record = std::make_unique<CUPWaypoint>();
    *record = {};
    CWptEditor editor(this, *record, dialogs_);
    if (editor.exec() != QDialog::Accepted) return;
    // Copied now because push_back takes the record over and leaves the pointer null.
    const std::string name(WaypointName(*record));
    store_.waypoints.push_back(std::move(record));
    // The search is emptied first, since a filter could hide the new waypoint from the rows
    // searched next.
    ClearSearch();
    const int row = FindNameStart(store_.waypoints, model_->Rows(), name);
    if (row >= 0) SelectRow(row);
}

// With nothing selected the row is -1, StoreIndex passes that on and nothing is erased. Otherwise
// the erase moves later waypoints down one index, so the model's rows must be rebuilt before they
// are used again.
void CWaypointsDlg::OnDelete() {
    const int row = FirstSelectedRow();
    const int index = model_->StoreIndex(row);
    if (index < 0) return;
    store_.waypoints.erase(store_.waypoints.begin() + index);
    ClearSearch();
    SelectRow(row);
}

void CWaypointsDlg::AskAndDelete() {
    const int row = FirstSelectedRow();
    // Tested before asking, so that no question appears without a selection. OnDelete then works
    // out the row once more for itself.
    if (model_->StoreIndex(row) < 0) return;
    if (dialogs_.AskYesNo(
            this,
            QStringLiteral("Delete waypoint %1 ?").arg(model_->Text(row, WPT_COL_NAME).trimmed()),
            MessageTitle()))
        OnDelete();
}

void CWaypointsDlg::OnImport() {
    const QString path =
        PickFileOfKind(dialogs_, this, QStringLiteral("Open"), PickedFileKind::Cup, {});
    // The suffix is compared in upper case, so .cup and .CUP both pass; another extension ends the
    // import without a message.
    if (path.isEmpty() || QFileInfo(path).suffix().toUpper() != QLatin1String("CUP")) return;
    // Waypoints go straight into the store, but tasks are collected here, so answering no to the
    // second question simply drops them.
    TaskList tasks;
    CupImportReport report;
    int count = 0;
    {
        // The inner block ends the busy cursor before a message box opens.
        BusyCursor busy;
        count = ImportCupFile(std::filesystem::path(QFile::encodeName(path).toStdString()), store_,
                              tasks, &report);
    }
    // A negative count means failure; zero is a result like any other and is reported as such.
    if (count < 0) {
        dialogs_.ShowWarning(this, QStringLiteral("Cannot import %1").arg(path),
                             QString::fromStdString(report.problem));
        return;
    }
    QString loaded = QString::fromLatin1(IMPORT_LOADED_MESSAGE).arg(count);
    for (const std::string& note : CupImportNotes(report))
        loaded += QLatin1Char('\n') + QString::fromStdString(note);
    dialogs_.ShowMessage(this, loaded);
    if (!tasks.empty() &&
        dialogs_.AskYesNo(this, QString::fromLatin1(IMPORT_TASKS_QUESTION).arg(tasks.size()),
                          QLatin1String(IMPORT_TASKS_CAPTION))) {
        for (auto& task : tasks) store_.tasks.push_back(std::move(task));
    }
    // Runs whether or not the tasks were taken, because the waypoints are already in the store.
    Save();
    ClearSearch();
}

void CWaypointsDlg::OnDeleteAll() {
    if (!dialogs_.AskYesNo(this, QString::fromLatin1(DELETE_ALL_QUESTION), MessageTitle())) return;
    store_.waypoints.clear();
    store_.tasks.clear();
    // The model still has its old rows during the save. Should a message make the list repaint,
    // StoreIndex gives -1 for them and the cells show blank.
    Save();
    ClearSearch();
}

void CWaypointsDlg::OnDoubleClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    if (selectionMode_)
        accept();
    else
        EditRow(index.row());
}

void CWaypointsDlg::Save() {
    // A failed save leaves the changes in memory, but nothing saves them at exit: it is shown.
    SaveOwnedStore(this, dialogs_, store_, storeFile_);
}

// The row is turned into a store index while the model still shows the search the user chose from.
// With no selection the result is -1.
void CWaypointsDlg::accept() {
    resultIndex_ = model_->StoreIndex(FirstSelectedRow());
    QDialog::accept();
}

// Mode and search name must be set before exec, because the first show event reads the name.
// Accepted does not imply a waypoint: OK without a selection gives index -1. After Cancel the
// index keeps its default.
WaypointChoice ChooseWaypointInDialog(QWidget* parent, WaypointStore& store, SyncedFile& storeFile,
                                      DialogInterface& dialogs, const std::string& search) {
    CWaypointsDlg dialog(parent, store, storeFile, dialogs);
    dialog.SetSelectionMode(true);
    dialog.SetInitialSearch(search);
    WaypointChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    if (choice.accepted) choice.index = dialog.ResultIndex();
    return choice;
}
