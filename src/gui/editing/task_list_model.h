#pragma once
// The rows of the tasks list over the store's task list; texts are worked out once per fill.

#include <QAbstractTableModel>
#include <array>
#include <vector>

#include "editing/task_list.h"

class TaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TaskListModel(const TaskList& tasks, QObject* parent);

    // Rebuilds every row from the task list.
    void Fill();
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TaskList& tasks_;
    std::vector<std::array<std::string, TASK_COLUMN_COUNT>> rows_;
};
