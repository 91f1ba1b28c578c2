// `vtm task-check`: whether each flight flew its task, with its start, points, finish and speed,
// or the marking distance and where the task ended; as text or one JSON object per file.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/analysis/task_check.h"
#include "core/common/format_text.h"
#include "core/editing/task_exchange.h"
#include "core/flights/flight_figures.h"
#include "core/flights/igc_flight.h"
#include "core/records/store.h"
#include "json_text.h"
#include "store_path.h"

namespace {

constexpr const char* COMMAND = "task-check";

// Looks at the name alone, so the file need not exist. Capitals do not matter: "Day1.CUP" counts
// as well.
bool IsCupFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // std::tolower is undefined for negative values other than EOF, and a plain char above 0x7F
    // may be negative, hence the cast.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".cup";
}

// The task named by --task: a task file by its extension, else a task of the store.
TaskSource TaskOption(const std::string& value) {
    // The extension decides before the store is looked at, so a store task whose own name ends in
    // ".cup" is taken for a file.
    if (IsTskFile(value) || IsCupFile(value)) return TaskFromFile(value);
    const std::filesystem::path storePath = StorePath(COMMAND);
    // StorePath has printed its own message; this shorter reason completes the "no task" line of
    // RunTaskCheck.
    if (storePath.empty()) return {std::nullopt, "no data folder for the store"};
    WaypointStore store;
    std::string problem;
    // A listing treats a missing store as no failure, but here a task was asked for by name, so
    // both -1 and 0 come back as a problem.
    switch (LoadStore(store, storePath, &problem)) {
        case -1:
            return {std::nullopt, "no store yet at " + storePath.string()};
        case 0:
            return {std::nullopt, "cannot read " + storePath.string() + ": " + problem};
        default:
            break;
    }
    return TaskFromStore(store, value);
}

// Returns a complete JSON value, either a quoted time or the bare word null, so the formats that
// take it must not put quotes around it.
std::string Utc(const std::optional<ReachedPoint>& point) {
    return point ? JsonString(TaskTimeText(point->time)) : "null";
}

// The format must take exactly one double. Like Utc it gives null for a missing value, which keeps
// the key in the object.
std::string Number(const std::optional<double>& value, const char* format) {
    return value ? FormatText(format, *value) : "null";
}

// Collects the lists as comma-joined text and prints one line per file. The key "points" appears
// twice: inside "task" it holds only the names, at the top level it holds objects with the time
// each point was reached.
void PrintJson(const std::string& path, const CheckTask& task, const TaskResult& result) {
    std::string names, points, legs, engine, reasons;
    for (std::size_t k = 0; k < task.points.size(); ++k) {
        const std::string name = JsonString(task.points[k].name);
        names += (k ? "," : "") + name;
        // The reached points are matched to the task's points by index, from the start on. The
        // list may be shorter than the task: with 2 reached out of 5, points 0 and 1 get a time
        // and the other three null.
        const std::optional<ReachedPoint> reached =
            k < result.reached.size() ? std::optional(result.reached[k]) : std::nullopt;
        points += FormatText("%s{\"name\":%s,\"reached_utc\":%s}", k ? "," : "", name.c_str(),
                             Utc(reached).c_str());
    }
    for (std::size_t l = 0; l < result.legs.size(); ++l) {
        const TaskLeg& leg = result.legs[l];
        // Metres per second times 3.6 gives km/h: 50000 m in 1800 s are 27.78 m/s, printed as
        // 100.00. A leg without a time, or with a time of 0, gets null, which also keeps the
        // division away from zero.
        const std::optional<double> speed = leg.seconds && *leg.seconds > 0
                                                ? std::optional(leg.metres / *leg.seconds * 3.6)
                                                : std::nullopt;
        // Leg l runs from point l to point l + 1, so the result must hold fewer legs than the task
        // has points, or the second name would be read past the end.
        legs += FormatText(
            "%s{\"from\":%s,\"to\":%s,\"distance_km\":%.2f,\"time_s\":%s,"
            "\"speed_kmh\":%s}",
            l ? "," : "", JsonString(task.points[l].name).c_str(),
            JsonString(task.points[l + 1].name).c_str(), leg.metres / 1000,
            Number(leg.seconds, "%.0f").c_str(), Number(speed, "%.2f").c_str());
    }
    for (const EngineRun& run : result.engineRuns) {
        engine += FormatText("%s{\"from_utc\":\"%s\",\"to_utc\":\"%s\",\"height_change_m\":%d}",
                             engine.empty() ? "" : ",", TaskTimeText(run.from).c_str(),
                             TaskTimeText(run.to).c_str(), run.heightChange);
    }
    for (const std::string& reason : result.reasons)
        reasons += (reasons.empty() ? "" : ",") + JsonString(reason);
    // The start is given as soon as one point was reached, also for a flight that did not finish.
    const std::optional<ReachedPoint> start =
        result.reached.empty() ? std::nullopt : std::optional(result.reached.front());
    // The last reached point is the finish only in a completed task; otherwise it is just the last
    // point before the task ended. A completed result must hold at least one reached point, as
    // back() on an empty list is undefined.
    const std::optional<ReachedPoint> finish =
        result.completed ? std::optional(result.reached.back()) : std::nullopt;
    std::printf(
        "{\"file\":%s,\"task\":{\"name\":%s,\"type\":\"%s\",\"distance_km\":%.2f,\"points\":[%s]},"
        "\"completed\":%s,\"start_utc\":%s,\"finish_utc\":%s,\"task_time_s\":%s,\"speed_kmh\":%s,"
        "\"marking_distance_km\":%.2f,\"points\":[%s],\"legs\":[%s],\"engine\":[%s],"
        "\"reasons\":[%s]}\n",
        JsonString(path).c_str(), JsonString(task.name).c_str(),
        task.assignedArea ? "aat" : "racing", result.distanceM / 1000, names.c_str(),
        result.completed ? "true" : "false", Utc(start).c_str(), Utc(finish).c_str(),
        Number(result.taskTimeS, "%.0f").c_str(), Number(result.speedKmh, "%.2f").c_str(),
        result.markingDistanceM / 1000, points.c_str(), legs.c_str(), engine.c_str(),
        reasons.c_str());
}

void PrintText(const std::string& path, const CheckTask& task, const TaskResult& result) {
    std::printf("%s\n  Task      %s (%s), %.2f km\n", path.c_str(), IgcTextUtf8(task.name).c_str(),
                task.assignedArea ? "assigned area" : "racing", result.distanceM / 1000);
    for (std::size_t k = 0; k < task.points.size(); ++k) {
        const std::string when =
            k < result.reached.size() ? TaskTimeText(result.reached[k].time) : "not reached";
        // The first point is tested first, then the last: four points print as Start, Point,
        // Point, Finish.
        std::printf("  %-9s %-20s %s\n",
                    k == 0                        ? "Start"
                    : k + 1 == task.points.size() ? "Finish"
                                                  : "Point",
                    IgcTextUtf8(task.points[k].name).c_str(), when.c_str());
    }
    if (result.completed) {
        // The fallback of 0 only fills the line should a completed result come without a time or
        // speed; the JSON output shows null in that case.
        std::printf("  Completed %s task time, %.2f km/h\n",
                    TaskTimeText(result.taskTimeS.value_or(0)).c_str(),
                    result.speedKmh.value_or(0));
        // For a racing task the first line already gives the distance flown. In an assigned area
        // it depends on where the pilot turned, so it gets a line of its own.
        if (task.assignedArea) std::printf("  Distance  %.2f km\n", result.markingDistanceM / 1000);
    } else {
        std::printf("  Not completed: marking distance %.2f km\n", result.markingDistanceM / 1000);
    }
    for (const EngineRun& run : result.engineRuns) {
        // %+d writes the sign for a gain as well, as in "+120 m", so a climb and a loss cannot be
        // mixed up.
        std::printf("  Engine    %s to %s, %+d m\n", TaskTimeText(run.from).c_str(),
                    TaskTimeText(run.to).c_str(), run.heightChange);
    }
    for (const std::string& reason : result.reasons) std::printf("  %s\n", reason.c_str());
}

// Settles the options and a task named by --task once, before the first flight is read; a mistake
// there ends the command without output for any file. After that each file stands alone: one that
// fails is reported and raises the status, and the loop goes on.
int RunTaskCheck(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {"--task", "--earth"}, {"--json"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_BAD_USE;
    }
    if (options.Positionals().empty()) {
        std::fprintf(stderr, "vtm %s: name at least one IGC file\n", COMMAND);
        return EXIT_BAD_USE;
    }
    EarthModel earth = EarthModel::Wgs84;
    if (const auto value = options.Value("--earth")) {
        if (*value == "sphere") {
            earth = EarthModel::Sphere;
        } else if (*value != "wgs84") {
            std::fprintf(stderr, "vtm %s: the earth is wgs84 or sphere, not %s\n", COMMAND,
                         value->c_str());
            return EXIT_BAD_USE;
        }
    }
    // Stays empty without --task, which makes the loop look at each flight's own declaration.
    std::optional<CheckTask> given;
    if (const auto value = options.Value("--task")) {
        TaskSource source = TaskOption(*value);
        if (!source.task) {
            std::fprintf(stderr, "vtm %s: no task %s: %s\n", COMMAND, value->c_str(),
                         source.problem.c_str());
            return EXIT_BAD_USE;
        }
        given = std::move(source.task);
    }

    int exitCode = 0;
    for (const std::string& path : options.Positionals()) {
        const IgcFile file = ReadIgcFile(path);
        // Only a file that could not be read is turned away. Other seal results go on to the
        // check, which is about the task and not about the seal.
        if (file.seal.result == SealResult::Unreadable) {
            std::fprintf(stderr, "vtm %s: %s cannot be read\n", COMMAND, path.c_str());
            exitCode = EXIT_BAD_USE;
            continue;
        }
        // Copies the given task instead of moving it, because the next file needs it again.
        const std::optional<CheckTask> task = given ? given : TaskFromDeclaration(file.flight);
        if (!task) {
            std::fprintf(stderr, "vtm %s: %s declares no task; name one with --task\n", COMMAND,
                         path.c_str());
            exitCode = EXIT_BAD_USE;
            continue;
        }
        // Both functions have the same parameters, so either fits the one pointer type; a
        // parameter added to one must be added to the other.
        const auto print = options.Has("--json") ? PrintJson : PrintText;
        // A flight that did not complete its task is still a normal result: it is printed like the
        // others and leaves the exit status alone.
        print(path, *task, CheckTaskFlight(file.flight, *task, earth));
        // Sends each result out before the next file is read, so it stays in order with the
        // messages on stderr.
        std::fflush(stdout);
    }
    return exitCode;
}

}  // namespace

// Declared extern so that this const can be used from other files. The JSON keys listed in the
// help are those PrintJson writes, so a change there has to be made here too.
extern const CliCommand TASK_CHECK_COMMAND = {
    "task-check",
    "whether IGC flights flew their task: start, points, finish, speed or marking distance",
    "Usage: vtm task-check [--task NAME|FILE.tsk|FILE.cup] [--earth wgs84|sphere] [--json]\n"
    "                      FILE.IGC...\n\n"
    "Checks each flight against a racing or assigned-area task: the start that counts (the last\n"
    "valid one before the first turn point), each point reached and the finish, their times\n"
    "interpolated between fixes to the second, the task time and speed; for a flight that did\n"
    "not finish, the marking distance and where and when the task ended. An engine run (a\n"
    "sustained ENL or MOP level) after the start ends the task there.\n\n"
    "  --task T      the task: a .tsk file (an AAT file is an assigned-area task), the first\n"
    "                task of a CUP file, or the store's task named T; without it, each\n"
    "                flight's own declaration (start and finish lines of 1 km, 90° sectors)\n"
    "  --earth E     wgs84 (default): geodesics on the ellipsoid; sphere: the FAI sphere of\n"
    "                6371 km\n"
    "  --json        one JSON object per file, on one line: file, task (name, type racing|aat,\n"
    "                distance_km, points), completed, start_utc, finish_utc, task_time_s,\n"
    "                speed_kmh, marking_distance_km, points (name, reached_utc), legs (from,\n"
    "                to, distance_km, time_s, speed_kmh), engine (from_utc, to_utc,\n"
    "                height_change_m), reasons\n\n"
    "Exit status: 0 when every file was evaluated (completed or not), 2 for bad use, a file\n"
    "that cannot be read or a flight without a task.\n",
    RunTaskCheck,
};
