#pragma once
// Message boxes, questions, file pickers, beeps and opening folders go through this interface, so
// that tests answer them instead of a user.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/editing/point_actions.h"
#include "core/files/synced_file.h"
#include "core/records/export.h"

class ContestUploader;
class QWidget;
struct UploadChoice;

// The user's choice when a file changed on disk while the window held unsaved changes to it.
enum class FileConflictAnswer { ReloadAndLoseMine, KeepMineAndOverwrite, Cancel };

// How one flight's upload to the contest ended.
struct UploadAnswer {
    QString fileName;
    QString url;     // the flight's page on the contest's site, when it was accepted
    QString reason;  // why it was not (the service's own words when it gave them), or a warning
};

class DialogInterface {
public:
    virtual ~DialogInterface() = default;

    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // A failure: the same box with the warning icon.
    virtual void ShowWarning(QWidget* parent, const QString& text) = 0;
    // A failure with the reason behind it shown beneath `text`.
    virtual void ShowWarning(QWidget* parent, const QString& text, const QString& reason) = 0;
    // True when the user answers Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
    // The chosen file, or an empty text when the user cancels; the dialog opens in `folder`
    // (empty: where it last was).
    virtual QString PickFileToOpen(QWidget* parent, const QString& caption, const QString& filter,
                                   const QString& folder) = 0;
    // The file to write, or an empty text when the user cancels; the dialog starts at `suggested`
    // (a folder, or a path with a name) and asks before a file is replaced.
    virtual QString PickFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                                   const QString& suggested) = 0;
    // The folder chosen, or an empty text when the user cancels.
    virtual QString PickFolder(QWidget* parent, const QString& title) = 0;
    // The export dialog; false on Cancel, else `flags` as the user left the boxes.
    virtual bool ChooseExport(QWidget* parent, bool debugMode, ExportFlags& flags) = 0;
    virtual void Beep() = 0;
    // Hands a folder or web address to the desktop's "open" action; false when nothing could
    // open it (no file manager or browser).
    virtual bool OpenUrl(const QString& url) = 0;
    // The waypoints dialog in selection mode over the store, with an initial search text
    // (Latin-1).
    virtual WaypointChoice ChooseWaypoint(QWidget* parent, WaypointStore& store,
                                          const std::string& search) = 0;
    // The zone editor on one point slot; it writes into the slot. True after OK.
    virtual bool EditZone(QWidget* parent, sTaskPoint& point) = 0;
    // A message, or a failure with the warning icon, with a second button beside OK; true when
    // the user presses that one.
    virtual bool ShowMessageOffering(QWidget* parent, const QString& text, const QString& offer,
                                     bool warning) = 0;
    // `text` tells of another program's change to a file that the window also changed.
    virtual FileConflictAnswer AskFileConflict(QWidget* parent, const QString& text) = 0;
    // The upload dialog for `files`: each flight's pilot, glider, aircraft and score, the
    // pilot's ids, and sign-in. True on Upload, with `choice` as the pilot left the dialog and
    // `aircraft` the contest's aircraft of each file, in their order.
    virtual bool ChooseContestUpload(QWidget* parent, ContestUploader& uploader,
                                     const std::vector<std::filesystem::path>& files,
                                     UploadChoice& choice, std::vector<std::int64_t>& aircraft) = 0;
    // Each flight's link (a click opens the browser), or the reason with the warning icon.
    virtual void ShowUploadAnswers(QWidget* parent, const std::vector<UploadAnswer>& answers) = 0;
};
