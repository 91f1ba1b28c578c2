// `vtm export`: the settings, declaration and debug options files of the data folder to the
// configuration folder of the recorder's drive or a pen drive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/records/declaration.h"
#include "core/records/export.h"
#include "core/records/record_folders.h"
#include "core/records/vtm_config.h"

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr const char* COMMAND = "export";

// Prints the reason and hands the status back, so a caller can leave with one return statement.
int Fail(const std::string& reason, int exitCode = EXIT_FAILED) {
    std::fprintf(stderr, "vtm %s: %s\n", COMMAND, reason.c_str());
    return exitCode;
}

// Settles what to export and checks the sources before it looks for the destination; the copying
// itself is left to CopyToDrive, and the paths are printed once it has succeeded.
int RunExport(const std::vector<std::string>& args) {
    CliOptions options;
    options.AllowPositionals();
    std::string error;
    if (!options.Parse(args, {}, {"--settings", "--task-a", "--task-b", "--debug"}, error))
        return Fail(error, EXIT_BAD_USE);
    if (options.Positionals().size() != 1)
        return Fail("expected one destination folder (see vtm export --help)", EXIT_BAD_USE);
    const fs::path chosen = options.Positionals()[0];

    ExportFlags flags{.settings = options.Has("--settings"),
                      .taskA = options.Has("--task-a"),
                      .taskB = options.Has("--task-b"),
                      .debug = options.Has("--debug")};
    // No option at all means the settings and both declarations; the debug file goes only when
    // --debug asks for it. A single option, such as --task-a, switches this default off.
    if (!flags.settings && !flags.taskA && !flags.taskB && !flags.debug)
        flags = {.settings = true, .taskA = true, .taskB = true};

    const DataFolders folders = CreateDataFolders(GenericDataLocation());
    if (folders.config.empty())
        return Fail("no data folder: neither XDG_DATA_HOME nor HOME is set");
    // Ties each flag to its file for the check and the printed paths. CopyToDrive gets folders and
    // flags instead of this table, so a new kind of file has to be added in both places.
    const struct {
        bool selected;
        fs::path file;
    } sources[] = {
        {flags.settings, folders.settings / SETTINGS_FILE_NAME},
        {flags.taskA, folders.tasks / TASK_A_FILE_NAME},
        {flags.taskB, folders.tasks / TASK_B_FILE_NAME},
        {flags.debug, folders.debug / DEBUG_OPTIONS_FILE_NAME},
    };
    // Said before anything is copied: a missing file would otherwise stop the export halfway.
    for (const auto& source : sources) {
        std::error_code ignored;
        // The error_code form does not throw, so a file that cannot be examined counts as missing
        // too. Files that were not selected may be missing.
        if (source.selected && !fs::is_regular_file(source.file, ignored))
            return Fail(source.file.string() + " does not exist; nothing exported");
    }

    const char* home = std::getenv("HOME");
    // With HOME unset an empty path is passed, since building a path from a null pointer is
    // undefined.
    const fs::path root = ExportRootFor(chosen, home ? fs::path(home) : fs::path(), DriveRootOf);
    if (root.empty()) return Fail("cannot use " + chosen.string() + ": " + std::strerror(errno));
    const fs::path exportFolder = root / folders.config.filename();
    // Any failure ends here without a printed path, even if some files were copied by then.
    if (const FileResult copied = CopyToDrive(folders, root, flags); !copied.ok())
        return Fail("export to " + exportFolder.string() + " failed: " + copied.reason);

    for (const auto& source : sources) {
        if (!source.selected) continue;
        // Keeps the last folder and the name of the source: with the root /media/stick, the file
        // VTM_CFG/TASKS/TaskA.xml of the data folder gives /media/stick/VTM_CFG/TASKS/TaskA.xml.
        const fs::path destination =
            exportFolder / source.file.parent_path().filename() / source.file.filename();
        std::printf("%s\n", destination.c_str());
    }
    return EXIT_DONE;
}

}  // namespace

extern const CliCommand EXPORT_COMMAND = {
    "export",
    "copy the settings and declaration files to the recorder's drive or a pen drive",
    "Usage: vtm export DIR [--settings] [--task-a] [--task-b] [--debug]\n\n"
    "Copies the data folder's settings file (VtmCfg.xml), Task A and Task B declaration files\n"
    "(TaskA.xml, TaskB.xml) and debug options file (VtmDebug.txt) into VTM_CFG/CONFIG,\n"
    "VTM_CFG/TASKS and VTM_CFG/DEBUG at the root of the drive DIR lies on, so any folder of\n"
    "a pen drive exports to that drive. When DIR lies on the file system of the system root\n"
    "or of the home folder, VTM_CFG goes into DIR itself. Existing files are replaced, and\n"
    "each copy is on the device before the next starts. Without options the settings and\n"
    "both declarations are exported. Prints the path of each file written.\n\n"
    "  --settings  the settings file\n"
    "  --task-a    the Task A declaration file\n"
    "  --task-b    the Task B declaration file\n"
    "  --debug     the debug options file (saved on the window's Debuging page)\n\n"
    "Exit status: 0 every file copied, 1 a file not copied (with the reason), 2 wrong\n"
    "arguments.\n",
    RunExport,
};
