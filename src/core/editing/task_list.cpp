/*
 * Builds the texts of a task's row and takes an edited task into the list. AcceptTask trims the
 * typed name, writes it into the working copy and then copies that record into the list, so the
 * editor's copy and the list's stay separate objects.
 */
#include "core/editing/task_list.h"

#include <algorithm>
#include <memory>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/task_geometry.h"

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::array<std::string, TASK_COLUMN_COUNT> TaskRowTexts(const sDecl& task, std::size_t position) {
    std::array<std::string, TASK_COLUMN_COUNT> texts;
    texts[TASK_COL_ID] = FormatText("%-3d", static_cast<int>(position + 1));
    texts[TASK_COL_NAME] = FieldText(task.taskName);
    texts[TASK_COL_DISTANCE] = FormatText("%5.2f Km", TaskDistance(task) * 0.001);
    texts[TASK_COL_POINT_COUNT] = FormatText("%d", task.count);
    // With 3 turn points in slots 2 to 4 the finish is slot 5. The cap keeps a larger count from
    // reading past the points.
    const std::size_t finish =
        std::min<std::size_t>(std::size_t{task.count} + 2, MAX_DECL_POINTS - 1);
    for (std::size_t slot = 1; slot <= finish; ++slot) {
        texts[TASK_COL_POINTS] += FieldText(task.points[slot].name);
        texts[TASK_COL_POINTS] += ';';
    }
    return texts;
}

bool AcceptTask(TaskList& tasks, int taskIndex, sDecl& working, std::string_view nameText) {
    while (!nameText.empty() && IsWhiteSpace(nameText.front())) nameText.remove_prefix(1);
    while (!nameText.empty() && IsWhiteSpace(nameText.back())) nameText.remove_suffix(1);
    if (nameText.empty()) return false;
    SetFieldText(working.taskName, nameText);
    // Replacing assigns into the existing object, so its address stays the same. Any index outside
    // the list appends, not just -1.
    if (taskIndex >= 0 && static_cast<std::size_t>(taskIndex) < tasks.size())
        *tasks[static_cast<std::size_t>(taskIndex)] = working;
    else
        tasks.push_back(std::make_unique<sDecl>(working));
    return true;
}
