#include "editing/task_list_model.h"

namespace {

struct ColumnSpec {
    const char* header;
    Qt::Alignment alignment;
};
constexpr std::array<ColumnSpec, TASK_COLUMN_COUNT> COLUMNS = {{
    {"Id", Qt::AlignRight},
    {"Task name", Qt::AlignLeft},
    {"Distance", Qt::AlignLeft},
    {"Wpt num", Qt::AlignHCenter},
    {"Wpts", Qt::AlignLeft},
}};

}  // namespace

TaskListModel::TaskListModel(const TaskList& tasks, QObject* parent)
    : QAbstractTableModel(parent), tasks_(tasks) {}

void TaskListModel::Fill() {
    beginResetModel();
    rows_.clear();
    rows_.reserve(tasks_.size());
    for (std::size_t i = 0; i < tasks_.size(); ++i) rows_.push_back(TaskRowTexts(*tasks_[i], i));
    endResetModel();
}

QString TaskListModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= TASK_COLUMN_COUNT) return {};
    const std::string& text = rows_[std::size_t(row)][std::size_t(column)];
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TASK_COLUMN_COUNT;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(COLUMNS[std::size_t(index.column())].alignment |
                                   Qt::AlignVCenter);
    return {};
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= TASK_COLUMN_COUNT) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(COLUMNS[std::size_t(section)].header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(COLUMNS[std::size_t(section)].alignment | Qt::AlignVCenter);
    return {};
}
