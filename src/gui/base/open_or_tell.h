#pragma once
// Showing a folder or a web page with the desktop's "open" action, or, where no file manager or
// browser can be started, telling the pilot the path or address to copy.

#include <QString>

class DialogInterface;
class QWidget;

// The folder in the file manager; failing that, a message names `what` and gives the path.
void ShowFolderOrTell(DialogInterface& dialogs, QWidget* parent, const QString& what,
                      const QString& folder);
// The address in the web browser; failing that, a message names `what` and gives the address.
void ShowWebPageOrTell(DialogInterface& dialogs, QWidget* parent, const QString& what,
                       const QString& address);
