// `vtm settings` and `vtm declaration`: the recorder's settings record and its Task A / Task B
// declarations to and from their XML files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "cli_options.h"
#include "command.h"
#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/compact_points.h"
#include "core/editing/declaration_edits.h"
#include "core/editing/point_actions.h"
#include "core/editing/point_list.h"
#include "core/editing/task_exchange.h"
#include "core/files/atomic_file.h"
#include "core/files/regular_file.h"
#include "core/records/declaration.h"
#include "core/records/latin1.h"
#include "core/records/read_back.h"
#include "core/records/record_folders.h"
#include "core/records/store.h"
#include "core/records/vtm_config.h"
#include "file_lock_wait.h"
#include "flight_commands.h"
#include "store_path.h"
#include "text_table.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FILE_FAILED = 1;  // a file that cannot be read, written or used
constexpr const char* TASK_OPTION = "--task";

// ParseRecordArgs fills this. `letter` stays 0 for settings, which DataFolderFile takes as the
// request for the settings file. `task` and `file` are never both set: a put with --task is
// refused when it also names a FILE.
struct RecordArgs {
    RecorderOptions recorder;
    bool put = false;
    char letter = 0;  // declarations only
    std::string file;  // empty: the data folder's own file
    std::string task;  // a put's task of the store or task file instead of FILE
};

// "get [A|B] [FILE]" or "put [A|B] FILE" with the recorder options; false with the reason
// printed.
bool ParseRecordArgs(const char* command, const std::vector<std::string>& args, bool withLetter,
                     RecordArgs& out) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    // Only declarations list --task among the options with a value; for settings it is not one of
    // the options handed to the parser.
    const bool parsed =
        withLetter ? options.Parse(args, {"--port", "--baud", TASK_OPTION}, {"--verbose"}, error)
                   : options.Parse(args, {"--port", "--baud"}, {"--verbose"}, error);
    if (!parsed) {
        std::fprintf(stderr, "vtm %s: %s\n", command, error.c_str());
        return false;
    }
    const std::vector<std::string>& words = options.Positionals();
    // A missing --task and one with an empty value both end as an empty string, so an empty value
    // counts as no --task at all.
    out.task = options.Value(TASK_OPTION).value_or("");
    const bool withTask = !out.task.empty();
    const std::size_t named = withLetter ? 2 : 1;  // the verb and the letter
    const bool put = !words.empty() && words[0] == "put";
    const bool verbOk = !words.empty() && (put || words[0] == "get");
    const bool letterOk = !withLetter || (words.size() > 1 && (words[1] == "A" || words[1] == "B"));
    // With a letter `named` is 2. `get A` has 2 words and passes, since FILE is optional there;
    // `put A` has 2 as well and is refused, as an upload has no default file; `put A x.xml` has 3
    // and passes; a fourth word is too many. With --task the verb must be put and the words
    // exactly 2, so neither `get A --task T` nor `put A x.xml --task T` gets through.
    const bool fileOk = withTask ? put && words.size() == named
                                 : words.size() <= named + 1 && !(put && words.size() == named);
    if (!verbOk || !letterOk || !fileOk) {
        std::fprintf(stderr, "vtm %s: expected %s (see vtm %s --help)\n", command,
                     withLetter ? "get A|B [FILE] or put A|B FILE" : "get [FILE] or put FILE",
                     command);
        return false;
    }
    out.put = put;
    // letterOk has already shown that words[1] exists and is "A" or "B", so its first character is
    // the whole letter.
    if (withLetter) out.letter = words[1][0];
    if (words.size() > named) out.file = words.back();
    return TakeRecorderOptions(command, options, out.recorder);
}

// The file of the data folder that the window reads and `vtm export` copies: the settings file,
// or the Task A / Task B file with `letter`. Its folders are made when missing. Empty, with the
// reason printed, when there is no data folder.
std::filesystem::path DataFolderFile(const char* command, char letter) {
    const DataFolders folders = CreateDataFolders(GenericDataLocation());
    if (folders.data.empty()) {
        std::fprintf(stderr, "vtm %s: no data folder: neither XDG_DATA_HOME nor HOME is set\n",
                     command);
        return {};
    }
    if (letter == 0) return folders.settings / SETTINGS_FILE_NAME;
    // Every letter but 'A' ends at the Task B file, so callers must have checked the letter first,
    // as ParseRecordArgs and ShowDeclaration do.
    return folders.tasks / (letter == 'A' ? TASK_A_FILE_NAME : TASK_B_FILE_NAME);
}

// Names the data folder's file when the arguments named none; false with the reason printed.
bool TakeDefaultFile(const char* command, RecordArgs& a) {
    // Changes something only for a get, because ParseRecordArgs refuses a put that has neither
    // FILE nor --task. When there is no data folder the path comes back empty, and the empty
    // string then serves as the failure sign.
    if (a.file.empty()) a.file = DataFolderFile(command, a.letter).string();
    return !a.file.empty();
}

// A file to upload must set every value of the record the reader takes, each within its
// field's range: a file of the other kind or one that lacks a group would otherwise upload
// zeros, and a value out of range some other value. False with the reasons printed.
bool FileUsable(const char* command, const std::string& file, const char* kind,
                std::string (*problemOf)(std::string_view),
                std::vector<FieldProblem> (*valueProblemsOf)(std::string_view)) {
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) {
        // errno has to be used right after the failed read; another library call put in between
        // could replace it and give the wrong reason.
        std::fprintf(stderr, "vtm %s: cannot read %s: %s\n", command, file.c_str(),
                     ReadErrorText(errno).c_str());
        return false;
    }
    // Completeness comes first, and a file that fails it is not checked for its values: the ranges
    // are looked at only once the file is known to hold the whole record.
    const std::string problem = problemOf(*text);
    if (!problem.empty()) {
        std::fprintf(stderr, "vtm %s: %s is not a complete %s file (%s); nothing uploaded\n",
                     command, file.c_str(), kind, problem.c_str());
        return false;
    }
    const std::vector<FieldProblem> valueProblems = valueProblemsOf(*text);
    // Every bad value gets its own line before the refusal, so one run shows all that has to be
    // corrected in the file.
    for (const FieldProblem& value : valueProblems)
        std::fprintf(stderr, "vtm %s: %s: %s\n", command, file.c_str(), value.Text().c_str());
    if (valueProblems.empty()) return true;
    std::fprintf(stderr, "vtm %s: nothing uploaded\n", command);
    return false;
}

// Sends `request` and waits until `arrived` holds; false with the reason printed.
bool FetchRecord(const char* command, RecorderSession& session,
                 const std::function<void()>& request, const std::function<bool()>& arrived,
                 const char* what) {
    // Kept records are not dropped here, because both callers have only just connected and asked
    // for nothing yet. On a session that already holds the record, `arrived` would be true at once
    // and PumpUntil would return Done before the new answer came; ReadBack shows the order needed
    // then.
    request();
    const PumpResult result = session.PumpUntil(arrived, REPLY_TIMEOUT_MS);
    if (result == PumpResult::Done) return true;
    if (result == PumpResult::LineDown)
        std::fprintf(stderr, "vtm %s: the recorder hung up\n", command);
    else
        std::fprintf(stderr, "vtm %s: the recorder did not send %s\n", command, what);
    // The session is left open on failure; the caller disconnects it.
    return false;
}

// The link's upload result: 1 acknowledged, 0 no reply, 2 another reply.
bool UploadAccepted(const char* command, int result) {
    if (result == 1) return true;
    std::fprintf(stderr, "vtm %s: %s\n", command,
                 result == 0 ? "the recorder did not acknowledge the upload"
                             : "the recorder answered the upload with another message");
    return false;
}

// Asks the recorder for the record just uploaded and prints how it compares with what was sent.
// True unless it reads back different: a recorder that does not answer, or whose answer comes
// incomplete, leaves the upload unverified, which is no failure of the upload.
bool ReadBack(RecorderSession& session, const std::string& what,
              const std::function<void()>& request, const std::function<bool()>& arrived,
              const std::function<bool()>& incomplete,
              const std::function<std::vector<std::string>()>& differences) {
    // Must come before the request. The record fetched ahead of the upload is still kept, so
    // without this `arrived` would hold at once and the upload would be compared with the
    // recorder's old values, showing every change just made as a difference.
    session.Recorder().ForgetRecords();
    request();
    // Three outcomes: no value means the record could not be compared, an empty list that it
    // matches, and a filled list names what differs. Only the last one makes the result false.
    std::optional<std::vector<std::string>> found;
    // An incomplete answer ends the wait too; otherwise the command would sit out the whole quiet
    // limit for parts that are already known to be lost.
    const auto ended = [&] { return arrived() || incomplete(); };
    // Done alone is not enough, since it may stand for an incomplete answer. `differences` reads
    // the kept record through its optional, so it may run only when `arrived` holds.
    if (session.PumpUntil(ended, REPLY_TIMEOUT_MS) == PumpResult::Done && arrived())
        found = differences();
    const std::string text = ReadBackText(what, found);
    if (found && !found->empty()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return false;
    }
    std::printf("%s\n", text.c_str());
    return true;
}

// The task of a put's --task: a .tsk file's, else the store's task of that name. False with
// the reason printed.
bool TaskForDeclaration(const char* command, const std::string& task, bool verbose, sDecl& out) {
    if (IsTskFile(task)) {
        TaskImport import = ReadTaskFile(task, "");
        // Any problem stops the put before the recorder is contacted. Otherwise the first task of
        // the import is used, an empty `problem` being taken to mean that there is one.
        if (!import.problem.empty()) {
            std::fprintf(stderr, "vtm %s: cannot use %s: %s; nothing uploaded\n", command,
                         task.c_str(), import.problem.c_str());
            return false;
        }
        // The notes are printed on every run because they tell how the task going up departs from
        // the file; the details appear only with --verbose.
        for (const std::string& note : import.notes) std::printf("%s\n", note.c_str());
        if (verbose)
            for (const std::string& detail : import.details) std::printf("%s\n", detail.c_str());
        out = *import.tasks[0];
        return true;
    }
    const std::filesystem::path storePath = StorePath(command);
    WaypointStore store;
    std::string problem;
    // An empty path ends the test before LoadStore is called, and every result but 1 counts as
    // failure. When no problem text was set, the message says that there is no store.
    if (storePath.empty() || LoadStore(store, storePath, &problem) != 1) {
        std::fprintf(stderr, "vtm %s: cannot read the store %s: %s\n", command, storePath.c_str(),
                     problem.empty() ? "there is none" : problem.c_str());
        return false;
    }
    // The stored names are compared as Latin-1 while a terminal usually passes UTF-8: a typed "é"
    // arrives as the two bytes C3 A9 and has to become the single byte E9 to match. An argument
    // that is not valid UTF-8 is compared byte for byte as it came.
    const std::string name = IsValidUtf8(task) ? Utf8ToLatin1(task) : task;
    std::size_t found = 0;
    for (const auto& stored : store.tasks) {
        // found++ runs only on a matching name and copies the first match alone, yet the loop goes
        // on counting. Two tasks of one name thus end with found == 2 and are refused, although
        // `out` has been filled; callers must not use it after false.
        if (FieldText(stored->taskName) == name && found++ == 0) out = *stored;
    }
    if (found == 1) return true;
    // Of several tasks of one name, none is the one meant more than another.
    std::fprintf(stderr, "vtm %s: %s task named %s in the store; nothing uploaded\n", command,
                 found == 0 ? "no" : "more than one", task.c_str());
    return false;
}

// Arguments and files are checked before the port is opened, so those mistakes never reach the
// recorder. Both verbs then fetch the recorder's record: a get writes it to the file, a put lays
// the file's values over it, uploads the result and reads it back.
int RunSettings(const std::vector<std::string>& args) {
    constexpr const char* COMMAND = "settings";
    RecordArgs a;
    if (!ParseRecordArgs(COMMAND, args, false, a)) return EXIT_BAD_USE;
    if (!TakeDefaultFile(COMMAND, a)) return EXIT_FILE_FAILED;
    if (a.put &&
        !FileUsable(COMMAND, a.file, "settings", SettingsFileProblem, SettingsFileValueProblems))
        return EXIT_FILE_FAILED;

    RecorderSession session(a.recorder.verbose);
    if (!ConnectRecorder(COMMAND, session, a.recorder)) return EXIT_NO_RECORDER;
    ConnectionController& controller = session.Controller();
    const ConsoleRecorder& recorder = session.Recorder();
    // A put starts from the recorder's own record too, so its reserved bytes go back unchanged.
    if (!FetchRecord(
            COMMAND, session, [&] { controller.RequestSettings(); },
            [&] { return recorder.DeviceConfig().has_value(); }, "its settings")) {
        // Every return after a successful connect calls Disconnect by hand, because the session's
        // destructor only closes the port and does not tell the recorder that the connection ends.
        // A new early return needs the same call.
        session.Disconnect();
        return EXIT_NO_RECORDER;
    }
    VtmConfig config;
    // The record is taken as the struct byte for byte, so VtmConfig must be exactly
    // DEVICE_CONFIG_SIZE bytes long; the fixed-size span handed to SendSettings rests on the same
    // equality.
    std::memcpy(&config, recorder.DeviceConfig()->data(), sizeof config);

    if (!a.put) {
        // `config` already holds its own copy of the record, so the recorder is released before
        // the command waits for a lock that another program may hold.
        session.Disconnect();
        // The file may be the window's own, which it writes under the same lock.
        const std::optional<FileLock> lock = LockForCommand(COMMAND, a.file);
        if (!lock) return EXIT_FILE_FAILED;
        // `lock` lives until this block returns, so the whole write happens under it.
        if (const FileResult written = WriteSettingsFile(a.file, config); !written.ok()) {
            std::fprintf(stderr, "vtm %s: cannot write %s: %s\n", COMMAND, a.file.c_str(),
                         written.reason.c_str());
            return EXIT_FILE_FAILED;
        }
        std::printf("Settings written to %s\n", a.file.c_str());
        return EXIT_DONE;
    }

    // The file is read a second time here, now onto the recorder's record: what it sets replaces
    // the recorder's value, and what it lacks, such as a missing IGC group, stays as the recorder
    // sent it. It may have changed or gone since FileUsable read it, hence the second failure
    // path.
    if (ReadSettingsFile(a.file, config) != 1) {
        std::fprintf(stderr, "vtm %s: cannot read %s: %s\n", COMMAND, a.file.c_str(),
                     ReadErrorText(errno).c_str());
        session.Disconnect();
        return EXIT_FILE_FAILED;
    }
    const int result = controller.SendSettings(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE>(
        reinterpret_cast<const std::uint8_t*>(&config), sizeof config));
    if (!UploadAccepted(COMMAND, result)) {
        session.Disconnect();
        return EXIT_NO_RECORDER;
    }
    std::printf("Settings uploaded from %s\n", a.file.c_str());
    // `config` is the record as sent, so the comparison covers the bytes kept from the recorder's
    // side as well as the file's values. The incomplete test is a constant false because
    // ConsoleRecorder notes lost parts for declarations only.
    const bool same = ReadBack(
        session, "Settings", [&] { controller.RequestSettings(); },
        [&] { return recorder.DeviceConfig().has_value(); }, [] { return false; },
        [&] {
            VtmConfig back;
            std::memcpy(&back, recorder.DeviceConfig()->data(), sizeof back);
            return SettingsDifferences(config, back);
        });
    // Only now, since the read-back needs the line still open.
    session.Disconnect();
    // A record that reads back different shares the status of a recorder that failed to answer;
    // one that could not be read back at all still counts as done.
    return same ? EXIT_DONE : EXIT_NO_RECORDER;
}

// "show A|B [FILE]": the point list of a declaration file, by default the data folder's.
int ShowDeclaration(const std::vector<std::string>& args) {
    // `args` still begins with the word "show", so the letter is args[1] and FILE args[2]. The
    // words are taken as they stand, without CliOptions, and no session is opened.
    constexpr const char* COMMAND = "declaration show";
    if (args.size() < 2 || args.size() > 3 || (args[1] != "A" && args[1] != "B")) {
        std::fprintf(stderr, "vtm %s: expected A|B [FILE] (see vtm declaration --help)\n", COMMAND);
        return EXIT_BAD_USE;
    }
    const char letter = args[1][0];
    const std::filesystem::path file =
        args.size() == 3 ? std::filesystem::path(args[2]) : DataFolderFile(COMMAND, letter);
    if (file.empty()) return EXIT_FILE_FAILED;
    // Starts from zeros, so a field that the file does not set shows as zero or empty. FileUsable
    // is not asked here: a file that a put would refuse can still be listed as long as it can be
    // read.
    sDecl decl{};
    if (ReadDeclarationFile(decl, file) != 1) {
        std::fprintf(stderr, "vtm %s: cannot read %s: %s\n", COMMAND, file.c_str(),
                     ReadErrorText(errno).c_str());
        return EXIT_FILE_FAILED;
    }
    // As the declaration page opens it.
    ApplyDefaultZones(decl);
    // Six widths for seven columns: the last one, OZ, has nothing after it to line up.
    const std::vector<std::size_t> widths = {10, 20, 12, 13, 13, 6};
    PrintTableLine({"Point", "Name", "Latitude", "Longitude", "Distance (km)", "Course", "OZ"},
                   widths);
    for (const PointRow& row : PointListRows(decl))
        PrintTableLine({row.cells.begin(), row.cells.end()}, widths);
    return EXIT_DONE;
}

int RunDeclaration(const std::vector<std::string>& args) {
    constexpr const char* COMMAND = "declaration";
    // Taken out before ParseRecordArgs, which accepts only get and put and also asks for the
    // recorder options.
    if (!args.empty() && args[0] == "show") return ShowDeclaration(args);
    RecordArgs a;
    if (!ParseRecordArgs(COMMAND, args, true, a)) return EXIT_BAD_USE;
    std::optional<sDecl> task;
    if (!a.task.empty()) {
        // emplace() makes a zeroed declaration for the lookup to fill. Whether `task` holds a
        // value later decides between the --task upload and the file upload.
        if (!TaskForDeclaration(COMMAND, a.task, a.recorder.verbose, task.emplace()))
            return EXIT_FILE_FAILED;
    } else {
        if (!TakeDefaultFile(COMMAND, a)) return EXIT_FILE_FAILED;
        if (a.put && !FileUsable(COMMAND, a.file, "declaration", DeclarationFileProblem,
                                 DeclarationFileValueProblems))
            return EXIT_FILE_FAILED;
    }

    RecorderSession session(a.recorder.verbose);
    if (!ConnectRecorder(COMMAND, session, a.recorder)) return EXIT_NO_RECORDER;
    ConnectionController& controller = session.Controller();
    const ConsoleRecorder& recorder = session.Recorder();
    const char letter = a.letter;
    // These two conditions serve both the first fetch and the read-back; they look at the kept
    // records on each call, so they follow ForgetRecords without being made anew.
    const auto arrived = [&] { return recorder.Declaration(letter).has_value(); };
    const auto incomplete = [&] { return recorder.DeclarationCameIncomplete(letter); };
    // The wait ends on an incomplete answer as well, so a lost part is reported at once instead of
    // as a recorder that sent nothing.
    if (!FetchRecord(
            COMMAND, session, [&] { controller.RequestDeclaration(letter); },
            [&] { return arrived() || incomplete(); }, "the declaration")) {
        session.Disconnect();
        return EXIT_NO_RECORDER;
    }
    // A put stops here too, although it brings its own points: the header it builds on, with the
    // reserved bytes or the pilot and glider, comes from this record. A get leaves the existing
    // file untouched.
    if (!arrived()) {
        std::fprintf(stderr,
                     "vtm %s: the declaration came incomplete (a part was lost on the "
                     "line); nothing %s\n",
                     COMMAND, a.put ? "uploaded" : "written");
        session.Disconnect();
        return EXIT_NO_RECORDER;
    }
    sDecl decl;
    std::memcpy(&decl, recorder.Declaration(letter)->data(), sizeof decl);

    if (!a.put) {
        // As in RunSettings, `decl` is a copy, so the line is given up before the wait for the
        // lock.
        session.Disconnect();
        const std::optional<FileLock> lock = LockForCommand(COMMAND, a.file);
        if (!lock) return EXIT_FILE_FAILED;
        // One call writes both the XML file and the header text beside it, which is why the
        // messages name two paths; the lock is taken on the XML path alone.
        if (const FileResult written = WriteDeclarationFile(decl, a.file); !written.ok()) {
            std::fprintf(stderr, "vtm %s: cannot write %s or %s: %s\n", COMMAND, a.file.c_str(),
                         HeaderTextPath(a.file).c_str(), written.reason.c_str());
            return EXIT_FILE_FAILED;
        }
        std::printf("Task %c written to %s and %s\n", letter, a.file.c_str(),
                    HeaderTextPath(a.file).c_str());
        return EXIT_DONE;
    }

    if (task) {
        // The task with the recorder's pilot and glider.
        SelectTask(decl, *task);
    } else {
        // The file gives the header and every point; the recorder's reserved header bytes stay.
        std::memset(decl.points, 0, sizeof decl.points);
        // Points and count are cleared before the file is read onto the record, so no old point
        // survives: if the recorder held five and the file names two, the remaining slots are
        // zero, not leftovers.
        decl.count = 0;
        if (ReadDeclarationFile(decl, a.file) != 1) {
            std::fprintf(stderr, "vtm %s: cannot read %s: %s\n", COMMAND, a.file.c_str(),
                         ReadErrorText(errno).c_str());
            session.Disconnect();
            return EXIT_FILE_FAILED;
        }
    }
    // Runs for a file and a --task alike, and before the send, so that the record uploaded, the
    // turn point count printed and the record compared on read-back are one and the same.
    CompactPoints(decl);
    const int result = controller.SendDeclaration(
        letter, std::span<const std::uint8_t, DECLARATION_SIZE>(
                    reinterpret_cast<const std::uint8_t*>(&decl), sizeof decl));
    if (!UploadAccepted(COMMAND, result)) {
        session.Disconnect();
        return EXIT_NO_RECORDER;
    }
    std::printf("Task %c uploaded from %s (%d turn points)\n", letter,
                a.task.empty() ? a.file.c_str() : a.task.c_str(), decl.count);
    // The conditions from the first fetch are reused, so an answer with a lost part ends as "not
    // verified" and not as a difference.
    const bool same = ReadBack(
        session, FormatText("Task %c", letter), [&] { controller.RequestDeclaration(letter); },
        arrived, incomplete,
        [&] {
            sDecl back;
            std::memcpy(&back, recorder.Declaration(letter)->data(), sizeof back);
            return DeclarationDifferences(decl, back);
        });
    session.Disconnect();
    return same ? EXIT_DONE : EXIT_NO_RECORDER;
}

}  // namespace

// The usage text is what `vtm settings --help` prints. It spells out the order of checks and the
// exit statuses of RunSettings and ReadBack, so a change there has to be made here too.
extern const CliCommand SETTINGS_COMMAND = {
    "settings",
    "read or write the recorder's settings as a settings file",
    "Usage: vtm settings get --port PORT [--baud RATE] [--verbose] [FILE]\n"
    "       vtm settings put --port PORT [--baud RATE] [--verbose] FILE\n\n"
    "  get  asks the recorder for its settings and writes them to FILE (VtmCfg.xml form), by\n"
    "       default to VTM_CFG/CONFIG/VtmCfg.xml of the data folder, where the window reads\n"
    "       them and `vtm export` copies them from\n"
    "  put  checks that FILE sets every value (the IGC group may be missing), each a number\n"
    "       within its field's range (else it names the field and range and sends nothing),\n"
    "       asks the recorder for its settings, takes FILE's values onto them and uploads the\n"
    "       result; bytes the file does not hold go back as the recorder sent them, and the\n"
    "       settings are read back and compared as a declaration's are\n\n"
    "  --port PORT  the recorder's serial port (a name such as ttyACM0, or a path)\n"
    "  --baud RATE  9600, 19200, 38400, 57600, 115200 (default) or 256000\n"
    "  --verbose    show the connection's status texts and debug lines on stderr\n\n"
    "Exit status: 0 done, 1 FILE cannot be read, written or used, 2 wrong arguments, or the\n"
    "recorder could not be reached, did not answer, refused the upload or read it back\n"
    "different.\n",
    RunSettings,
};

// This text promises the behaviour of all three verbs, including the refusal of a task name found
// twice and status 0 for an unverified upload; keep it in step with RunDeclaration,
// TaskForDeclaration and ReadBack.
extern const CliCommand DECLARATION_COMMAND = {
    "declaration",
    "read or write the recorder's Task A or Task B declaration as a declaration file",
    "Usage: vtm declaration get A|B --port PORT [--baud RATE] [--verbose] [FILE]\n"
    "       vtm declaration put A|B --port PORT [--baud RATE] [--verbose] FILE\n"
    "       vtm declaration put A|B --task NAME|FILE.tsk --port PORT [--baud RATE] [--verbose]\n"
    "       vtm declaration show A|B [FILE]\n\n"
    "  get  asks the recorder for the declaration and writes it to FILE (TaskA.xml form), by\n"
    "       default to VTM_CFG/TASKS/TaskA.xml / TaskB.xml of the data folder, where the\n"
    "       window reads it and `vtm export` copies it from, and its IGC header lines next\n"
    "       to FILE, named \"hdr\" and FILE's name without a leading \"Task\" and with \".txt\"\n"
    "       for its extension (TaskA.xml gives hdrA.txt, TaskA2.xml hdrA2.txt)\n"
    "  put  checks that FILE holds the whole header and every point its task names, with\n"
    "       latitudes within 90 and longitudes within 180 degrees, a real date and zone values\n"
    "       within their fields (else it names the field and range and sends nothing), drops\n"
    "       turn points without a name and uploads the declaration; with --task, the task of\n"
    "       the store named NAME (refused when several have that name) or of the task file\n"
    "       FILE.tsk (read as vtm tasks import reads it, what changes printed) goes up with\n"
    "       the recorder's pilot and glider instead of FILE\n"
    "       After a put the record is read back and compared field by field: \"Task A uploaded\n"
    "       and verified\", or the fields that differ (exit status 2), or \"uploaded, not\n"
    "       verified\" when the recorder does not answer the read-back or its answer comes\n"
    "       incomplete (exit status 0)\n"
    "  show prints the task points of FILE (by default TaskA.xml / TaskB.xml of the data\n"
    "       folder) as the Task A / Task B page lists them: point, name, latitude, longitude,\n"
    "       leg distance, course and zone, and the task distance; no recorder needed\n\n"
    "  --port PORT  the recorder's serial port (a name such as ttyACM0, or a path)\n"
    "  --baud RATE  9600, 19200, 38400, 57600, 115200 (default) or 256000\n"
    "  --verbose    show the connection's status texts and debug lines on stderr, and the\n"
    "               task settings of FILE.tsk that are not kept\n\n"
    "Exit status: 0 done, 1 FILE cannot be read, written or used, 2 wrong arguments, or the\n"
    "recorder could not be reached, did not answer, refused the upload or read it back\n"
    "different.\n",
    RunDeclaration,
};
