#pragma once
// The waypoints dialog: the store's waypoints, filtered as the user types, with edit, add,
// delete, CUP import and delete all. In management mode (Edit > Waypoints) a double click edits
// a waypoint; in selection mode (the point actions) it chooses one.

#include <QDialog>
#include <string>

#include "core/editing/point_actions.h"
#include "core/files/synced_file.h"
#include "core/records/store.h"

class DialogInterface;
class QLineEdit;
class QTableView;
class QToolButton;
class WaypointListModel;

inline constexpr char DELETE_ALL_QUESTION[] =
    "Are you sure ?\nThis operation remove all loaded waypoints and defined tasks !";
inline constexpr char IMPORT_LOADED_MESSAGE[] = "Succesfuly loaded %1 waypoints";
inline constexpr char IMPORT_TASKS_QUESTION[] =
    "loaded file contains %1 tasks definitions. Load it too ?";
inline constexpr char IMPORT_TASKS_CAPTION[] = "Confirm";

class CWaypointsDlg : public QDialog {
    Q_OBJECT
public:
    // Changes go into `store` at once; an import and Delete all save it to `storeFile`.
    CWaypointsDlg(QWidget* parent, WaypointStore& store, SyncedFile& storeFile,
                  DialogInterface& dialogs);

    // Before exec: selection mode, and the name (Latin-1, at most 20 characters) whose first
    // match is preselected.
    void SetSelectionMode(bool selection) { selectionMode_ = selection; }
    void SetInitialSearch(const std::string& name);

    // After OK: the store index of the first selected row, -1 when none was selected.
    int ResultIndex() const { return resultIndex_; }

    QTableView* List() const { return list_; }
    QLineEdit* Search() const { return search_; }
    const WaypointListModel& Model() const { return *model_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Enter in the search field selects the first match; Delete in the list asks, then deletes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refill();
    // Empties the search field, which refills the list with every waypoint.
    void ClearSearch();
    void SelectRow(int row);
    int FirstSelectedRow() const;
    void EditRow(int row);
    void OnEdit();
    void OnAdd();
    void OnDelete();
    void AskAndDelete();
    void OnImport();
    void OnDeleteAll();
    void OnDoubleClick(const QModelIndex& index);
    void Save();

    WaypointStore& store_;
    SyncedFile& storeFile_;
    DialogInterface& dialogs_;
    bool selectionMode_ = false;
    std::string initialSearch_;
    bool opened_ = false;
    int resultIndex_ = -1;
    QLineEdit* search_;
    QTableView* list_;
    WaypointListModel* model_;
};

// The waypoints dialog in selection mode, as the point actions ask for a waypoint.
WaypointChoice ChooseWaypointInDialog(QWidget* parent, WaypointStore& store, SyncedFile& storeFile,
                                      DialogInterface& dialogs, const std::string& search);
