/*
 * Keeps each task's row as ready-made texts, replaced together inside a model reset so that
 * attached views discard their old rows.
 */
#include "gui/editing/task_list_model.h"

TaskListModel::TaskListModel(const TaskList& tasks, QObject* parent)
    : TextTableModel(TASK_COLUMNS, HeaderAlignment::LikeColumn, parent), tasks_(tasks) {}

void TaskListModel::Fill() {
    beginResetModel();
    rows_.clear();
    rows_.reserve(tasks_.size());
    for (std::size_t i = 0; i < tasks_.size(); ++i) rows_.push_back(TaskRowTexts(*tasks_[i], i));
    endResetModel();
}
