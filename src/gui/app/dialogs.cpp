/*
 * Answers each request of the dialog interface with a Qt message box, a file picker or one of the
 * program's own dialogs. The message boxes and dialogs run modally, so a call returns once the
 * user has closed the window, with the answer as its return value or in reference arguments. Those
 * arguments are written only after the dialog was accepted. Dialogs that raise messages or pickers
 * of their own are handed this object, so their requests come back through the same interface.
 */
#include "gui/app/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "gui/app/dlg_export.h"
#include "gui/base/message_title.h"
#include "gui/contest/contest_upload_dlg.h"
#include "gui/editing/obs_zone_edit.h"
#include "gui/editing/waypoints_dlg.h"

void QtDialogs::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, MessageTitle(), text, QMessageBox::Ok, parent);
    // A path or address in the text can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void QtDialogs::ShowWarning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, MessageTitle(), text);
}

// The reason goes in as informative text, which Qt sets apart below the main text.
void QtDialogs::ShowWarning(QWidget* parent, const QString& text, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, MessageTitle(), text, QMessageBox::Ok, parent);
    box.setInformativeText(reason);
    box.exec();
}

// No is the default button, so pressing Enter at once declines. Any result but Yes counts as
// false.
bool QtDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::PickFileToOpen(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& folder) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

// The suggestion is passed as Qt's starting path, so it may carry a file name as well as a folder.
// Cancelling gives an empty string, as in the other pickers.
QString QtDialogs::PickFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString QtDialogs::PickFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

bool QtDialogs::ChooseExport(QWidget* parent, bool debugMode, ExportFlags& flags) {
    CDlgExport dialog(parent, debugMode);
    // On cancel the caller's flags keep the values they came with.
    if (dialog.exec() != QDialog::Accepted) return false;
    flags = dialog.Flags();
    return true;
}

void QtDialogs::Beep() {
    QApplication::beep();
}

bool QtDialogs::OpenUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url));
}

WaypointChoice QtDialogs::ChooseWaypoint(QWidget* parent, WaypointStore& store,
                                         const std::string& search) {
    return ChooseWaypointInDialog(parent, store, *storeFile_, *this, search);
}

bool QtDialogs::EditZone(QWidget* parent, sTaskPoint& point) {
    return EditZoneInDialog(parent, point);
}

bool QtDialogs::ShowMessageOffering(QWidget* parent, const QString& text, const QString& offer,
                                    bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, MessageTitle(), text,
                    QMessageBox::Ok, parent);
    // A button added with its own text has no standard code to compare with the result of exec, so
    // the clicked button is compared by pointer instead. Closing the box by OK gives false.
    const QPushButton* offered = box.addButton(offer, QMessageBox::ActionRole);
    box.exec();
    return box.clickedButton() == offered;
}

FileConflictAnswer QtDialogs::AskFileConflict(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, parent);
    const QPushButton* reload =
        box.addButton(QStringLiteral("Reload and lose mine"), QMessageBox::DestructiveRole);
    const QPushButton* overwrite =
        box.addButton(QStringLiteral("Keep mine and overwrite"), QMessageBox::AcceptRole);
    // Cancel is the default, so Enter pressed by reflex neither discards nor overwrites anything.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    if (box.clickedButton() == reload) return FileConflictAnswer::ReloadAndLoseMine;
    if (box.clickedButton() == overwrite) return FileConflictAnswer::KeepMineAndOverwrite;
    // Whatever is not one of the two explicit choices, closing the box included, ends as Cancel.
    return FileConflictAnswer::Cancel;
}

bool QtDialogs::ChooseContestUpload(QWidget* parent, ContestUploader& uploader,
                                    const std::vector<std::filesystem::path>& files,
                                    UploadChoice& choice, std::vector<std::int64_t>& aircraft) {
    // The dialog is still alive after exec, so its choice and aircraft are read from it before it
    // goes out of scope.
    CContestUploadDlg dialog(parent, uploader, files, *this);
    if (dialog.exec() != QDialog::Accepted) return false;
    choice = dialog.Choice();
    aircraft = dialog.AircraftIds();
    return true;
}

void QtDialogs::ShowUploadAnswers(QWidget* parent, const std::vector<UploadAnswer>& answers) {
    CUploadAnswersDlg dialog(parent, answers, *this);
    dialog.exec();
}
