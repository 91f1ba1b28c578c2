// `vtm import-cup` and `vtm waypoints`: the waypoint and task store of the data folder.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "cli_options.h"
#include "command.h"
#include "common/field_text.h"
#include "editing/task_list.h"
#include "file_lock_wait.h"
#include "records/coordinates.h"
#include "records/cup_import.h"
#include "records/data_folders.h"
#include "records/latin1.h"
#include "records/store.h"
#include "text_table.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;  // a file that cannot be read or written
constexpr std::size_t NAME_COLUMN = 20;
constexpr std::size_t CODE_COLUMN = 10;
constexpr std::size_t COUNTRY_COLUMN = 7;

// The store file of the data folder (the folders are created when missing), or an empty path
// with the reason printed.
std::filesystem::path StorePath(const char* command) {
    const DataFolders folders = CreateDataFolders(GenericDataLocation());
    if (folders.data.empty()) {
        std::fprintf(stderr, "vtm %s: no data folder: neither XDG_DATA_HOME nor HOME is set\n",
                     command);
        return {};
    }
    return folders.data / STORE_FILE_NAME;
}

// Loads the store for a listing. Nothing when it loaded, else the exit status with the reason
// printed: no store yet is no failure, a store that cannot be read is (it is left where it is:
// a listing changes nothing).
std::optional<int> LoadForListing(const char* command, const std::filesystem::path& storePath,
                                  WaypointStore& store) {
    std::string problem;
    switch (LoadStore(store, storePath, &problem)) {
    case 1:
        return std::nullopt;
    case -1:
        std::fprintf(stderr, "vtm %s: no store yet at %s (see vtm import-cup)\n", command,
                     storePath.c_str());
        return EXIT_DONE;
    default:
        std::fprintf(stderr, "vtm %s: cannot read %s: %s\n", command, storePath.c_str(),
                     problem.c_str());
        return EXIT_FAILED;
    }
}

// Options and `least` to `most` positional arguments; false with the reason printed.
bool ParseArgs(const char* command, const std::vector<std::string>& args,
               std::initializer_list<std::string_view> flags, std::size_t least, std::size_t most,
               CliOptions& options) {
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {}, flags, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", command, error.c_str());
        return false;
    }
    const std::size_t count = options.Positionals().size();
    if (count < least || count > most) {
        std::fprintf(stderr, "vtm %s: wrong number of arguments (see vtm %s --help)\n", command,
                     command);
        return false;
    }
    return true;
}

int RunImportCup(const std::vector<std::string>& args) {
    CliOptions options;
    if (!ParseArgs("import-cup", args, {"--tasks"}, 1, 1, options)) return EXIT_BAD_USE;
    const std::string& cupFile = options.Positionals()[0];
    const std::filesystem::path storePath = StorePath("import-cup");
    if (storePath.empty()) return EXIT_FAILED;

    // Held from the load to the save: a second import or the window waits, and so keeps what
    // this one adds.
    const std::optional<FileLock> lock = LockForCommand("import-cup", storePath);
    if (!lock) return EXIT_FAILED;
    WaypointStore store;
    // A first import starts from an empty store; so does one after an unreadable store file,
    // which is moved aside first so that the save below cannot replace it.
    const std::string rescued = StoreRescueMessage(
        storePath, OpenStore(store, storePath, std::time(nullptr)));
    if (!rescued.empty()) std::fprintf(stderr, "vtm import-cup: %s\n", rescued.c_str());
    TaskList tasks;
    CupImportReport report;
    const int imported = ImportCupFile(cupFile, store, tasks, &report);
    if (imported < 0) {
        std::fprintf(stderr, "vtm import-cup: cannot import %s: %s; the store is unchanged\n",
                     cupFile.c_str(), report.problem.c_str());
        return EXIT_FAILED;
    }
    const bool withTasks = options.Has("--tasks");
    if (withTasks) {
        for (auto& task : tasks) store.tasks.push_back(std::move(task));
    }
    if (const FileResult saved = SaveStore(store, storePath); !saved.ok()) {
        std::fprintf(stderr, "vtm import-cup: cannot write %s: %s\n", storePath.c_str(),
                     saved.reason.c_str());
        return EXIT_FAILED;
    }
    std::printf("imported %d waypoints from %s\n", imported, cupFile.c_str());
    for (const std::string& note : CupImportNotes(report)) std::printf("%s\n", note.c_str());
    if (withTasks)
        std::printf("added %zu tasks\n", tasks.size());
    else if (!tasks.empty())
        std::printf("the file holds %zu tasks; add them with --tasks\n", tasks.size());
    std::printf("saved %s\n", storePath.c_str());
    return EXIT_DONE;
}

std::string FoldCase(std::string_view latin1) {
    std::string folded(latin1);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// `text` padded with blanks to `width` characters (Latin-1: one byte a character).
std::string Padded(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

int RunWaypoints(const std::vector<std::string>& args) {
    CliOptions options;
    if (!ParseArgs("waypoints", args, {}, 0, 1, options)) return EXIT_BAD_USE;
    const std::filesystem::path storePath = StorePath("waypoints");
    if (storePath.empty()) return EXIT_FAILED;

    WaypointStore store;
    if (const auto status = LoadForListing("waypoints", storePath, store)) return *status;
    // The terminal speaks UTF-8, the records Latin-1.
    std::string search = options.Positionals().empty() ? "" : options.Positionals()[0];
    if (IsValidUtf8(search)) search = Utf8ToLatin1(std::move(search));
    search = FoldCase(search);

    for (const auto& waypoint : store.waypoints) {
        const std::string name = FieldText(waypoint->name);
        const std::string code = FieldText(waypoint->code);
        if (!search.empty() && FoldCase(name).find(search) == std::string::npos &&
            FoldCase(code).find(search) == std::string::npos)
            continue;
        const std::string line = Padded(name, NAME_COLUMN) + ' ' + Padded(code, CODE_COLUMN) + ' ' +
                                 Padded(FieldText(waypoint->country), COUNTRY_COLUMN) + ' ' +
                                 FormatLatitude(waypoint->latitude) + ' ' +
                                 FormatLongitude(waypoint->longitude);
        std::printf("%s\n", Latin1ToUtf8(line).c_str());
    }
    return EXIT_DONE;
}

int RunTasks(const std::vector<std::string>& args) {
    CliOptions options;
    if (!ParseArgs("tasks", args, {}, 0, 0, options)) return EXIT_BAD_USE;
    const std::filesystem::path storePath = StorePath("tasks");
    if (storePath.empty()) return EXIT_FAILED;

    WaypointStore store;
    if (const auto status = LoadForListing("tasks", storePath, store)) return *status;
    // Id, task name, distance and point count; the point names run on.
    const std::vector<std::size_t> widths = {4, 30, 12, 7};
    PrintTableLine({"Id", "Task name", "Distance", "Wpt num", "Wpts"}, widths);
    for (std::size_t i = 0; i < store.tasks.size(); ++i) {
        const auto texts = TaskRowTexts(*store.tasks[i], i);
        PrintTableLine({texts.begin(), texts.end()}, widths);
    }
    return EXIT_DONE;
}

}  // namespace

extern const CliCommand IMPORT_CUP_COMMAND = {
    "import-cup",
    "import a CUP file into the waypoint and task store",
    "Usage: vtm import-cup FILE.cup [--tasks]\n\n"
    "Appends the waypoints of FILE.cup to the store (tasks.xml in the data folder,\n"
    "$XDG_DATA_HOME/Ventamira/VtmConnect) and prints the counts. The file's tasks are added\n"
    "too with --tasks. Lines without a name or a possible position, and lines longer than\n"
    "64 KB, are skipped and counted. The store is locked from its reading to its writing: a\n"
    "second import, or the window's save, waits for this one (up to 30 s) and keeps what it\n"
    "added. Exit status: 0 done, 1 a file could not be read or written or stayed locked, or\n"
    "holds NUL bytes or no readable waypoint (the store is unchanged), 2 bad use.\n",
    RunImportCup,
};

extern const CliCommand WAYPOINTS_COMMAND = {
    "waypoints",
    "list the waypoints of the store",
    "Usage: vtm waypoints [SEARCH]\n\n"
    "Lists the store's waypoints: name, code, country, latitude and longitude. With SEARCH,\n"
    "only those whose name or code holds it (capitals or not).\n",
    RunWaypoints,
};

extern const CliCommand TASKS_COMMAND = {
    "tasks",
    "list the tasks of the store",
    "Usage: vtm tasks\n\n"
    "Lists the store's tasks as the tasks list shows them: Id, task name, distance, number of\n"
    "turn points and the names of the start, turn points and finish.\n",
    RunTasks,
};
