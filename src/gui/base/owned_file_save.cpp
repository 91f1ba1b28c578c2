/*
 * Saves a file kept in memory back to disk under a lock, and asks the user first when both the
 * disk and the window hold changes. SaveOwnedFile runs in turns: lock, compare, then reload,
 * write, or ask and start again with the answer remembered. ReadOwnedFile and each successful save
 * or reload mark the SyncedFile with the memory copy's text, so that later comparisons start from
 * there. SaveOwnedStore supplies the callbacks for the waypoint store.
 */
#include "gui/base/owned_file_save.h"

#include <QDateTime>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "core/files/atomic_file.h"
#include "core/files/file_lock.h"
#include "gui/base/busy_cursor.h"
#include "gui/base/dialog_interface.h"

namespace {

constexpr char STORE_SAVE_FAILED[] = "Error while saving waypoints and tasks file %1\n";

}  // namespace

QString FileConflictText(const QString& name, const FileIdentity& change) {
    const QString what =
        change.exists
            ? QStringLiteral("was changed by another program (at %1)")
                  .arg(QDateTime::fromSecsSinceEpoch(change.modified).toString(Qt::ISODate))
            : QStringLiteral("was removed by another program");
    // Both texts go in through one arg call, so that a "%2" inside a file name is left as it is
    // and not filled in.
    return QStringLiteral(
               "%1 %2 since this window read it, and this window holds changes to it "
               "that are not saved yet.\n\n"
               "Reload and lose mine: show the file as it is now.\n"
               "Keep mine and overwrite: save this window's version over it.\n"
               "Cancel: save nothing now.")
        .arg(name, what);
}

SaveOutcome SaveOwnedFile(QWidget* parent, DialogInterface& dialogs, const OwnedFile& owned) {
    const auto fail = [&](const std::string& reason) {
        dialogs.ShowWarning(parent, owned.failureText + QString::fromLocal8Bit(reason));
        return SaveOutcome::Failed;
    };
    const QString name = QString::fromStdString(owned.file.Path().filename().string());
    // An answer is acted on in the next turn of the loop, once the lock is held again.
    bool reloadChosen = false;
    // The file as it was when the user chose to overwrite it: a further change asks again.
    std::optional<FileIdentity> overwriting;
    for (;;) {
        std::optional<BusyCursor> busy(std::in_place);
        std::string problem;
        std::optional<FileLock> lock = FileLock::Take(owned.file.Path(), {}, problem);
        if (!lock) return fail(problem);
        // One text serves the comparison, the write and the synced mark, so the mark cannot differ
        // from what was written.
        const std::string text = owned.text();
        const std::optional<FileIdentity> change = owned.file.ChangeOnDisk();
        // If the file goes from version 2 to 3 while the user decides to overwrite 2, SameContent
        // fails and the question comes again.
        const bool overwrite = overwriting && change && change->SameContent(*overwriting);
        if (reloadChosen || (change && !overwrite && !owned.file.HoldsChanges(text))) {
            if (!owned.reload(problem)) return fail(problem);
            // Asks for the text afresh: `text` above is the memory copy from before the reload.
            owned.file.MarkSynced(owned.text());
            return SaveOutcome::Reloaded;
        }
        if (!change || overwrite) {
            if (!owned.write(text)) return fail(std::strerror(errno));
            owned.file.MarkSynced(text);
            return SaveOutcome::Saved;
        }
        // The user may take a while: other programs go on meanwhile.
        lock.reset();
        busy.reset();
        switch (dialogs.AskFileConflict(parent, FileConflictText(name, *change))) {
            case FileConflictAnswer::Cancel:
                return SaveOutcome::Cancelled;
            case FileConflictAnswer::KeepMineAndOverwrite:
                overwriting = change;
                break;
            case FileConflictAnswer::ReloadAndLoseMine:
                reloadChosen = true;
                break;
        }
    }
}

void ReadOwnedFile(SyncedFile& file, const std::function<void()>& read,
                   const std::function<std::string()>& text) {
    std::string problem;
    // Held until the function returns, and so past MarkSynced; whether it was taken is not tested.
    const std::optional<FileLock> lock = FileLock::Take(file.Path(), {}, problem);
    read();
    file.MarkSynced(text());
}

SaveOutcome SaveOwnedStore(QWidget* parent, DialogInterface& dialogs, WaypointStore& store,
                           SyncedFile& file) {
    return SaveOwnedFile(
        parent, dialogs,
        {.file = file,
         .failureText = QString::fromLatin1(STORE_SAVE_FAILED).arg(QLatin1String(STORE_FILE_NAME)),
         .text = [&store] { return StoreFileText(store); },
         .write =
             [&file](const std::string& text) { return WriteFileAtomically(file.Path(), text); },
         .reload =
             [&store, &file](std::string& problem) {
                 // Loaded apart and moved in on success, so a failed load leaves the window's
                 // store as it was.
                 WaypointStore fresh;
                 if (LoadStore(fresh, file.Path(), &problem) == 0) return false;
                 store = std::move(fresh);
                 return true;
             }});
}
