/*
 * Opens the file dialog with the filter and starting folder of one kind of file, and remembers the
 * folder of a successful pick. Each kind has its own profile entry, so picking a CUP file leaves
 * the IGC folder as it was.
 */
#include "gui/base/file_picks.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "gui/base/dialog_interface.h"
#include "gui/base/vtm_connect_app.h"

namespace {

struct KindOfFile {
    const char* filter;
    const char* lastFolderEntry;
};

// Igc leaves the switch for the return at the end, which also gives every path through the
// function a value.
KindOfFile Describe(PickedFileKind kind) {
    switch (kind) {
        case PickedFileKind::Cup:
            return {"CUP files (*.cup *.CUP);;All files (*)", "LastCupFolder"};
        case PickedFileKind::Igc:
            break;
    }
    return {"IGC files (*.igc *.IGC);;All files (*)", "LastIgcFolder"};
}

QString EntryKey(const KindOfFile& kind) {
    return QLatin1String(PROFILE_SECTION) + QLatin1Char('/') + QLatin1String(kind.lastFolderEntry);
}

}  // namespace

QString PickFileOfKind(DialogInterface& dialogs, QWidget* parent, const QString& caption,
                       PickedFileKind kind, const QString& firstFolder) {
    const KindOfFile described = Describe(kind);
    QSettings profile(QSettings::NativeFormat, QSettings::UserScope, PROFILE_ORGANIZATION,
                      PROFILE_APPLICATION);
    const QString last = profile.value(EntryKey(described)).toString();
    // The empty test is needed because QDir takes an empty path for the working directory, which
    // exists.
    const QString folder = !last.isEmpty() && QDir(last).exists() ? last : firstFolder;
    const QString path =
        dialogs.PickFileToOpen(parent, caption, QLatin1String(described.filter), folder);
    // Cancel leaves the entry alone; picking /a/b/x.igc stores /a/b.
    if (!path.isEmpty()) profile.setValue(EntryKey(described), QFileInfo(path).absolutePath());
    return path;
}
