/*
 * Checks a flight against the task it declares and puts the outcome into words. MakeTaskDebrief
 * does all the analysis and fills a plain struct without touching a widget, so it can run on a
 * thread of its own. CTaskPane then turns that struct into labels and tables and, like any widget,
 * must be made on the GUI thread. It keeps only the text, so the debrief may go once the
 * constructor returns.
 */
#include "gui/flightview/task_pane.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/flights/flight_figures.h"
#include "gui/flightview/debrief_rows.h"

namespace {

constexpr TextColumn POINT_COLUMNS[] = {
    {"Point", Qt::AlignLeft | Qt::AlignVCenter, 60},
    {"Name", Qt::AlignLeft | Qt::AlignVCenter, 140},
    {"Reached (UTC)", Qt::AlignRight | Qt::AlignVCenter, 100},
    {"Leg", Qt::AlignRight | Qt::AlignVCenter, 80,
     "The leg that ends at the point, between the "
     "points' centres"},
    {"Leg time", Qt::AlignRight | Qt::AlignVCenter, 80},
    {"Leg speed", Qt::AlignRight | Qt::AlignVCenter, 90},
};

constexpr TextColumn BADGE_COLUMNS[] = {
    {"Badge leg", Qt::AlignLeft | Qt::AlignVCenter, 130},
    {"Verdict", Qt::AlignLeft | Qt::AlignVCenter, 100},
    {"Flown", Qt::AlignRight | Qt::AlignVCenter, 80},
    {"Reasons", Qt::AlignLeft | Qt::AlignVCenter, 200},
};

QString Km(double metres) {
    return QStringLiteral("%1 km").arg(metres / 1000, 0, 'f', 2);
}

// For text out of the flight's file, whose bytes must become UTF-8 before fromStdString reads
// them. Reasons and badge names are passed to fromStdString directly.
QString Utf8(const std::string& text) {
    return QString::fromStdString(IgcTextUtf8(text));
}

QString TimeOfDay(double seconds) {
    return QString::fromStdString(TaskTimeText(seconds));
}

// The points reached run parallel to the task's points from the start, as far as the flight got.
// With four points and two reached, Start and TP1 show times while TP2 and Finish say "not
// reached".
std::vector<QStringList> PointRows(const CheckTask& task, const TaskResult& result) {
    std::vector<QStringList> rows;
    for (std::size_t k = 0; k < task.points.size(); ++k) {
        // The start takes index 0, so the index is already the turn point's number. Start is
        // tested before Finish, which settles a task of one point.
        const QString role = k == 0                        ? QStringLiteral("Start")
                             : k + 1 == task.points.size() ? QStringLiteral("Finish")
                                                           : QStringLiteral("TP%1").arg(k);
        QStringList row = {role, Utf8(task.points[k].name),
                           k < result.reached.size() ? TimeOfDay(result.reached[k].time)
                                                     : QStringLiteral("not reached")};
        // Leg k - 1 ends at point k, so the start has none and its row stops after the time.
        if (k > 0 && k - 1 < result.legs.size()) {
            const TaskLeg& leg = result.legs[k - 1];
            row << Km(leg.metres);
            // A leg without a time, or with a time of zero, shows its length alone, as the speed
            // divides by the seconds. 54000 m in 1800 s gives 108.0 km/h.
            if (leg.seconds && *leg.seconds > 0) {
                row << DurationText(std::int32_t(std::lround(*leg.seconds)))
                    << QStringLiteral("%1 km/h").arg(leg.metres / *leg.seconds * 3.6, 0, 'f', 1);
            }
        }
        rows.push_back(row);
    }
    return rows;
}

QString SummaryText(const TaskDebrief& debrief) {
    if (!debrief.task) return QStringLiteral("The flight declares no task.");
    const CheckTask& task = *debrief.task;
    const TaskResult& result = debrief.result;
    // The three strings go in through one arg call, so a "%1" inside the declared name stays text
    // and is not filled by a later value.
    QString text =
        QStringLiteral("%1 task %2, %3")
            .arg(task.assignedArea ? QStringLiteral("Assigned-area") : QStringLiteral("Racing"),
                 Utf8(task.name), Km(result.distanceM));
    if (result.completed) {
        // A missing time or speed is shown as zero, as reading an empty optional must not happen.
        text += QStringLiteral("\nCompleted: task time %1, %2 km/h")
                    .arg(DurationText(std::int32_t(result.taskTimeS.value_or(0))))
                    .arg(result.speedKmh.value_or(0), 0, 'f', 2);
        // The first line gives the task's distance; a completed assigned-area task names the
        // marking distance beside it.
        if (task.assignedArea)
            text += QStringLiteral(", %1 flown").arg(Km(result.markingDistanceM));
    } else {
        text +=
            QStringLiteral("\nNot completed: marking distance %1").arg(Km(result.markingDistanceM));
    }
    // Reasons are listed for a completed task too, one to a line.
    for (const std::string& reason : result.reasons)
        text += QLatin1Char('\n') + QString::fromStdString(reason);
    return text;
}

QString EngineText(const TaskDebrief& debrief) {
    // Asked before the runs: without a sensor an empty list tells nothing about the engine, so it
    // must not read as "none".
    if (!debrief.engineSensor)
        return QStringLiteral("Engine runs: the file records no engine sensor");
    if (debrief.result.engineRuns.empty()) return QStringLiteral("Engine runs: none");
    QStringList runs;
    for (const EngineRun& run : debrief.result.engineRuns) {
        runs << QStringLiteral("%1 to %2, %3")
                    .arg(TimeOfDay(run.from), TimeOfDay(run.to),
                         QString::asprintf("%+d m", run.heightChange));
    }
    return QStringLiteral("Engine runs: ") + runs.join(QStringLiteral("; "));
}

// One row per leg in the report's order, then the observer's row, which is added even when there
// are no legs.
std::vector<QStringList> BadgeRows(const BadgeReport& report) {
    std::vector<QStringList> rows;
    for (const BadgeLeg& leg : report.legs) {
        QStringList reasons;
        for (const std::string& reason : leg.reasons) reasons << QString::fromStdString(reason);
        rows.push_back({QString::fromStdString(leg.name),
                        leg.achieved ? QStringLiteral("achieved") : QStringLiteral("not achieved"),
                        QString::fromStdString(leg.figure), reasons.join(QStringLiteral("; "))});
    }
    // The program gives evidence, not the badge: the last row says what is left to the observer.
    QStringList checks;
    for (const std::string& check : report.observerChecks) checks << QString::fromStdString(check);
    rows.push_back({QStringLiteral("Official observer"),
                    QStringLiteral("still to check"),
                    {},
                    checks.join(QStringLiteral("; "))});
    return rows;
}

// A task has a few points: the list shows them all, leaving the height to the badges.
void FitRows(QTableView& table) {
    // The header, the rows as they stand now and the frame's two edges. The height is fixed, so
    // the rows must be in the table before this is called and a later row would not be counted.
    table.setFixedHeight(table.horizontalHeader()->sizeHint().height() +
                         table.verticalHeader()->length() + 2 * table.frameWidth());
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Lines as they come, unwrapped: a wrapping label would have the pane's scroll area give every
// list its preferred height instead of the height left.
QLabel* TextLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// The seal bears on the badges alone; the task is checked and the engine runs are found whatever
// its state.
TaskDebrief MakeTaskDebrief(const IgcFlight& flight, bool sealValid) {
    TaskDebrief debrief;
    debrief.task = TaskFromDeclaration(flight);
    // The task check brings the engine runs with its result. Without a task they are searched for
    // directly, so the engine line holds for such a flight too.
    if (debrief.task)
        debrief.result = CheckTaskFlight(flight, *debrief.task, EarthModel::Wgs84);
    else
        debrief.result.engineRuns = FindEngineRuns(flight);
    debrief.engineSensor = HasEngineSensor(flight);
    debrief.badges = CheckBadges(flight, sealValid);
    return debrief;
}

CTaskPane::CTaskPane(const TaskDebrief& debrief, QWidget* parent) : QWidget(parent) {
    summary_ = TextLabel(SummaryText(debrief), "taskSummary", this);
    points_ = MakeDebriefTable(
        POINT_COLUMNS,
        debrief.task ? PointRows(*debrief.task, debrief.result) : std::vector<QStringList>{}, 1,
        this);
    // Without a task the table has no rows and shrinks to its header.
    FitRows(*points_);
    points_->setAccessibleName(QStringLiteral("Task points"));
    engine_ = TextLabel(EngineText(debrief), "engineRuns", this);
    badges_ = MakeDebriefTable(BADGE_COLUMNS, BadgeRows(debrief.badges), 3, this);
    badges_->setAccessibleName(QStringLiteral("Badge legs"));
    // The reasons are what the pilot reads the list for: wrapped whole in their rows, not cut at
    // "...", and a row taller than the list scrolls into sight line by line.
    badges_->setWordWrap(true);
    // Rows follow their contents, or the wrapped text would be cut at the default row height.
    badges_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    badges_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Two rows in sight before the whole pane scrolls: a small screen keeps one scroll bar.
    badges_->setMinimumHeight(badges_->horizontalHeader()->sizeHint().height() +
                              2 * badges_->verticalHeader()->defaultSectionSize() +
                              2 * badges_->frameWidth());

    QVBoxLayout* layout = MakeScrolledLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(engine_);
    layout->addWidget(points_);
    // The badges alone stretch; the labels and the fitted point list keep their own height.
    layout->addWidget(badges_, 1);
}
