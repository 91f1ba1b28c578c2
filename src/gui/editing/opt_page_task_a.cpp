/*
 * Edits one declaration record in place through header edits, a hidden date picker and a point
 * list. BindDeclaration has to come first, as until then decl_ is null and there is nothing to
 * show or store. ShowHeader copies the record to the edits and StoreHeader copies them back, so
 * typed text reaches the record only when StoreHeader runs; the point list changes the same record
 * directly. Dialogs, files, the waypoint store and the connection are reached through host_, so
 * the operations that need them do nothing before SetHost.
 */
#include "gui/editing/opt_page_task_a.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "gui/base/dialog_interface.h"
#include "gui/base/owned_file_save.h"
#include "gui/base/page_host.h"
#include "gui/base/vtm_connect_app.h"
#include "core/common/field_text.h"
#include "core/editing/compact_points.h"
#include "core/link/connection_controller.h"
#include "gui/base/icon_button.h"
#include "gui/editing/point_list_widget.h"
#include "core/editing/task_exchange.h"
#include "gui/editing/tasks_list.h"
#include "core/records/read_back.h"

namespace {

constexpr int CAPTION_PIXELS = 40;
// Only fills the time part of the picker when the record has a date; StoreHeader reads back the
// date alone, so this time never enters the record.
const QTime PICKER_TIME(12, 30, 1);

// Kept at namespace scope because the list's model requires its columns to outlive it.
const PointColumnSpecs PAGE_COLUMNS = {{
    {"Point", Qt::AlignRight, 80},
    {"Name", Qt::AlignLeft, 140},
    {"Latitude", Qt::AlignHCenter, 120},
    {"Longitude", Qt::AlignHCenter, 120},
    {"Distance (km)", Qt::AlignLeft, 100},
    {"Course", Qt::AlignLeft, 80},
    {"OZ", Qt::AlignLeft, 80},
}};

// In HeaderField order: the constructor uses one index for these labels, HEADER_EDITS,
// HEADER_TEXT_LIMITS and edits_, so a new field needs its entry at the same place in each.
constexpr std::array<const char*, HEADER_FIELD_COUNT> HEADER_LABELS = {
    "Pilot name:", "2 Pilot name:", "Glider type:", "Registration:",
    "Class:",      "Comp ID:",      "Task name:"};

// Every letter but 'B' counts as A, the same rule BindDeclaration applies to letter_.
QString TitleFor(char letter) {
    return letter == 'B' ? QStringLiteral("Task B") : QStringLiteral("Task A");
}

QString FromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace

COptPage_TaskA::COptPage_TaskA(QWidget* parent) : CSheetPage(TitleFor('A'), parent) {
    auto* header = new QGridLayout;
    std::array<QLabel*, HEADER_FIELD_COUNT> labels{};
    for (int field = 0; field < HEADER_FIELD_COUNT; ++field) {
        auto* edit = new QLineEdit(this);
        // Field 0 becomes "control2017". The controls are named after their ids so that they can
        // be found by number, as Button does.
        edit->setObjectName(QStringLiteral("control%1").arg(HEADER_EDITS[field]));
        edit->setMaxLength(HEADER_TEXT_LIMITS[field]);
        edits_[field] = edit;
        labels[field] = new QLabel(QString::fromLatin1(HEADER_LABELS[field]), this);
        labels[field]->setBuddy(edit);
    }

    // Hidden, but not idle: ShowHeader loads the record's date into the picker and StoreHeader
    // writes the picker's date back. The text edit beside it is only filled for display and is not
    // read back.
    datePicker_ = new QDateTimeEdit(this);
    datePicker_->setObjectName(QStringLiteral("control%1").arg(ID_DATE_PICKER));
    datePicker_->hide();
    dateText_ = new QLineEdit(this);
    dateText_->setObjectName(QStringLiteral("control%1").arg(ID_DATE_TEXT));
    dateText_->hide();

    caption_ = new QLabel(TitleFor('A'), this);
    caption_->setObjectName(QStringLiteral("control%1").arg(ID_CAPTION));
    caption_->setAlignment(Qt::AlignCenter);
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPixelSize(CAPTION_PIXELS);
    caption_->setFont(captionFont);

    auto* copyHeader = MakeIconButton(this, ID_COPY_HEADER, ICON_HEADER_COPY,
                                      QStringLiteral("Copy header from Task B"));
    auto* clearHeader = MakeIconButton(this, ID_CLEAR_HEADER, ICON_CLEAR,
                                       QStringLiteral("Clear declaration header"));
    auto* clearTask =
        MakeIconButton(this, ID_CLEAR_TASK, ICON_CLEAR, QStringLiteral("Clear task"));
    auto* editPoint =
        MakeIconButton(this, ID_EDIT_POINT, ICON_POINT_EDIT, QStringLiteral("Edit waypoint"));
    auto* addPoint =
        MakeIconButton(this, ID_ADD_POINT, ICON_POINT_ADD, QStringLiteral("Add waypoint"));
    auto* deletePoint = MakeIconButton(this, ID_DELETE_POINT, ICON_POINT_DELETE,
                                       QStringLiteral("Delete waypoint"));
    auto* editZone = MakeIconButton(this, ID_EDIT_ZONE, ICON_ZONE_EDIT,
                                    QStringLiteral("Edit observation zone"));
    auto* selectTask = MakeIconButton(this, ID_SELECT_TASK, ICON_TASK_SELECT,
                                      QStringLiteral("Select task from list"));
    auto* loadTaskFile = new QToolButton(this);
    loadTaskFile->setObjectName(QStringLiteral("control%1").arg(ID_LOAD_TASK_FILE));
    loadTaskFile->setText(QStringLiteral("Load task file ..."));
    loadTaskFile->setToolButtonStyle(Qt::ToolButtonTextOnly);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("control%1").arg(ID_SAVE));
    save_->hide();

    list_ = new CPointList(PAGE_COLUMNS, this);
    list_->setObjectName(QStringLiteral("control%1").arg(ID_LIST));

    // These three act on the list's own selection, so they connect straight to it. The zone action
    // takes a row and a flag and needs the lambda; its false means the row is not selected again
    // after OK.
    connect(addPoint, &QToolButton::clicked, list_, &CPointList::AddPointWaypoint);
    connect(deletePoint, &QToolButton::clicked, list_, &CPointList::DeletePoint);
    connect(editPoint, &QToolButton::clicked, list_, &CPointList::EditSelectedWaypoint);
    connect(editZone, &QToolButton::clicked, this,
            [this] { list_->EditPointZone(list_->SelectedRow(), false); });
    connect(selectTask, &QToolButton::clicked, this, &COptPage_TaskA::SelectTaskFromList);
    connect(loadTaskFile, &QToolButton::clicked, this, &COptPage_TaskA::LoadTaskFile);
    connect(clearTask, &QToolButton::clicked, this, &COptPage_TaskA::ClearTask);
    connect(clearHeader, &QToolButton::clicked, this, &COptPage_TaskA::ClearHeader);
    connect(copyHeader, &QToolButton::clicked, this, &COptPage_TaskA::CopyHeader);
    connect(save_, &QPushButton::clicked, this, &COptPage_TaskA::SaveDeclaration);

    // Pilots on top with the header buttons, a line, then glider, task name and caption.
    auto* pilotButtons = new QHBoxLayout;
    pilotButtons->addWidget(copyHeader);
    pilotButtons->addWidget(clearHeader);
    pilotButtons->addStretch(1);
    header->addWidget(labels[HEADER_PILOT], 0, 0);
    header->addWidget(edits_[HEADER_PILOT], 0, 1, 1, 3);
    header->addLayout(pilotButtons, 0, 4, 1, 4);
    header->addWidget(labels[HEADER_CO_PILOT], 1, 0);
    header->addWidget(edits_[HEADER_CO_PILOT], 1, 1, 1, 3);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    header->addWidget(line, 2, 0, 1, 8);
    const HeaderField gliderRow[] = {HEADER_GLIDER_TYPE, HEADER_REGISTRATION, HEADER_CLASS,
                                     HEADER_COMP_ID};
    // Label and edit take neighbouring columns: i = 0 puts the glider type in 0 and 1, i = 3 the
    // competition id in 6 and 7.
    for (int i = 0; i < 4; ++i) {
        header->addWidget(labels[gliderRow[i]], 3, 2 * i);
        header->addWidget(edits_[gliderRow[i]], 3, 2 * i + 1);
    }
    header->addWidget(labels[HEADER_TASK_NAME], 4, 0);
    header->addWidget(edits_[HEADER_TASK_NAME], 4, 1, 1, 3);
    header->addWidget(caption_, 4, 4, 1, 4);
    // Only the odd columns, which hold the edits of the glider row, share spare width, at 3:2:2:1;
    // the label columns stay at their natural size.
    header->setColumnStretch(1, 3);
    header->setColumnStretch(3, 2);
    header->setColumnStretch(5, 2);
    header->setColumnStretch(7, 1);

    auto* pointButtons = new QHBoxLayout;
    for (QToolButton* button : {clearTask, editPoint, addPoint, deletePoint, editZone})
        pointButtons->addWidget(button);
    pointButtons->addStretch(1);
    pointButtons->addWidget(loadTaskFile);
    pointButtons->addWidget(selectTask);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(pointButtons);
    layout->addWidget(list_, 1);

    // Keyboard order follows the reading order of the page.
    QWidget* order[] = {edits_[HEADER_PILOT], copyHeader,     clearHeader,
                        edits_[HEADER_CO_PILOT], edits_[HEADER_GLIDER_TYPE],
                        edits_[HEADER_REGISTRATION], edits_[HEADER_CLASS],
                        edits_[HEADER_COMP_ID], edits_[HEADER_TASK_NAME], clearTask,
                        editPoint, addPoint, deletePoint, editZone, loadTaskFile, selectTask,
                        list_};
    // Each call links one pair, so the chain is complete only when the pairs are set from front to
    // back. A control added to the page needs its place in this array.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// The record must not be null, since it is dereferenced here without a check. The letter is
// settled first because the titles, the tooltip and later the file and the transfers depend on it.
void COptPage_TaskA::BindDeclaration(sDecl* record, char letter) {
    decl_ = record;
    letter_ = letter == 'B' ? 'B' : 'A';
    SetTitle(TitleFor(letter_));
    caption_->setText(TitleFor(letter_));
    Button(ID_COPY_HEADER)
        ->setToolTip(letter_ == 'A' ? QStringLiteral("Copy header from Task B")
                                    : QStringLiteral("Copy header from Task A"));
    // The button shows an icon only, so its accessible name has to follow the tooltip when the
    // letter changes it.
    Button(ID_COPY_HEADER)->setAccessibleName(Button(ID_COPY_HEADER)->toolTip());

    // Runs before the list is filled so that the rows already show the default zones. This can
    // change the record itself, which is why TakeShownAsRead exists.
    ApplyDefaultZones(*decl_);
    list_->SetRecord(decl_);
    list_->FillPointList();
    ShowHeader();
    // Set last: from here on OnKillActive may store the edits, which now hold the record's own
    // values rather than the blanks of construction.
    initialized_ = true;
}

// The list gets its dialogs and store here; with a null host it keeps the services it had.
void COptPage_TaskA::SetHost(PageHost* host) {
    CSheetPage::SetHost(host);
    if (host) list_->SetServices(&host->Dialogs(), &host->App().Store());
}

// Finds tool buttons only. An id of another kind of control, such as ID_SAVE, which is a
// QPushButton, gives null.
QToolButton* COptPage_TaskA::Button(int id) const {
    return findChild<QToolButton*>(QStringLiteral("control%1").arg(id));
}

void COptPage_TaskA::ShowHeader() {
    if (!decl_) return;
    const HeaderTexts texts = ReadHeaderTexts(*decl_);
    for (int field = 0; field < HEADER_FIELD_COUNT; ++field)
        edits_[field]->setText(FromLatin1(texts[field]));
    dateText_->setText(FromLatin1(DeclarationDateText(*decl_)));
    // A record without a usable date shows the current one, and the next StoreHeader then writes
    // that date into the record.
    if (const std::optional<CalendarDate> date = DeclarationPickerDate(*decl_))
        datePicker_->setDateTime(QDateTime(QDate(date->year, date->month, date->day), PICKER_TIME));
    else
        datePicker_->setDateTime(QDateTime::currentDateTime());
}

// The counterpart of ShowHeader. It writes all header fields and the date, changed or not, so the
// edits must already show this record; otherwise their old contents would replace it.
void COptPage_TaskA::StoreHeader() {
    if (!decl_) return;
    HeaderTexts texts;
    for (int field = 0; field < HEADER_FIELD_COUNT; ++field) {
        // Latin-1 gives one byte per character, so the length limits set on the edits in
        // characters also hold for the bytes stored. The array keeps the bytes alive until assign
        // has copied them.
        const QByteArray bytes = edits_[field]->text().toLatin1();
        texts[field].assign(bytes.constData(), std::size_t(bytes.size()));
    }
    StoreHeaderTexts(*decl_, texts);
    const QDate date = datePicker_->date();
    StoreDeclarationDate(*decl_, {date.year(), date.month(), date.day()});
}

void COptPage_TaskA::Download() {
    if (host_) host_->Controller().RequestDeclaration(letter_);
}

// The order matters: the edits are stored first so that the check and the transfer see what was
// typed, and the values are checked before the points are compacted, while a slot number still
// matches its row in the list. A failed check sends nothing and leaves the points as they are.
void COptPage_TaskA::Upload() {
    if (!host_ || !decl_) return;
    StoreHeader();
    if (!CheckValues()) return;
    CompactPoints();
    // The record is sent as its raw bytes, exactly DECLARATION_SIZE of them, so the layout of
    // sDecl is the transfer format.
    const int result = host_->Controller().SendDeclaration(
        letter_, std::span<const std::uint8_t, DECLARATION_SIZE>(
                     reinterpret_cast<const std::uint8_t*>(decl_), DECLARATION_SIZE));
    // Only a result of 1 goes on to the read-back; otherwise there is nothing new to compare.
    if (result != 1) return;
    // What the recorder now holds, asked for again: its answer comes as any declaration does.
    readBack_->Start(*host_, QStringLiteral("Task %1").arg(QChar(letter_)),
                     [sent = *decl_](std::span<const std::uint8_t> record) {
                         // The received bytes are copied into a real sDecl because a byte span
                         // promises no alignment for one. The sent record was captured by value,
                         // so edits made while the answer is on its way do not disturb the
                         // comparison.
                         sDecl back;
                         std::memcpy(&back, record.data(), sizeof back);
                         return DeclarationDifferences(sent, back);
                     });
    // Asked for only after the watch has been started, so that it is already waiting when the
    // answer arrives.
    host_->Controller().RequestDeclaration(letter_);
}

// Goes from record to page only: text typed but not yet stored is replaced, as the record has just
// been filled from elsewhere.
void COptPage_TaskA::Refresh() {
    list_->FillPointList();
    ShowHeader();
}

// Looks at the record and not at the edits, so the caller runs StoreHeader first. It stops at the
// one problem reported.
bool COptPage_TaskA::CheckValues() {
    if (!decl_) return false;
    const std::optional<DeclarationProblem> problem = CheckDeclarationValues(*decl_);
    if (!problem) return true;
    // A negative slot means that the problem belongs to no task point; then only the warning is
    // shown.
    if (problem->slot >= 0) list_->SelectRow(problem->slot);
    if (host_) host_->Dialogs().ShowWarning(this, FromLatin1(problem->problem.Text()));
    return false;
}

void COptPage_TaskA::CompactPoints() {
    // The leading :: reaches the free function, which the method of the same name would otherwise
    // hide. ClearTask, ClearHeader and CopyHeader do the same.
    if (decl_) ::CompactPoints(*decl_);
}

bool COptPage_TaskA::SaveDeclaration() {
    if (!decl_ || !host_) return false;
    StoreHeader();
    SyncedFile& file = host_->App().DeclarationFile(letter_);
    // SaveOwnedFile works through the callbacks, which use the bound record at the time they are
    // called. The writer ignores the text it is handed and writes from the record. The reload
    // empties the record before reading, so that no old value survives where the file sets none,
    // and then shows the result.
    const SaveOutcome outcome = SaveOwnedFile(
        this, host_->Dialogs(),
        {.file = file,
         .failureText =
             QStringLiteral("Error while saving declaration file %1\n")
                 .arg(QLatin1String(letter_ == 'B' ? TASK_B_FILE_NAME : TASK_A_FILE_NAME)),
         .text = [this] { return DeclarationFileText(*decl_); },
         // The header text file goes with the declaration, as it always has.
         .write =
             [this, &file](const std::string&) {
                 return WriteDeclarationFile(*decl_, file.Path()).ok();
             },
         .reload =
             [this, &file](std::string&) {
                 *decl_ = {};
                 ReadDeclarationFile(*decl_, file.Path());
                 Refresh();
                 return true;
             }});
    // Any outcome other than Saved is reported as false.
    return outcome == SaveOutcome::Saved;
}

// Storing comes first because showing a record can alter it: a missing date, for instance, becomes
// today's. The baseline is then the text a save would produce, so an untouched page compares as
// unchanged.
void COptPage_TaskA::TakeShownAsRead() {
    if (!decl_ || !host_) return;
    StoreHeader();
    host_->App().DeclarationFile(letter_).SetBaseline(DeclarationFileText(*decl_));
}

// Before BindDeclaration there is no record behind the edits, so leaving the page stores nothing.
void COptPage_TaskA::OnKillActive() {
    if (initialized_) StoreHeader();
}

std::vector<int> COptPage_TaskA::ColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < POINT_COLUMN_COUNT; ++c) widths.push_back(list_->columnWidth(c));
    return widths;
}

void COptPage_TaskA::SelectTaskFromList() {
    if (!decl_ || !host_) return;
    WaypointStore& store = host_->App().Store();
    CTasksList tasks(this, store, host_->Dialogs());
    if (tasks.exec() != QDialog::Accepted) return;
    const int index = tasks.ResultIndex();
    // The dialog's result is checked against the store as it is after the dialog has closed, so an
    // index without a task changes nothing.
    if (index < 0 || std::size_t(index) >= store.tasks.size()) return;
    // ShowHeader below rewrites every header edit from the record, so text not stored here would
    // be lost.
    StoreHeader();
    SelectTask(*decl_, *store.tasks[std::size_t(index)]);
    list_->FillPointList();
    ShowHeader();
}

// Nothing in the record changes until the user has agreed: a cancelled file choice, an unreadable
// or empty file and a "no" all leave it untouched.
void COptPage_TaskA::LoadTaskFile() {
    if (!decl_ || !host_) return;
    DialogInterface& dialogs = host_->Dialogs();
    const QString path = dialogs.PickFileToOpen(
        this, QStringLiteral("Load task file"),
        QStringLiteral("Task files (*.tsk *.TSK *.cup *.CUP);;All files (*)"), {});
    if (path.isEmpty()) return;
    const TaskImport import = ReadTaskFile(path.toStdString(), "");
    // A file can be read without a problem and still hold no task; the warning then supplies its
    // own reason in place of the empty one.
    if (!import.problem.empty() || import.tasks.empty()) {
        dialogs.ShowWarning(this, QStringLiteral("Cannot load %1").arg(path),
                            QString::fromStdString(import.problem.empty() ? "it holds no task"
                                                                          : import.problem));
        return;
    }
    // A reference into import, which therefore has to stay alive until SelectTask is done.
    const sDecl& task = *import.tasks.front();
    QString question = QStringLiteral("Declare task %1 of %2 ?")
                           .arg(QString::fromLatin1(FieldText(task.taskName).c_str()), path);
    if (!import.notes.empty()) {
        question += QStringLiteral("\n\nChanged on the way in:");
        for (const std::string& note : import.notes)
            question += QLatin1Char('\n') + QString::fromStdString(note);
    }
    if (!dialogs.AskYesNo(this, question, QStringLiteral("Load task file"))) return;
    // As in SelectTaskFromList, typed header text is stored before the edits are shown again.
    StoreHeader();
    SelectTask(*decl_, task);
    list_->FillPointList();
    ShowHeader();
}

void COptPage_TaskA::ClearTask() {
    if (!decl_) return;
    ::ClearTask(*decl_);
    list_->FillPointList();
    // The task name is one of the header edits, so refilling the list alone would not show the
    // whole task.
    ShowHeader();
}

void COptPage_TaskA::ClearHeader() {
    if (!decl_) return;
    ::ClearHeader(*decl_);
    ShowHeader();
}

void COptPage_TaskA::CopyHeader() {
    // The source is the other task's record, B on page A and A on page B, not the edits of its
    // page.
    if (!decl_ || !host_) return;
    ::CopyHeader(*decl_, host_->App().Declaration(letter_ == 'A' ? 'B' : 'A'));
    ShowHeader();
}
