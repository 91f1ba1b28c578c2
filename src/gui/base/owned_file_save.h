#pragma once
// Saving a file of ours that the window holds in memory without writing blindly over a change
// another program (`vtm`, a second window) made to it since the window read or wrote it.

#include <QString>
#include <functional>
#include <string>

#include "core/files/synced_file.h"
#include "core/records/store.h"

class DialogInterface;
class QWidget;

enum class SaveOutcome {
    Saved,
    Reloaded,   // the file on disk was read into memory instead
    Cancelled,  // the user kept both: nothing written, the changes stay in memory
    Failed,     // shown to the user
};

// One file and its memory copy.
struct OwnedFile {
    SyncedFile& file;
    // Shown before the reason of a failure ("Error while saving settings file VtmCfg.xml\n").
    QString failureText;
    // The memory copy as the file's text.
    std::function<std::string()> text;
    // Writes `text` (more files may go with it); false with errno set.
    std::function<bool(const std::string& text)> write;
    // Reads the file into the memory copy; false with `problem` set leaves the copy alone.
    std::function<bool(std::string& problem)> reload;
};

// Saves the memory copy under the file's lock when the file is as the window last left it.
// When another program changed it, a window without unsaved changes reloads it; otherwise the
// user chooses: reload and lose the changes made here, keep them and overwrite the other
// program's, or cancel. A failure (the lock, the write, the reload) is shown.
SaveOutcome SaveOwnedFile(QWidget* parent, DialogInterface& dialogs, const OwnedFile& owned);

// The store through SaveOwnedFile, as the waypoints and tasks dialogs save it.
SaveOutcome SaveOwnedStore(QWidget* parent, DialogInterface& dialogs, WaypointStore& store,
                           SyncedFile& file);

// Reads a file of ours with `read` under its lock, so that no other program's save falls
// between the reading and the record of what was read, and marks it synced with `text`, the
// memory copy's text. Without the lock (none can be created) it reads all the same.
void ReadOwnedFile(SyncedFile& file, const std::function<void()>& read,
                   const std::function<std::string()>& text);

// The question SaveOwnedFile asks about `name` when `change` (the file as it is now) meets
// unsaved changes.
QString FileConflictText(const QString& name, const FileIdentity& change);
