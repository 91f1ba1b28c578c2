#pragma once
// The task editor: one prepared task's name and points, edited on a working copy that OK takes
// into the task list.

#include <QDialog>

#include "core/records/declaration.h"

class CPointList;
class DialogInterface;
class QLineEdit;
class QToolButton;
struct WaypointStore;

class CTaskEditDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        ID_LIST = 1025,
        ID_ADD_POINT = 1030,
        ID_DELETE_POINT = 1031,
        ID_EDIT_POINT = 1034,
        ID_NAME = 2017,
        ID_EDIT_ZONE = 2014,
    };

    // `taskIndex`: the task's position in the store's task list, -1 for a new task.
    CTaskEditDlg(QWidget* parent, WaypointStore& store, int taskIndex, DialogInterface& dialogs);

    const sDecl& WorkingCopy() const { return working_; }
    CPointList* List() const { return list_; }
    QLineEdit* NameEdit() const { return name_; }
    QToolButton* Button(int id) const;

    // OK: a name is required; a new task is appended, an existing one replaced.
    void accept() override;

private:
    WaypointStore& store_;
    DialogInterface& dialogs_;
    int taskIndex_;
    sDecl working_{};
    QLineEdit* name_ = nullptr;
    CPointList* list_ = nullptr;
};
