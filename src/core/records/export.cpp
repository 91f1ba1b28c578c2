/*
 * Turns the folder a user picked into a destination root, then builds a folder tree there and
 * fills it with the selected files. DriveRootOf has the signature of the finder that ExportRootFor
 * takes, and CopyToDrive accepts a root such as ExportRootFor returns. Folders are made from the
 * top down, each before its contents, and the path functions report failure as an empty path.
 */
#include "core/records/export.h"

#include "core/files/atomic_file.h"
#include "core/records/declaration.h"
#include "core/records/vtm_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Creates `folder` under `parent` when missing and makes its entry durable.
bool MakeFolder(const fs::path& parent, const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    if (!fs::create_directory(folder, error)) {
        // The error_code overloads leave their result in `error`, so it is passed on through
        // errno.
        errno = error.value();
        return false;
    }
    return SyncFolder(parent);
}

bool CopyDurably(const fs::path& source, const fs::path& destinationFolder) {
    const std::optional<std::string> bytes = ReadWholeFile(source);
    if (!bytes) return false;
    // The replacement is atomic on the drive too, and both the file and its folder entry are
    // on the device before the copy counts as done.
    return WriteFileAtomically(destinationFolder / source.filename(), *bytes) &&
           SyncFolder(destinationFolder);
}

}  // namespace

fs::path DriveRootOf(const fs::path& chosen) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(chosen, error), error);
    struct stat info {};
    if (error || ::stat(path.c_str(), &info) != 0) return {};
    // Climbs while the parent is on the same device: /media/stick/a/b becomes /media/stick when
    // /media has another st_dev. At "/" no relative part is left, which ends the loop.
    while (path.has_relative_path()) {
        const fs::path parent = path.parent_path();
        struct stat parentInfo {};
        if (::stat(parent.c_str(), &parentInfo) != 0 || parentInfo.st_dev != info.st_dev) break;
        path = parent;
    }
    return path;
}

fs::path ExportRootFor(const fs::path& chosen, const fs::path& home,
                       const MountRootFinder& mountRootOf) {
    const fs::path root = mountRootOf(chosen);
    if (root.empty()) {
        errno = ENOENT;
        return {};
    }
    for (const fs::path& system : {fs::path("/"), home}) {
        // An empty `home` is skipped. With /home on its own partition, a folder below it matches
        // through `home` although "/" has another root.
        if (!system.empty() && mountRootOf(system) == root) return chosen;
    }
    return root;
}

FileResult CopyToDrive(const DataFolders& folders, const fs::path& driveRoot,
                       const ExportFlags& flags) {
    if (driveRoot.empty()) return FileFailure(ENOENT);
    // The drive gets the same folder names as the local configuration folder.
    const fs::path exportFolder = driveRoot / folders.config.filename();
    if (!MakeFolder(driveRoot, exportFolder)) return FileResultOf(false);

    const struct {
        bool selected;
        fs::path source;
        const fs::path& sourceFolder;
    } copies[] = {
        {flags.settings, folders.settings / SETTINGS_FILE_NAME, folders.settings},
        {flags.taskA, folders.tasks / TASK_A_FILE_NAME, folders.tasks},
        {flags.taskB, folders.tasks / TASK_B_FILE_NAME, folders.tasks},
        {flags.debug, folders.debug / DEBUG_OPTIONS_FILE_NAME, folders.debug},
    };
    for (const auto& copy : copies) {
        if (!copy.selected) continue;
        // The last component of the source folder names the destination, so the configured paths
        // must not end in a separator, which would make filename() empty.
        const fs::path destination = exportFolder / copy.sourceFolder.filename();
        if (!MakeFolder(exportFolder, destination) || !CopyDurably(copy.source, destination))
            return FileResultOf(false);
    }
    return {};
}
