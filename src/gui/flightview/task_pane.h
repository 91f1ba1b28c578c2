#pragma once
// The flight view's Task tab: the flight checked against its own declaration (the points reached
// with their times, the legs, the start and finish, the speed or the marking distance, the engine
// runs) and the evidence it gives for the badges.

#include <QWidget>
#include <optional>

#include "core/analysis/badge_claims.h"
#include "core/analysis/task_check.h"

class QLabel;
class QTableView;

struct TaskDebrief {
    std::optional<CheckTask> task;  // none: the flight declares none
    TaskResult result;
    bool engineSensor = false;
    BadgeReport badges;
};

// `sealValid`: the file's seal holds; without it no badge leg is achieved.
TaskDebrief MakeTaskDebrief(const IgcFlight& flight, bool sealValid);

class CTaskPane : public QWidget {
    Q_OBJECT
public:
    CTaskPane(const TaskDebrief& debrief, QWidget* parent = nullptr);

    // Completed with the speed, or the marking distance and why not.
    QLabel* SummaryLabel() const { return summary_; }
    // A row per point of the task: its reached time and the leg that ends there.
    QTableView* PointsTable() const { return points_; }
    QLabel* EngineLabel() const { return engine_; }
    // A row per badge leg: its verdict, what was flown and why; then what the official observer
    // still checks.
    QTableView* BadgesTable() const { return badges_; }

private:
    QLabel* summary_ = nullptr;
    QTableView* points_ = nullptr;
    QLabel* engine_ = nullptr;
    QTableView* badges_ = nullptr;
};
