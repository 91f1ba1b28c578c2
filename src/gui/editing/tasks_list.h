#pragma once
// The tasks list: the store's prepared tasks, created, edited and deleted here, imported from and
// exported to planners' task files (.tsk, CUP); OK returns the selected task.

#include <QDialog>
#include <QTableView>

class DialogInterface;
class TaskListModel;
class QToolButton;
struct WaypointStore;

// The task table; a double click on a row asks for that task's editor once the click is over.
class CTaskTable : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    // Every column to its contents and header, the last one to its contents alone.
    void FitColumns();

signals:
    void EditTaskRequested(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class CTasksList : public QDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        ID_LIST = 1033,
        ID_CREATE = 1034,
        ID_DELETE = 1035,
        ID_EDIT = 1036,
        ID_IMPORT = 1050,
        ID_EXPORT = 1051,
    };

    CTasksList(QWidget* parent, WaypointStore& store, DialogInterface& dialogs);

    // After OK: the selected task's position in the task list, -1 when none was selected.
    int ResultIndex() const { return result_; }

    CTaskTable* List() const { return list_; }
    TaskListModel* Model() const { return model_; }
    QToolButton* Button(int id) const;
    // The selection mark, -1 when that row is not selected.
    int SelectedRow() const;

    void accept() override;

private:
    void Fill();
    void SelectRow(int row);
    void OnEdit();
    void OnCreate();
    void OnDelete();
    void OnEditTask(int row);
    // A .tsk or CUP file's tasks join the store once the pilot has read what changed.
    void OnImport();
    // The selected task to a .tsk or CUP file, by the name's extension.
    void OnExport();
    // The task editor on a task (-1: a new one); true after OK.
    bool RunEditor(int taskIndex);

    WaypointStore& store_;
    DialogInterface& dialogs_;
    TaskListModel* model_ = nullptr;
    CTaskTable* list_ = nullptr;
    int result_ = -1;
};
