#pragma once
// The rows of the tasks list and the rule that accepts an edited task into the task list.

#include <array>
#include <string>
#include <string_view>

#include "core/records/declaration.h"
#include "core/records/store.h"

enum TaskColumn : int {
    TASK_COL_ID,
    TASK_COL_NAME,
    TASK_COL_DISTANCE,
    TASK_COL_POINT_COUNT,
    TASK_COL_POINTS,
    TASK_COLUMN_COUNT,
};

// Texts of one task row (Latin-1): Id (position + 1), name, distance in km, turn-point count
// and the names of the start, turn points and finish, each followed by ";".
std::array<std::string, TASK_COLUMN_COUNT> TaskRowTexts(const sDecl& task, std::size_t position);

inline constexpr const char* EMPTY_TASK_NAME_MESSAGE = "Task name couldn't be empty !";

// Takes the task editor's working copy into the task list: the name text (Latin-1) stripped of
// white space at both ends becomes its task name; a new task (index -1) is appended, an
// existing one replaced. False, with nothing changed, when no name is left.
bool AcceptTask(TaskList& tasks, int taskIndex, sDecl& working, std::string_view nameText);
