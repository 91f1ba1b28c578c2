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
#include "core/common/field_text.h"
#include "core/editing/task_exchange.h"
#include "core/editing/task_list.h"
#include "core/files/atomic_file.h"
#include "core/records/coordinates.h"
#include "core/records/cup_import.h"
#include "core/records/latin1.h"
#include "core/records/store.h"
#include "core/records/tsk_file.h"
#include "file_lock_wait.h"
#include "store_path.h"
#include "text_table.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;  // a file that cannot be read or written
// The widths count Latin-1 characters. A longer text is not cut: it pushes the rest of its line to
// the right.
constexpr std::size_t NAME_COLUMN = 20;
constexpr std::size_t CODE_COLUMN = 10;
constexpr std::size_t COUNTRY_COLUMN = 7;

// Loads the store for a listing. Nothing when it loaded, else the exit status with the reason
// printed: no store yet is no failure, a store that cannot be read is (it is left where it is:
// a listing changes nothing).
std::optional<int> LoadForListing(const char* command, const std::filesystem::path& storePath,
                                  WaypointStore& store) {
    // Filled by LoadStore with the reason that the last case prints.
    std::string problem;
    // LoadStore tells three outcomes apart: 1 is loaded, -1 is no store file yet, and the rest is
    // a file that could not be read.
    switch (LoadStore(store, storePath, &problem)) {
    case 1:
        return std::nullopt;
    case -1:
        std::fprintf(stderr, "vtm %s: no store yet at %s (see vtm import-cup)\n", command,
                     storePath.c_str());
        // This is an optional that holds 0, not an empty one. Callers test whether there is a
        // value, so they stop here too and end with status 0.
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
    // The empty list means that no option with a value is accepted; ExportTasks and ImportTasks,
    // which have such options, parse for themselves.
    if (!options.Parse(args, {}, flags, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", command, error.c_str());
        return false;
    }
    const std::size_t count = options.Positionals().size();
    // Both limits are included: import-cup passes 1 and 1 for exactly one file, waypoints 0 and 1
    // for an optional search, tasks 0 and 0 for no word at all.
    if (count < least || count > most) {
        std::fprintf(stderr, "vtm %s: wrong number of arguments (see vtm %s --help)\n", command,
                     command);
        return false;
    }
    return true;
}

// Loads the store to change it: a first change starts from an empty store; so does one after an
// unreadable store file, which is moved aside first so that the save cannot replace it.
void OpenForChange(const char* command, const std::filesystem::path& storePath,
                   WaypointStore& store) {
    // An empty message means that there is nothing to tell. Otherwise it is only a notice: the
    // command goes on with the store as OpenStore left it, and no status goes back to the caller.
    const std::string rescued =
        StoreRescueMessage(storePath, OpenStore(store, storePath, std::time(nullptr)));
    if (!rescued.empty()) std::fprintf(stderr, "vtm %s: %s\n", command, rescued.c_str());
}

// Prints only the failure. The callers print their counts and the "saved" line after a true
// result, so nothing is reported as added that did not reach the disk.
bool Save(const char* command, const WaypointStore& store, const std::filesystem::path& path) {
    if (const FileResult saved = SaveStore(store, path); !saved.ok()) {
        std::fprintf(stderr, "vtm %s: cannot write %s: %s\n", command, path.c_str(),
                     saved.reason.c_str());
        return false;
    }
    return true;
}

// Works in the order lock, load, import, save, report. Every failure before the save returns
// without writing the store, which is what lets the messages say that it is unchanged.
int RunImportCup(const std::vector<std::string>& args) {
    CliOptions options;
    if (!ParseArgs("import-cup", args, {"--tasks"}, 1, 1, options)) return EXIT_BAD_USE;
    const std::string& cupFile = options.Positionals()[0];
    const std::filesystem::path storePath = StorePath("import-cup");
    // StorePath has already printed why there is no path, so only the status is left to give.
    if (storePath.empty()) return EXIT_FAILED;

    // Held from the load to the save: a second import or the window waits, and so keeps what
    // this one adds.
    const std::optional<FileLock> lock = LockForCommand("import-cup", storePath);
    // The lock is a local object that lives until this function returns, so each return below lets
    // go of it.
    if (!lock) return EXIT_FAILED;
    WaypointStore store;
    OpenForChange("import-cup", storePath, store);
    TaskList tasks;
    CupImportReport report;
    // The waypoints go straight into the store in memory, while the tasks arrive in a list of
    // their own, so that they can be left out. A negative count means that the import failed and
    // report.problem says why.
    const int imported = ImportCupFile(cupFile, store, tasks, &report);
    if (imported < 0) {
        std::fprintf(stderr, "vtm import-cup: cannot import %s: %s; the store is unchanged\n",
                     cupFile.c_str(), report.problem.c_str());
        return EXIT_FAILED;
    }
    const bool withTasks = options.Has("--tasks");
    if (withTasks) {
        // Only the elements are moved out. The list keeps its length, so tasks.size() below still
        // gives the number of tasks added.
        for (auto& task : tasks) store.tasks.push_back(std::move(task));
    }
    if (!Save("import-cup", store, storePath)) return EXIT_FAILED;
    std::printf("imported %d waypoints from %s\n", imported, cupFile.c_str());
    for (const std::string& note : CupImportNotes(report)) std::printf("%s\n", note.c_str());
    if (withTasks)
        std::printf("added %zu tasks\n", tasks.size());
    else if (!tasks.empty())
        std::printf("the file holds %zu tasks; add them with --tasks\n", tasks.size());
    std::printf("saved %s\n", storePath.c_str());
    return EXIT_DONE;
}

// Folds A to Z alone and does not depend on the locale: "LSZH" becomes "lszh", and every other
// byte stays as it is. Search text and fields must both go through here before they are compared.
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
    // The test also guards the subtraction, which is unsigned and would wrap to a huge count for a
    // longer text. "LSZH" padded to 10 gets 6 blanks; a text of 12 characters comes back whole.
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

// Only reads the store, so it takes no lock and never moves an unreadable file aside.
int RunWaypoints(const std::vector<std::string>& args) {
    CliOptions options;
    if (!ParseArgs("waypoints", args, {}, 0, 1, options)) return EXIT_BAD_USE;
    const std::filesystem::path storePath = StorePath("waypoints");
    if (storePath.empty()) return EXIT_FAILED;

    WaypointStore store;
    if (const auto status = LoadForListing("waypoints", storePath, store)) return *status;
    // The terminal speaks UTF-8, the records Latin-1.
    std::string search = options.Positionals().empty() ? "" : options.Positionals()[0];
    // Text that is not valid UTF-8 is kept as typed and compared as Latin-1. The conversion comes
    // before the folding because FoldCase and the record fields work on Latin-1 bytes.
    if (IsValidUtf8(search)) search = Utf8ToLatin1(std::move(search));
    search = FoldCase(search);

    for (const auto& waypoint : store.waypoints) {
        const std::string name = FieldText(waypoint->name);
        const std::string code = FieldText(waypoint->code);
        // A waypoint is skipped only when both its name and its code miss the text; "sz" finds the
        // code "LSZH". An empty search lists them all.
        if (!search.empty() && FoldCase(name).find(search) == std::string::npos &&
            FoldCase(code).find(search) == std::string::npos)
            continue;
        // The line is padded while it is still Latin-1 and converted as a whole afterwards. In
        // UTF-8 a letter such as "ü" takes two bytes, so padding after the conversion would come
        // out one blank short for each of them.
        const std::string line = Padded(name, NAME_COLUMN) + ' ' + Padded(code, CODE_COLUMN) + ' ' +
                                 Padded(FieldText(waypoint->country), COUNTRY_COLUMN) + ' ' +
                                 FormatLatitude(waypoint->latitude) + ' ' +
                                 FormatLongitude(waypoint->longitude);
        std::printf("%s\n", Latin1ToUtf8(line).c_str());
    }
    return EXIT_DONE;
}

// "tasks import FILE.tsk|FILE.cup [--name NAME] [--verbose]".
int ImportTasks(const std::vector<std::string>& args) {
    // Used in the messages and passed on to the helpers, so that they name the word after "tasks"
    // as well.
    constexpr const char* COMMAND = "tasks import";
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    // Skips args[0], the word "import". RunTasks calls this only when that word is there, so
    // begin() + 1 is within the range. The count of files is checked only after a good parse; an
    // empty `error` inside the block therefore means that the number of files is wrong.
    if (!options.Parse({args.begin() + 1, args.end()}, {"--name"}, {"--verbose"}, error) ||
        options.Positionals().size() != 1) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND,
                     error.empty() ? "expected one FILE (see vtm tasks --help)" : error.c_str());
        return EXIT_BAD_USE;
    }
    const std::string& file = options.Positionals()[0];
    // Without --name the text is empty. As with the search text of RunWaypoints, it becomes
    // Latin-1 to match the records.
    std::string name = options.Value("--name").value_or("");
    if (IsValidUtf8(name)) name = Utf8ToLatin1(std::move(name));
    const std::filesystem::path storePath = StorePath(COMMAND);
    if (storePath.empty()) return EXIT_FAILED;

    // The task file is read before the lock is taken, so a file with a problem never makes another
    // command wait.
    TaskImport import = ReadTaskFile(file, name);
    if (!import.problem.empty()) {
        std::fprintf(stderr, "vtm %s: cannot import %s: %s; the store is unchanged\n", COMMAND,
                     file.c_str(), import.problem.c_str());
        return EXIT_FAILED;
    }
    // From here to the return the store belongs to this command: load, change and save must stay
    // under the one lock, or a change saved by another program in between would be lost.
    const std::optional<FileLock> lock = LockForCommand(COMMAND, storePath);
    if (!lock) return EXIT_FAILED;
    WaypointStore store;
    OpenForChange(COMMAND, storePath, store);
    // The number of new waypoints is the difference in size around AddToStore: 120 before and 123
    // after prints 3. It has to be taken after the load and before the change.
    const std::size_t waypointsBefore = store.waypoints.size();
    // A non-empty text is the reason for a refusal. Whatever the store in memory holds by then is
    // dropped, because the function returns without saving.
    if (const std::string refused = AddToStore(store, import); !refused.empty()) {
        std::fprintf(stderr, "vtm %s: cannot import %s: %s; the store is unchanged\n", COMMAND,
                     file.c_str(), refused.c_str());
        return EXIT_FAILED;
    }
    if (!Save(COMMAND, store, storePath)) return EXIT_FAILED;
    // Task names are Latin-1 like the records and have to be converted for the terminal.
    for (const std::string& taskName : import.added)
        std::printf("added task %s\n", Latin1ToUtf8(taskName).c_str());
    std::printf("added %zu waypoints\n", store.waypoints.size() - waypointsBefore);
    for (const std::string& note : import.notes) std::printf("%s\n", note.c_str());
    if (options.Has("--verbose"))
        for (const std::string& detail : import.details) std::printf("%s\n", detail.c_str());
    std::printf("saved %s\n", storePath.c_str());
    return EXIT_DONE;
}

// "tasks export NAME|--all --format tsk|cup FILE".
int ExportTasks(const std::vector<std::string>& args) {
    constexpr const char* COMMAND = "tasks export";
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    // Skips the word "export", which RunTasks has already checked to be there.
    if (!options.Parse({args.begin() + 1, args.end()}, {"--format"}, {"--all"}, error)) {
        std::fprintf(stderr, "vtm %s: %s\n", COMMAND, error.c_str());
        return EXIT_BAD_USE;
    }
    const bool all = options.Has("--all");
    const std::string format = options.Value("--format").value_or("");
    const std::vector<std::string>& words = options.Positionals();
    // With --all the only word is FILE, without it there are two, NAME and FILE. A missing
    // --format has become an empty text, which is neither "tsk" nor "cup" and so ends here as
    // well.
    if (words.size() != (all ? 1u : 2u) || (format != "tsk" && format != "cup")) {
        std::fprintf(stderr,
                     "vtm %s: expected NAME|--all --format tsk|cup FILE (see vtm tasks --help)\n",
                     COMMAND);
        return EXIT_BAD_USE;
    }
    // Refused for any store, even one with a single task, so that the outcome does not depend on
    // what the store holds.
    if (all && format == "tsk") {
        std::fprintf(stderr, "vtm %s: a .tsk file holds one task; use --format cup for --all\n",
                     COMMAND);
        return EXIT_BAD_USE;
    }
    // FILE is the last word in both forms. The first word is the task's name only without --all.
    const std::string& file = words.back();
    const std::filesystem::path storePath = StorePath(COMMAND);
    if (storePath.empty()) return EXIT_FAILED;
    WaypointStore store;
    if (const auto status = LoadForListing(COMMAND, storePath, store)) return *status;

    // These pointers are borrowed from store.tasks. The store must outlive them, and its tasks
    // must not change before the export text is built.
    std::vector<const sDecl*> tasks;
    // The name is compared in Latin-1 and must match in full, capitals included, unlike the search
    // of RunWaypoints.
    std::string name = all ? "" : words[0];
    if (IsValidUtf8(name)) name = Utf8ToLatin1(std::move(name));
    for (const auto& task : store.tasks)
        if (all || FieldText(task->taskName) == name) tasks.push_back(task.get());
    // The store may hold several tasks of one name. Without --all exactly one must match, since
    // picking one of them would be a guess; with --all one or more will do.
    if (tasks.empty() || (!all && tasks.size() > 1)) {
        std::fprintf(stderr, "vtm %s: %s task named %s in the store\n", COMMAND,
                     tasks.empty() ? "no" : "more than one", words[0].c_str());
        return EXIT_FAILED;
    }
    // The whole text is built in memory first. When there is a problem the function returns before
    // the output file is touched, so a file already there stays as it was.
    TaskFileExport exported = ExportTaskFile(format == "tsk", tasks, store.waypoints);
    if (!exported.problem.empty()) {
        std::fprintf(stderr, "vtm %s: cannot write %s: %s\n", COMMAND, words[0].c_str(),
                     exported.problem.c_str());
        return EXIT_FAILED;
    }
    if (const FileResult written = FileResultOf(WriteFileAtomically(file, exported.text));
        !written.ok()) {
        std::fprintf(stderr, "vtm %s: cannot write %s: %s\n", COMMAND, file.c_str(),
                     written.reason.c_str());
        return EXIT_FAILED;
    }
    // The notes come after the write has succeeded, so they always speak of a file that exists.
    for (const std::string& note : exported.notes) std::printf("%s\n", note.c_str());
    std::printf("wrote %zu tasks to %s\n", tasks.size(), file.c_str());
    return EXIT_DONE;
}

// Sends the call on by its first word. Both subcommands get the arguments whole and skip that word
// themselves. Any other word goes on to ParseArgs, which allows no positional argument here and so
// ends it as bad use.
int RunTasks(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "import") return ImportTasks(args);
    if (!args.empty() && args[0] == "export") return ExportTasks(args);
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
        // The index is passed from 0, in store order, along with the task itself.
        const auto texts = TaskRowTexts(*store.tasks[i], i);
        PrintTableLine({texts.begin(), texts.end()}, widths);
    }
    return EXIT_DONE;
}

}  // namespace

// The fields are in the order name, one-line summary, help text and function to run. Limits that
// the help states, such as the exit statuses, have to be kept in step with the code above by hand.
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

// One entry serves the listing, the import and the export; RunTasks tells them apart, so a new
// subcommand needs a line there and in this help.
extern const CliCommand TASKS_COMMAND = {
    "tasks",
    "list the tasks of the store, or import and export them as .tsk and CUP files",
    "Usage: vtm tasks\n"
    "       vtm tasks import FILE.tsk|FILE.cup [--name NAME] [--verbose]\n"
    "       vtm tasks export NAME|--all --format FORMAT FILE\n\n"
    "Without a word, lists the store's tasks as the tasks list shows them: Id, task name,\n"
    "distance, number of turn points and the names of the start, turn points and finish.\n\n"
    "  import  adds the task of a flight computer's task file (.tsk, named after the file or\n"
    "          NAME) or the tasks of a CUP file's task section to the store. A waypoint a task\n"
    "          needs is the store's of the same name within 10 m, else the store's within 10 m\n"
    "          of it, else it is added; a store waypoint of that name farther away refuses the\n"
    "          import. Points of a .tsk file that share a name (its first 20 characters) but\n"
    "          not a place get names of their own (\"Name~2\"). A task the store holds already\n"
    "          is not added again. What changes the task is printed (\"TP1: FAISector became\n"
    "          Sector 10 km / 45°\"); the planner's task settings, which are not kept, only with\n"
    "          --verbose. A value that is no decimal number (\"47,5\", \"0x2f\") or a zone\n"
    "          without its radius refuses the file. The store is locked from reading to writing.\n"
    "  export  writes the task NAME as a .tsk file (FORMAT tsk), or it or every task (--all)\n"
    "          as a CUP file (FORMAT cup) with the waypoints the tasks use and a zone line per\n"
    "          point; what the format cannot hold is printed\n\n"
    "Exit status: 0 done, 1 a file could not be read, used or written, or stayed locked (the\n"
    "store is unchanged), 2 bad use.\n",
    RunTasks,
};
