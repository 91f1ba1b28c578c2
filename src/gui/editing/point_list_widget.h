#pragma once
// The task point list shared by the declaration page and the task editor: the seven columns of
// `PointListRows`, and the four point actions started from the host's buttons, a double click
// or the keyboard. Refused actions beep.

#include <QTableView>
#include <array>
#include <vector>

#include "core/editing/point_actions.h"
#include "core/editing/point_list.h"
#include "gui/base/text_table_model.h"

class DialogInterface;

using PointColumnSpecs = std::array<TextColumn, POINT_COLUMN_COUNT>;

class PointListModel : public TextTableModel {
    Q_OBJECT
public:
    // `columns` outlives the model.
    PointListModel(const PointColumnSpecs& columns, QObject* parent);

    void SetRows(std::vector<PointRow> rows);

private:
    int RowCount() const override { return int(rows_.size()); }
    QString CellText(int row, int column) const override {
        return Latin1(rows_[std::size_t(row)].cells[std::size_t(column)]);
    }

    std::vector<PointRow> rows_;
};

class CPointList : public QTableView {
    Q_OBJECT
public:
    // `columns` outlives the list.
    CPointList(const PointColumnSpecs& columns, QWidget* parent);

    // The record whose points the list shows and the actions change; it outlives the list.
    void SetRecord(sDecl* record) { record_ = record; }
    // The waypoints dialog, the zone editor and the beep, and the store the waypoints come from.
    void SetServices(DialogInterface* dialogs, WaypointStore* store);

    PointListModel* Model() const { return model_; }

    // Rebuilds every row from the record and fits each column to its contents and header.
    void FillPointList();
    // The selection mark, -1 when no row is selected.
    int SelectedRow() const;
    // Marks the row selected, makes it the selection mark and gives the list the focus.
    void SelectRow(int row);

    void AddPointWaypoint();
    void DeletePoint();
    // The Delete key: the selected point once the user agrees.
    void AskAndDeletePoint();
    void EditPointWaypoint(int row);
    // The host's edit-waypoint button (and Space): the selected row, or a beep without one.
    void EditSelectedWaypoint();
    // The zone editor on a row; after OK the row is selected again only with `reselect`.
    void EditPointZone(int row, bool reselect);
    void Beep();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Apply(const PointActionResult& result);

    PointListModel* model_ = nullptr;
    sDecl* record_ = nullptr;
    DialogInterface* dialogs_ = nullptr;
    WaypointStore* store_ = nullptr;
};
