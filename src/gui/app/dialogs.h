/*
 * Declares the implementation of DialogInterface that puts real windows on the screen. Callers
 * hold the interface and pass a parent widget with each request that opens a window. The only
 * state is a pointer to the store file, which ChooseWaypoint hands on to its dialog; the other
 * requests work from their arguments alone.
 */
#pragma once
// The desktop's own message boxes, pickers and dialogs behind the dialog interface.

#include "gui/base/dialog_interface.h"

// The real dialogs of the desktop.
class QtDialogs : public DialogInterface {
public:
    // The store file the waypoints dialog saves after an import or Delete all.
    explicit QtDialogs(SyncedFile& storeFile) : storeFile_(&storeFile) {}

    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& text, const QString& reason) override;
    bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override;
    QString PickFileToOpen(QWidget* parent, const QString& caption, const QString& filter,
                           const QString& folder) override;
    QString PickFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                           const QString& suggested) override;
    QString PickFolder(QWidget* parent, const QString& title) override;
    // Returns false on cancel and then leaves `flags` untouched.
    bool ChooseExport(QWidget* parent, bool debugMode, ExportFlags& flags) override;
    void Beep() override;
    bool OpenUrl(const QString& url) override;
    WaypointChoice ChooseWaypoint(QWidget* parent, WaypointStore& store,
                                  const std::string& search) override;
    bool EditZone(QWidget* parent, sTaskPoint& point) override;
    bool ShowMessageOffering(QWidget* parent, const QString& text, const QString& offer,
                             bool warning) override;
    FileConflictAnswer AskFileConflict(QWidget* parent, const QString& text) override;
    // True means the dialog was accepted, and only then are `choice` and `aircraft` filled.
    bool ChooseContestUpload(QWidget* parent, ContestUploader& uploader,
                             const std::vector<std::filesystem::path>& files, UploadChoice& choice,
                             std::vector<std::int64_t>& aircraft) override;
    void ShowUploadAnswers(QWidget* parent, const std::vector<UploadAnswer>& answers) override;

private:
    // Not owned: the file passed to the constructor must outlive this object. Taken from a
    // reference, so it is never null.
    SyncedFile* storeFile_;
};
