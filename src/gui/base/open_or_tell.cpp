/*
 * Asks the desktop to open a folder or web page and, if that fails, shows the target in a message
 * to copy by hand.
 */
#include "gui/base/open_or_tell.h"

#include "gui/base/dialog_interface.h"

namespace {

// `url` is what gets opened and `target` what the pilot reads; they differ for folders.
void OpenOrTell(DialogInterface& dialogs, QWidget* parent, const QString& url, const QString& what,
                const QString& target, const QString& hint) {
    if (dialogs.OpenUrl(url)) return;
    dialogs.ShowMessage(parent, QStringLiteral("%1:\n\n%2\n\n%3").arg(what, target, hint));
}

}  // namespace

void ShowFolderOrTell(DialogInterface& dialogs, QWidget* parent, const QString& what,
                      const QString& folder) {
    OpenOrTell(dialogs, parent, QStringLiteral("file://") + folder, what, folder,
               QStringLiteral("No file manager could be started: copy the path from here."));
}

void ShowWebPageOrTell(DialogInterface& dialogs, QWidget* parent, const QString& what,
                       const QString& address) {
    OpenOrTell(dialogs, parent, address, what, address,
               QStringLiteral("No web browser could be started: copy the address from here."));
}
