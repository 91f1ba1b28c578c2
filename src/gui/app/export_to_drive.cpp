/*
 * Runs the export from the first question to the closing message: what to export, which folder,
 * then the copy and its outcome. Cancelling either question, or ticking nothing, ends the run
 * before anything is saved or copied. Facts about drives come through a pair of callbacks, filled
 * from QStorageInfo by SystemDrives.
 */
#include "gui/app/export_to_drive.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <cerrno>

#include "gui/base/busy_cursor.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/page_host.h"
#include "gui/base/vtm_connect_app.h"

namespace fs = std::filesystem;

namespace {

// Decodes with Qt's file name encoding, the reverse of ToPath, so a path can pass both ways.
QString PathText(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

fs::path ToPath(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

}  // namespace

DriveLookup SystemDrives() {
    return {
        [](const fs::path& path) -> fs::path {
            const QStorageInfo volume(PathText(path));
            // An empty path stands for a volume Qt cannot identify.
            return volume.isValid() ? ToPath(volume.rootPath()) : fs::path();
        },
        [](const fs::path& path) { return QStorageInfo(PathText(path)).name(); },
    };
}

CExportToDrive::CExportToDrive(PageHost& host, QWidget* parent,
                               std::function<void()> saveLocalFiles)
    : host_(host),
      parent_(parent),
      saveLocalFiles_(std::move(saveLocalFiles)),
      drives_(SystemDrives()) {}

void CExportToDrive::Run() {
    CVtmConnectApp& app = host_.App();
    ExportFlags flags;
    if (!host_.Dialogs().ChooseExport(parent_, app.DebugMode(), flags)) return;
    if (!flags.settings && !flags.taskA && !flags.taskB && !flags.debug) return;
    const QString chosen =
        host_.Dialogs().PickFolder(parent_, QString::fromLatin1(EXPORT_FOLDER_TITLE));
    if (chosen.isEmpty()) return;

    // Declared outside the block so that the result outlives the busy cursor, which is gone before
    // either message appears.
    FileResult copied;
    {
        // Copying to a slow drive waits until the bytes are on the device.
        BusyCursor busy;
        // Local files are saved first, so the copy below starts after that has finished.
        saveLocalFiles_();
        const fs::path root =
            ExportRootFor(ToPath(chosen), ToPath(QDir::homePath()), drives_.mountRootOf);
        copied = CopyToDrive(app.Folders(), root, flags);
    }

    if (!copied.ok()) {
        host_.ShowWarning(QStringLiteral("Error while export !!!\n"), copied.error);
        return;
    }
    const auto named = [](bool set, const char* name) {
        return set ? QString::fromLatin1(name) : QString();
    };
    // All five values go into one arg call, so a "%1" in a folder name is not taken for a
    // placeholder. An unset name leaves its spaces: settings and task B alone read "Settings  Task
    // B".
    host_.Dialogs().ShowMessage(parent_, QStringLiteral("%1 %2 %3\nsuccessfully exported to:\n%4 %5")
                                             .arg(named(flags.settings, "Settings"),
                                                  named(flags.taskA, "Task A"),
                                                  named(flags.taskB, "Task B"), chosen,
                                                  drives_.volumeLabel(ToPath(chosen))));
}
