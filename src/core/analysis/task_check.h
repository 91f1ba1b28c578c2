#pragma once
// Did the flight fly its task? The task comes from the flight's own declaration, a task of the
// store, a task file (.tsk) or a CUP task; the check finds the start, each point reached and the
// finish with their times interpolated between fixes, the speed, or for a flight that did not
// finish the marking distance, and the engine runs that end a task.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/engine_runs.h"
#include "core/analysis/task_zones.h"
#include "core/flights/igc_flight.h"
#include "core/records/store.h"

// A declaration in the C records names points only; their zones are those of the Sporting Code's
// declared tasks: a start and a finish line of 1 km, 90° sectors at the turn points (unlimited
// in the code; 20 km here, beyond any turn a glider flies wide of the point).
inline constexpr double DECLARED_LINE_LENGTH_M = 1000;
inline constexpr double DECLARED_SECTOR_RADIUS_M = 20000;

struct CheckPoint {
    std::string name;  // as the source writes it (Latin-1 or UTF-8)
    double latitude = 0;
    double longitude = 0;
    ZoneShape zone;
};

struct CheckTask {
    std::string name;
    bool assignedArea = false;
    std::int32_t minTimeS = 0;       // an assigned-area task's minimum time
    std::vector<CheckPoint> points;  // start, turn points or areas, finish
};

// The flight's declaration; none when it declares no start and finish with positions.
std::optional<CheckTask> TaskFromDeclaration(const IgcFlight& flight);
// A task of the recorder's form: its start, turn points and finish on course.
CheckTask TaskFromDecl(const sDecl& decl);

struct TaskSource {
    std::optional<CheckTask> task;
    std::string problem;  // why there is none
};
// A .tsk file (an "AAT" task file stays an assigned-area task) or the CUP file's task named
// `name` (the first one when empty).
TaskSource TaskFromFile(const std::filesystem::path& path, std::string_view name = {});
// The store's task of that name.
TaskSource TaskFromStore(const WaypointStore& store, std::string_view name);

struct ReachedPoint {
    double time = 0;  // seconds as in IgcFix::time, interpolated between fixes
    double latitude = 0;
    double longitude = 0;
};

struct TaskLeg {
    double metres = 0;  // between the points' centres (the last less a finish ring's radius)
    std::optional<double> seconds;  // when both ends were reached
};

struct TaskResult {
    double distanceM = 0;  // the task's stated distance
    std::vector<TaskLeg> legs;
    // One per point reached, in order: the start first.
    std::vector<ReachedPoint> reached;
    bool completed = false;
    std::optional<double> taskTimeS;  // finish - start, whole seconds
    std::optional<double> speedKmh;
    // Not completed: the legs up to the last point reached and the progress on the next; for an
    // assigned-area task over the longest route through the areas reached.
    double markingDistanceM = 0;
    double progressM = 0;  // not completed: what the marking distance holds of the next leg
    std::optional<ReachedPoint> bestProgress;  // not completed: where the most was made good
    std::optional<ReachedPoint> ended;         // not completed: where the task ended
    std::vector<EngineRun> engineRuns;
    std::vector<std::string> reasons;  // why not completed, and what the result rests on
};

TaskResult CheckTaskFlight(const IgcFlight& flight, const CheckTask& task, EarthModel earth);

// The direction in degrees from the task's point `k` in which its zone lies (for a line: the
// direction in which it is crossed).
double ZoneAxisOf(const CheckTask& task, std::size_t k, EarthModel earth);

// The legs' distance as scorers state it.
double StatedDistance(const CheckTask& task, EarthModel earth);

// "HH:MM:SS" of a time rounded to the second.
std::string TaskTimeText(double seconds);
