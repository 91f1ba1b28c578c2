#pragma once
// Tasks to and from flight planners' files: a task file (.tsk) or the task section of a CUP
// file becomes tasks for the store, whose waypoints join the store when it lacks them; a task of
// the store becomes a task file. Every change the recorder's or the file's form forces is told.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/store.h"
#include "core/records/tsk_file.h"

// How near a store waypoint must lie to stand for a file's waypoint.
inline constexpr float SAME_WAYPOINT_DISTANCE_M = 10.0f;

// Tasks read from a file, not yet in the store.
struct TaskImport {
    WaypointList waypoints;  // those the tasks name, in the file's order, each name once
    TaskList tasks;          // their points name those waypoints
    // What changes the task on its way in: "TP2: Keyhole became Sector 10 km / 45°", ...
    std::vector<std::string> notes;
    // What the recorder's tasks do not fly by and is not kept: the planner's task settings.
    std::vector<std::string> details;
    std::string problem;             // why nothing can be imported; empty when it can
    std::vector<std::string> added;  // the names of the tasks AddToStore added (Latin-1)
};

// A task file's task named `name`. The file's start, turn points and finish become the start,
// turn points and finish; take-off and landing are the start and finish points without a zone.
// Points of one name (as the record keeps it, 20 characters) are one waypoint only when they
// lie within SAME_WAYPOINT_DISTANCE_M; a point elsewhere takes a name of its own ("Name~2"),
// and a note says so.
TaskImport TaskImportFromTsk(const TskTask& file, std::string_view name);

// The tasks of a CUP file's task section, with the waypoints they name.
TaskImport TaskImportFromCup(const std::filesystem::path& path);

// Whether the file's name ends in ".tsk", capitals or not.
bool IsTskFile(const std::filesystem::path& path);

// Reads a .tsk or .cup file (by its extension, capitals or not) into a TaskImport; `name`, when
// not empty, names the task of a file that holds one.
TaskImport ReadTaskFile(const std::filesystem::path& path, std::string_view name);

// Adds the import's tasks to the store. A waypoint of the file is the store's waypoint of the
// same name within SAME_WAYPOINT_DISTANCE_M, else one of any name that near, else it is added.
// A store waypoint of the same name farther away is refused, as the store would resolve the
// task's point to it: the reason is returned and the store is unchanged. A task the store holds
// already (SameTask) is not added again. Notes of the waypoints taken for others and of the
// tasks not added are appended to the import's notes; `added` names the tasks added.
std::string AddToStore(WaypointStore& store, TaskImport& import);

// A task of the store as a task file, the waypoints' texts taken from `waypoints`.
struct TskExport {
    TskTask file;
    std::vector<std::string> notes;  // what the file cannot hold
    std::string problem;             // why the task cannot be written; empty when it can
};
TskExport TskFromTask(const sDecl& task, const WaypointList& waypoints);

// The waypoints `tasks` name, in the order of `waypoints`, each name once: what a CUP file of
// those tasks carries.
std::vector<const CUPWaypoint*> WaypointsOfTasks(const WaypointList& waypoints,
                                                 const std::vector<const sDecl*>& tasks);

// A task file of `tasks`: a .tsk file (`tsk`, which holds one task) or a CUP file with the
// waypoints they name; `notes` say what the form cannot hold, `problem` why nothing can be
// written.
struct TaskFileExport {
    std::string text;
    std::vector<std::string> notes;
    std::string problem;
};
TaskFileExport ExportTaskFile(bool tsk, const std::vector<const sDecl*>& tasks,
                              const WaypointList& waypoints);
