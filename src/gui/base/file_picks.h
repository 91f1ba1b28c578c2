#pragma once
// The file dialogs for the kinds of file the pilot opens: each shows its own kind first and
// opens in the folder a file of that kind was last picked from.

#include <QString>

class DialogInterface;
class QWidget;

enum class PickedFileKind { Igc, Cup };

// The file chosen, or an empty text on Cancel. The dialog opens in the folder last used for the
// kind (kept in the profile) while it exists, else in `firstFolder`; a pick keeps its folder.
QString PickFileOfKind(DialogInterface& dialogs, QWidget* parent, const QString& caption,
                       PickedFileKind kind, const QString& firstFolder);
