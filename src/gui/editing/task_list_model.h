#pragma once
// The rows of the tasks list over the store's task list; texts are worked out once per fill.

#include <array>
#include <string>
#include <vector>

#include "core/editing/task_list.h"
#include "gui/base/text_table_model.h"

inline constexpr std::array<TextColumn, TASK_COLUMN_COUNT> TASK_COLUMNS = {{
    {"Id", Qt::AlignRight, 40},
    {"Task name", Qt::AlignLeft, 200},
    {"Distance", Qt::AlignLeft, 80},
    {"Wpt num", Qt::AlignHCenter, 80},
    {"Wpts", Qt::AlignLeft, 270},
}};

class TaskListModel : public TextTableModel {
    Q_OBJECT
public:
    TaskListModel(const TaskList& tasks, QObject* parent);

    // Rebuilds every row from the task list.
    void Fill();

private:
    int RowCount() const override { return int(rows_.size()); }
    QString CellText(int row, int column) const override {
        return Latin1(rows_[std::size_t(row)][std::size_t(column)]);
    }

    const TaskList& tasks_;
    std::vector<std::array<std::string, TASK_COLUMN_COUNT>> rows_;
};
