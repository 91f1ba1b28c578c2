/*
 * Carries tasks between task files and the store, in both directions. Reading a .tsk or .cup file
 * gives a TaskImport that owns its waypoints and tasks and collects notes, or a problem that the
 * caller must look at before going on. AddToStore then settles every waypoint against the store,
 * points the tasks at the results and moves over what is new. Task points are tied to waypoints by
 * name text, so the name links all these steps. ExportTaskFile goes the other way and returns text
 * and notes without writing a file. Record texts are Latin-1 and are converted to UTF-8 for
 * messages.
 */
#include "core/editing/task_exchange.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/task_geometry.h"
#include "core/editing/tsk_zones.h"
#include "core/files/atomic_file.h"
#include "core/files/regular_file.h"
#include "core/records/cup_export.h"
#include "core/records/cup_import.h"
#include "core/records/latin1.h"

namespace {

constexpr double FEET_TO_METRES = 0.3048;
// Task settings that say nothing when they hold these.
constexpr std::string_view UNSET_SETTINGS[] = {"", "0", "false", "False"};

// `index` counts the points kept from the file. The start takes 0, so a turn point's index is also
// its number: with `last` at 4, index 2 gives "TP2".
std::string Label(std::size_t index, std::size_t last) {
    if (index == 0) return "Start";
    if (index == last) return "Finish";
    return FormatText("TP%zu", index);
}

std::string Lower(std::string text) {
    // Changes ASCII letters only, so the result does not depend on the locale and Latin-1 letters
    // above 127 stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A waypoint record of a task file's point.
std::unique_ptr<CUPWaypoint> WaypointOf(const TskPoint& point) {
    auto waypoint = std::make_unique<CUPWaypoint>();
    SetFieldText(waypoint->name, point.name);
    SetFieldText(waypoint->code, point.id);
    SetFieldText(waypoint->description, point.comment);
    // Written with its unit, in the form ElevationMetres reads back: 504 becomes "504.0m".
    SetFieldText(waypoint->elevation, FormatText("%.1fm", point.altitude));
    // The file's degrees lose digits in this narrowing; FileDegrees recovers them on export where
    // it can.
    waypoint->latitude = static_cast<float>(point.latitude);
    waypoint->longitude = static_cast<float>(point.longitude);
    return waypoint;
}

// Metres of a waypoint's elevation text ("504.0m", "1650ft", "504").
double ElevationMetres(std::string_view text) {
    // Anything not ending in "ft", in either case, counts as metres: "1650ft" gives 502.92 and
    // "504" gives 504.
    const double value = ParseDecimalReal(text);
    return Lower(std::string(text)).ends_with("ft") ? value * FEET_TO_METRES : value;
}

float DistanceBetween(const CUPWaypoint& a, const CUPWaypoint& b) {
    return LegDistanceAndCourse(TaskPointFrom(a), TaskPointFrom(b)).distance;
}

// A name of the record's width that no waypoint of `taken` has: `name` cut short (and of
// trailing spaces) for "~2", "~3", ...
template <typename Taken>
std::string OwnName(const std::string& name, const Taken& taken) {
    // "LAKE" becomes "LAKE~2", or "LAKE~3" if that is taken as well. The cut is worked out anew
    // for each number because a longer suffix such as "~10" leaves less room for the name.
    for (std::size_t n = 2;; ++n) {
        const std::string suffix = FormatText("~%zu", n);
        std::string own = name.substr(0, sizeof(CUPWaypoint::name) - suffix.size());
        while (!own.empty() && own.back() == ' ') own.pop_back();
        own += suffix;
        if (!taken.contains(own)) return own;
    }
}

// The degrees of a stored coordinate for a six-decimal text. A float holds a point to a few
// tenths of a metre, and several six-decimal texts read back to it: the one on a
// thousandth of a minute (as CUP files and most planners give points) is the file's own,
// where %f of the float would move it by a digit or two.
double FileDegrees(float degrees) {
    constexpr double THOUSANDTHS_OF_MINUTES = 60000.0;
    // For example 47.12345 is held as a float that %f prints as 47.123451. Times 60000 it rounds
    // to 2827407, which divides back to 47.12345.
    const double grid = std::round(degrees * THOUSANDTHS_OF_MINUTES) / THOUSANDTHS_OF_MINUTES;
    // The rounded value is used only if it narrows to the very same float, so the written text
    // never moves the stored point; a point off the grid is returned unchanged.
    return static_cast<float>(grid) == degrees ? grid : degrees;
}

// The waypoint a task point was made from: its name at its place.
const CUPWaypoint* WaypointOfPoint(const WaypointList& waypoints, const sTaskPoint& point) {
    // Coordinates must be equal to the last bit. A waypoint moved or renamed since the task was
    // made gives null, and the export then writes the point without looking up an id, comment or
    // altitude.
    const std::string name = FieldText(point.name);
    for (const auto& w : waypoints)
        if (w->latitude == point.latitude && w->longitude == point.longitude &&
            FieldText(w->name) == name)
            return w.get();
    return nullptr;
}

}  // namespace

TaskImport TaskImportFromTsk(const TskTask& file, std::string_view name) {
    TaskImport import;
    std::vector<const TskPoint*> points;
    // Optional starts go first, so the limits and the labels below count only the points that are
    // kept. The pointers refer into `file`, which outlives their use here.
    for (const TskPoint& point : file.points) {
        if (point.type == "OptionalStart")
            import.notes.push_back("optional start " + Latin1ToUtf8(point.name) +
                                   " dropped: the recorder holds one start");
        else
            points.push_back(&point);
    }
    if (points.size() < 2) {
        import.problem = "the task has no start and finish";
        return import;
    }
    // The check for two points above has to come first: with fewer, this unsigned subtraction
    // would wrap to a huge number.
    if (points.size() - 2 > MAX_TURN_POINTS) {
        import.problem = FormatText("the task has %zu turn points; the recorder holds %zu",
                                    points.size() - 2, MAX_TURN_POINTS);
        return import;
    }
    if (!file.type.empty() && file.type != "RT")
        import.notes.push_back("task type " + file.type +
                               " is declared as a race through the points' zones");
    for (const auto& [key, value] : file.settings) {
        if (std::find(std::begin(UNSET_SETTINGS), std::end(UNSET_SETTINGS), value) ==
            std::end(UNSET_SETTINGS))
            import.details.push_back("task setting " + key + "=" + value +
                                     " is not kept: a task is its points and their zones");
    }

    auto task = std::make_unique<sDecl>();
    SetFieldText(task->taskName, name);
    // The pointers stay good while import.waypoints grows, because the vector moves the owning
    // pointers and not the waypoints themselves.
    std::unordered_map<std::string, const CUPWaypoint*> byName;
    const auto waypointFor = [&](const TskPoint& point, std::size_t index) {
        const std::string label = Label(index, points.size() - 1);
        if (point.name.size() > sizeof(CUPWaypoint::name))
            import.notes.push_back(FormatText("%s: name %s cut to %zu characters", label.c_str(),
                                              Latin1ToUtf8(point.name).c_str(),
                                              sizeof(CUPWaypoint::name)));
        std::unique_ptr<CUPWaypoint> waypoint = WaypointOf(point);
        // Read back from the record field, after any cut. Two long names that differ only past the
        // field's width therefore count as one name and go through the distance test.
        std::string key = FieldText(waypoint->name);
        if (const auto found = byName.find(key); found != byName.end()) {
            const float away = DistanceBetween(*found->second, *waypoint);
            // Close enough to be the same place: the point is made from the earlier waypoint and
            // takes over its coordinates, and no second waypoint is added.
            if (away <= SAME_WAYPOINT_DISTANCE_M) {
                // One waypoint holds one id and comment for every point made of it.
                const CUPWaypoint& kept = *found->second;
                if (FieldText(kept.code) != FieldText(waypoint->code) ||
                    FieldText(kept.description) != FieldText(waypoint->description))
                    import.notes.push_back(FormatText(
                        "%s: %s keeps the id \"%s\" and comment \"%s\" it has earlier in the task",
                        label.c_str(), Latin1ToUtf8(point.name).c_str(),
                        Latin1ToUtf8(FieldText(kept.code)).c_str(),
                        Latin1ToUtf8(FieldText(kept.description)).c_str()));
                return found->second;
            }
            // Another place of the same name: the task keeps its place under a name of its own.
            const std::string own = OwnName(key, byName);
            import.notes.push_back(
                FormatText("%s: %s is named %s: %s is the name of a point %.0f m away",
                           label.c_str(), Latin1ToUtf8(point.name).c_str(),
                           Latin1ToUtf8(own).c_str(), Latin1ToUtf8(key).c_str(), std::round(away)));
            SetFieldText(waypoint->name, own);
            // The key follows the new name, since the take-off and landing look their waypoint up
            // by the name stored in the point.
            key = own;
        }
        import.waypoints.push_back(std::move(waypoint));
        return byName[key] = import.waypoints.back().get();
    };
    // Slot 0 is left for the take-off, which is filled in after the loop.
    std::size_t slot = 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CUPWaypoint* waypoint = waypointFor(*points[i], i);
        const RecorderZone zone = ZoneFromTsk(points[i]->zone);
        if (!zone.change.empty())
            import.notes.push_back(Label(i, points.size() - 1) + ": " + zone.change);
        task->points[slot] = TaskPointFrom(*waypoint);
        // Must follow the line above, which replaces the whole point, zone included.
        task->points[slot].zone = zone.zone;
        ++slot;
    }
    // The file has no take-off or landing, so the places of the start and the finish serve. They
    // are made from the waypoint again instead of copied from the point, which keeps the start and
    // finish zones out of them.
    task->points[0] = TaskPointFrom(*byName[FieldText(task->points[1].name)]);
    task->points[slot] = TaskPointFrom(*byName[FieldText(task->points[slot - 1].name)]);
    // After the loop `slot` is the landing's. Five file points fill slots 1 to 5, the landing is
    // 6, and seven used slots go into the count.
    task->count = TurnPointCount(slot + 1);
    import.tasks.push_back(std::move(task));
    return import;
}

TaskImport TaskImportFromCup(const std::filesystem::path& path) {
    TaskImport import;
    WaypointStore file;
    TaskList tasks;
    CupImportReport report;
    // A negative result means the file could not be imported; the reason is in the report.
    if (ImportCupFile(path, file, tasks, &report) < 0) {
        import.problem = report.problem;
        return import;
    }
    if (tasks.empty()) {
        import.problem = "it holds no task";
        return import;
    }
    // Only waypoints that a task names go along. The others stay in `file` and are dropped with
    // it.
    std::unordered_set<std::string> named;
    for (const auto& task : tasks)
        for (std::size_t slot = 0; slot < UsedSlotCount(*task); ++slot)
            named.insert(FieldText(task->points[slot].name));
    // Of several waypoints with one name the first in the file is taken, so a name stands for one
    // waypoint in the import.
    std::unordered_set<std::string> taken;
    for (auto& waypoint : file.waypoints) {
        const std::string name = FieldText(waypoint->name);
        if (named.contains(name) && taken.insert(name).second)
            import.waypoints.push_back(std::move(waypoint));
    }
    import.tasks = std::move(tasks);
    import.notes = CupImportNotes(report);
    return import;
}

bool IsTskFile(const std::filesystem::path& path) {
    return Lower(path.extension().string()) == ".tsk";
}

TaskImport ReadTaskFile(const std::filesystem::path& path, std::string_view name) {
    TaskImport import;
    if (Lower(path.extension().string()) == ".cup") {
        import = TaskImportFromCup(path);
        // Without a given name the tasks keep the names they have in the file.
        if (!import.problem.empty() || name.empty()) return import;
        // The tasks stay in the import on this refusal, so a caller has to go by the problem and
        // not by whether there are tasks.
        if (import.tasks.size() != 1) {
            import.problem = FormatText("it holds %zu tasks: a name is given to one task only",
                                        import.tasks.size());
            return import;
        }
        SetFieldText(import.tasks[0]->taskName, name);
        return import;
    }
    if (!IsTskFile(path)) {
        import.problem = "it is neither a .tsk nor a .cup file";
        return import;
    }
    const std::optional<std::string> text = ReadWholeFile(path);
    // errno is read at once, before another call can overwrite it.
    if (!text) {
        import.problem = ReadErrorText(errno);
        return import;
    }
    const TskReadResult read = ParseTskText(*text);
    if (!read.problem.empty()) {
        import.problem = read.problem;
        return import;
    }
    std::string taskName(name);
    if (taskName.empty()) {
        // The file's name without its extension stands in for a missing task name. It is converted
        // only if it is valid UTF-8; other bytes are taken as they are.
        taskName = path.stem().string();
        if (IsValidUtf8(taskName)) taskName = Utf8ToLatin1(std::move(taskName));
    }
    return TaskImportFromTsk(read.task, taskName);
}

// Returns an empty text on success and otherwise the reason for the refusal. On success the
// import's waypoints and tasks are used up, while `added` and `notes` tell what became of them.
std::string AddToStore(WaypointStore& store, TaskImport& import) {
    // Every waypoint is settled before the store changes, so a refusal leaves it as it was.
    std::vector<CUPWaypoint*> settled;
    // Kept apart until the end so that a refusal leaves the import's own notes unchanged as well.
    std::vector<std::string> notes;
    for (const auto& waypoint : import.waypoints) {
        const std::string name = FieldText(waypoint->name);
        // The name is tried before the place. A store waypoint of the same name settles the matter
        // either way: near enough it is used, farther off the whole import is refused.
        CUPWaypoint* same = FindWaypoint(store.waypoints, name);
        if (same != nullptr) {
            const float away = DistanceBetween(*same, *waypoint);
            if (away > SAME_WAYPOINT_DISTANCE_M)
                return FormatText(
                    "the store's waypoint %s lies %.0f m from the file's; rename "
                    "one of them",
                    Latin1ToUtf8(name).c_str(), std::round(away));
            settled.push_back(same);
            continue;
        }
        // No waypoint has the name, so one at the same place will do: the first in list order
        // within the distance. Unnamed ones are passed over because task points refer to waypoints
        // by name.
        CUPWaypoint* near = nullptr;
        for (const auto& candidate : store.waypoints) {
            if (candidate->name[0] != '\0' &&
                DistanceBetween(*candidate, *waypoint) <= SAME_WAYPOINT_DISTANCE_M) {
                near = candidate.get();
                break;
            }
        }
        if (near != nullptr)
            notes.push_back(FormatText("%s is the store's %s, %.0f m away",
                                       Latin1ToUtf8(name).c_str(),
                                       Latin1ToUtf8(FieldText(near->name)).c_str(),
                                       std::round(DistanceBetween(*near, *waypoint))));
        // Null marks a waypoint the store lacks. `settled` runs index for index with
        // import.waypoints, which the second loop relies on.
        settled.push_back(near);
    }
    std::unordered_map<std::string, CUPWaypoint*> byName;
    for (std::size_t i = 0; i < import.waypoints.size(); ++i) {
        // The task's points carry the file's names.
        const std::string name = FieldText(import.waypoints[i]->name);
        CUPWaypoint* waypoint = settled[i];
        if (waypoint == nullptr) {
            // The name was copied above because this move leaves import.waypoints[i] empty.
            // Pointers already in `settled` survive the growth, as the list holds owning pointers.
            store.waypoints.push_back(std::move(import.waypoints[i]));
            waypoint = store.waypoints.back().get();
        }
        byName.emplace(name, waypoint);
    }
    for (auto& task : import.tasks) {
        for (std::size_t slot = 0; slot < UsedSlotCount(*task); ++slot) {
            sTaskPoint& point = task->points[slot];
            const auto found = byName.find(FieldText(point.name));
            // An unnamed point, or one whose name the import has no waypoint for, stays as the
            // file gave it.
            if (point.name[0] == '\0' || found == byName.end()) continue;
            // Saved first because the next assignment replaces the whole point. Name and place now
            // come from the store's waypoint, the zone still from the file.
            const sObsZone zone = point.zone;
            point = TaskPointFrom(*found->second);
            point.zone = zone;
        }
        const std::string taskName = FieldText(task->taskName);
        // Compared only after the points were redirected, so a task read again matches its stored
        // copy even where the file names a waypoint differently. Tasks added earlier in this loop
        // are in the list too, so a file holding the same task twice adds it once.
        if (std::any_of(store.tasks.begin(), store.tasks.end(),
                        [&task](const auto& stored) { return SameTask(*stored, *task); })) {
            notes.push_back("task " + Latin1ToUtf8(taskName) +
                            " is stored already and is not added again");
            continue;
        }
        import.added.push_back(taskName);
        store.tasks.push_back(std::move(task));
    }
    import.tasks.clear();
    import.waypoints.clear();
    import.notes.insert(import.notes.end(), notes.begin(), notes.end());
    return {};
}

TskExport TskFromTask(const sDecl& task, const WaypointList& waypoints) {
    TskExport out;
    std::vector<std::size_t> slots;
    // Unnamed slots are left out, so from here on positions in `slots` count, not slot numbers.
    for (std::size_t slot = 0; slot < UsedSlotCount(task); ++slot)
        if (task.points[slot].name[0] != '\0') slots.push_back(slot);
    // Also guards the removals below: once take-off and landing are gone, at least a start and a
    // finish remain.
    if (slots.size() < FIXED_DECL_POINTS) {
        out.problem = "the task has fewer than four points (take-off, start, finish, landing)";
        return out;
    }
    const std::size_t takeOff = slots.front();
    const std::size_t landing = slots.back();
    slots.erase(slots.begin());
    slots.pop_back();
    // If take-off and start have the same name nothing is lost, so no note is made; the landing
    // and finish are treated alike.
    if (FieldText(task.points[takeOff].name) != FieldText(task.points[slots.front()].name))
        out.notes.push_back("the take-off " + Latin1ToUtf8(FieldText(task.points[takeOff].name)) +
                            " is not written: the file starts at the start");
    if (FieldText(task.points[landing].name) != FieldText(task.points[slots.back()].name))
        out.notes.push_back("the landing " + Latin1ToUtf8(FieldText(task.points[landing].name)) +
                            " is not written: the file ends at the finish");
    out.file.type = "RT";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const sTaskPoint& point = task.points[slots[i]];
        TskPoint& p = out.file.points.emplace_back();
        // The position alone decides the type: first is the start, last the finish, and those
        // between are turns.
        p.type = i == 0 ? "Start" : i + 1 == slots.size() ? "Finish" : "Turn";
        p.name = FieldText(point.name);
        p.latitude = FileDegrees(point.latitude);
        p.longitude = FileDegrees(point.longitude);
        // The export takes id, comment and altitude from the waypoint list, not from the task
        // point.
        if (const CUPWaypoint* w = WaypointOfPoint(waypoints, point)) {
            p.id = FieldText(w->code);
            p.comment = FieldText(w->description);
            p.altitude = ElevationMetres(FieldText(w->elevation));
        }
        FileZone zone = TskZoneFrom(point.zone);
        p.zone = std::move(zone.zone);
        if (!zone.change.empty())
            out.notes.push_back(Label(i, slots.size() - 1) + ": " + zone.change);
    }
    return out;
}

std::vector<const CUPWaypoint*> WaypointsOfTasks(const WaypointList& waypoints,
                                                 const std::vector<const sDecl*>& tasks) {
    std::unordered_set<std::string> named;
    for (const sDecl* task : tasks)
        for (std::size_t slot = 0; slot < UsedSlotCount(*task); ++slot)
            named.insert(FieldText(task->points[slot].name));
    std::vector<const CUPWaypoint*> used;
    // Erasing a name once it is found lists the first waypoint of that name and no later one, in
    // the order of the list. The result borrows its pointers from `waypoints` and must not outlive
    // it.
    for (const auto& waypoint : waypoints)
        if (named.erase(FieldText(waypoint->name)) > 0) used.push_back(waypoint.get());
    return used;
}

TaskFileExport ExportTaskFile(bool tsk, const std::vector<const sDecl*>& tasks,
                              const WaypointList& waypoints) {
    TaskFileExport out;
    if (tsk) {
        // Refuses an empty selection as well as several tasks.
        if (tasks.size() != 1) {
            out.problem = "a .tsk file holds one task";
            return out;
        }
        TskExport exported = TskFromTask(*tasks[0], waypoints);
        out.problem = std::move(exported.problem);
        // The text stays empty when there is a problem, so half a task is never handed out.
        if (out.problem.empty()) out.text = TskFileText(exported.file);
        out.notes = std::move(exported.notes);
        return out;
    }
    // The file gets just the waypoints its tasks name, not the whole list, and the losses are
    // reported for those alone.
    const std::vector<const CUPWaypoint*> used = WaypointsOfTasks(waypoints, tasks);
    out.text = CupFileText(used, tasks);
    out.notes = CupWaypointLosses(used);
    for (const sDecl* task : tasks) {
        // Several tasks can share one file, so each loss is prefixed with the name of its task.
        const std::string taskName = Latin1ToUtf8(FieldText(task->taskName));
        for (const std::string& loss : CupExportLosses(*task))
            out.notes.push_back(taskName + ": " + loss);
    }
    return out;
}
