#pragma once
// The Task A and Task B pages: one declaration's pilot and glider header, its date and its
// points. The page keeps the bound record up to date; the main window uploads, refreshes and
// saves it through the operations below.

#include <array>

#include "core/editing/declaration_edits.h"
#include "core/records/declaration.h"
#include "gui/base/read_back_watch.h"
#include "gui/base/sheet_page.h"

class CPointList;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class COptPage_TaskA : public CSheetPage {
    Q_OBJECT
public:
    enum ControlId : int {
        ID_LIST = 1024,
        ID_CAPTION = 1038,
        ID_CLEAR_TASK = 1040,
        ID_CLEAR_HEADER = 1041,
        ID_DATE_PICKER = 1044,
        ID_ADD_POINT = 2009,
        ID_DELETE_POINT = 2010,
        ID_SELECT_TASK = 2011,
        ID_SAVE = 2012,
        ID_EDIT_POINT = 2013,
        ID_EDIT_ZONE = 2014,
        ID_COPY_HEADER = 2015,
        ID_DATE_TEXT = 2028,
        ID_LOAD_TASK_FILE = 2029,
    };
    // The header edits in HeaderField order.
    static constexpr std::array<int, HEADER_FIELD_COUNT> HEADER_EDITS = {2017, 2020, 2023, 2024,
                                                                         2025, 2026, 2027};

    explicit COptPage_TaskA(QWidget* parent = nullptr);

    // The record the page edits (it outlives the page) and its letter, 'A' or 'B'; sets the
    // titles and shows the record.
    void BindDeclaration(sDecl* record, char letter);
    char Letter() const { return letter_; }
    void SetHost(PageHost* host) override;

    // Record to the header edits and the hidden date controls.
    void ShowHeader();
    // Header edits and the date picker to the record.
    void StoreHeader();
    // After a declaration came from the recorder.
    void Refresh();
    // Compares a declaration that arrives after an upload with the one sent.
    ReadBackWatch& ReadBack() { return *readBack_; }
    // Before an upload: true when every value of the record is one its field takes; otherwise
    // the point's row is selected, a warning names the value and its range, and false.
    bool CheckValues();
    // Before an upload: the empty turn points leave the record.
    void CompactPoints();
    // StoreHeader, then the declaration file; false after the warning has been shown.
    bool SaveDeclaration();
    // The record as the page shows it (default zones, the date picker's date) is the record as
    // read: showing it is no change that a save must ask about.
    void TakeShownAsRead();

    TransferButtons OfferedTransfers() const override { return {.download = true, .upload = true}; }
    // The recorder's declaration of the page's letter asked for; the page's record, once its
    // values pass and its empty points are gone, sent.
    void Download() override;
    void Upload() override;
    void OnKillActive() override;
    std::vector<int> ColumnWidths() const override;

    CPointList* List() const { return list_; }
    QLineEdit* HeaderEdit(HeaderField field) const { return edits_[field]; }
    QToolButton* Button(int id) const;
    QLabel* Caption() const { return caption_; }
    QDateTimeEdit* DatePicker() const { return datePicker_; }
    QLineEdit* DateText() const { return dateText_; }

private:
    void SelectTaskFromList();
    // The first task of a .tsk or CUP file becomes the declaration's task once the pilot has
    // read what changed on the way in; the header stays.
    void LoadTaskFile();
    void ClearTask();
    void ClearHeader();
    void CopyHeader();

    sDecl* decl_ = nullptr;
    char letter_ = 'A';
    bool initialized_ = false;
    std::array<QLineEdit*, HEADER_FIELD_COUNT> edits_{};
    QDateTimeEdit* datePicker_ = nullptr;
    QLineEdit* dateText_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* save_ = nullptr;
    CPointList* list_ = nullptr;
    ReadBackWatch* readBack_ = new ReadBackWatch(this);
};
