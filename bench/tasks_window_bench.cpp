// The task figures and the tasks list with 1000 prepared tasks of twelve turn points each: the
// task distance of every task, and filling the tasks list with them, texts and column fitting
// included (goal: 50 ms at most).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/task_geometry.h"
#include "core/records/store.h"
#include "gui/editing/task_list_model.h"
#include "gui/editing/tasks_list.h"

namespace {

constexpr int TASKS = 1000;

TaskList MakeTasks() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> latitude(45.0f, 55.0f);
    std::uniform_real_distribution<float> longitude(5.0f, 25.0f);
    TaskList tasks;
    for (int t = 0; t < TASKS; ++t) {
        auto task = std::make_unique<sDecl>();
        SetFieldText(task->taskName, FormatText("Task %d", t));
        task->count = MAX_TURN_POINTS;
        for (std::size_t slot = 0; slot < MAX_DECL_POINTS; ++slot) {
            sTaskPoint& point = task->points[slot];
            SetFieldText(point.name, FormatText("Point %zu-%d", slot, t));
            point.latitude = latitude(random);
            point.longitude = longitude(random);
        }
        tasks.push_back(std::move(task));
    }
    return tasks;
}

void BM_TaskDistanceOf1000Tasks(benchmark::State& state) {
    const TaskList tasks = MakeTasks();
    for (auto _ : state) {
        double total = 0;
        for (const auto& task : tasks) total += TaskDistance(*task);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TaskDistanceOf1000Tasks)->Unit(benchmark::kMillisecond);

void BM_FillTasksListWith1000Tasks(benchmark::State& state) {
    const TaskList tasks = MakeTasks();
    TaskListModel model(tasks, nullptr);
    CTaskTable table;
    table.setModel(&model);
    for (auto _ : state) {
        model.Fill();
        table.FitColumns();
    }
}
BENCHMARK(BM_FillTasksListWith1000Tasks)->Unit(benchmark::kMillisecond);

}  // namespace
