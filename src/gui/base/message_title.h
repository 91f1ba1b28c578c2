#pragma once
// The title of the program's message boxes. Windows and dialogs carry only their own caption:
// no application display name is set, so the platform appends none to it.

#include <QString>

inline QString MessageTitle() {
    return QStringLiteral("VTMConnect");
}
