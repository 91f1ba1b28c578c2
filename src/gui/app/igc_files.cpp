/*
 * Checks and shows IGC flight files under one rule for the seal keys: start from the built-in set,
 * then add the key table the profile names, read anew for each operation. The two Pick methods ask
 * for a file and pass its path to ReportSeal or OpenFlight, and ReportSeal can lead on to
 * OpenFlight. Those two stop when the key table cannot be loaded, while Validate goes on and still
 * gives its caller a verdict.
 */
#include "gui/app/igc_files.h"

#include "core/flights/seal.h"
#include "gui/app/port_choice.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/file_picks.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/flightview/flight_view.h"

IgcFiles::IgcFiles(QWidget& window, CVtmConnectApp& app, DialogInterface& dialogs,
                   std::function<void(const QString&)> showFailure)
    : window_(window), app_(app), dialogs_(dialogs), showFailure_(std::move(showFailure)) {}

QString IgcFiles::IgcFolder() const {
    return QString::fromStdString(app_.Folders().igc.string());
}

void IgcFiles::PickAndValidate() {
    const QString path = PickFileOfKind(dialogs_, &window_, QStringLiteral("Validate IGC file"),
                                        PickedFileKind::Igc, IgcFolder());
    if (!path.isEmpty()) ReportSeal(path);
}

void IgcFiles::PickAndOpen() {
    const QString path = PickFileOfKind(dialogs_, &window_, QStringLiteral("Open IGC file"),
                                        PickedFileKind::Igc, IgcFolder());
    if (!path.isEmpty()) OpenFlight(path);
}

void IgcFiles::ReportSeal(const QString& path) {
    SealKeys keys = BuiltInSealKeys();
    if (!LoadSealKeys(keys)) return;
    const SealVerdict seal = CheckIgcSeal(std::filesystem::path(path.toStdString()), keys);
    const bool valid = seal.Valid();
    QString text = (valid ? QStringLiteral("IGC file:\n\n%1\n\nvalidated SUCCESFULLY !")
                          : QStringLiteral("IGC file:\n\n%1\n\nvalidating FAILED !"))
                       .arg(path);
    // Appended after arg() has run, so a percent sign in the reason stays as it is.
    if (!valid) text += QStringLiteral("\n\n") + QString::fromStdString(SealReasonText(seal));
    // Only a flight has something to show.
    if (seal.result == SealResult::NotIgc || seal.result == SealResult::Unreadable) {
        dialogs_.ShowWarning(&window_, text);
        return;
    }
    // A failed seal gets the offer too, so such a flight can still be looked at. OpenFlight loads
    // the keys again for itself.
    if (dialogs_.ShowMessageOffering(&window_, text, QStringLiteral("Show flight"), !valid))
        OpenFlight(path);
}

void IgcFiles::OpenFlight(const QString& path) {
    SealKeys keys = BuiltInSealKeys();
    if (LoadSealKeys(keys)) OpenFlightView(&window_, path, keys, dialogs_, uploads_);
}

SealVerdict IgcFiles::Validate(const std::filesystem::path& path) {
    SealKeys keys = BuiltInSealKeys();
    // A named table that cannot be used holds no key: its failure is shown already.
    if (!LoadSealKeys(keys)) keys.keyTable.clear();
    return CheckIgcSeal(path, keys);
}

// True with `keys` untouched when the profile names no table. After false the caller must not use
// the table in `keys`: Validate clears it, the others return.
bool IgcFiles::LoadSealKeys(SealKeys& keys) {
    const QString table = app_.Profile().value(SettingKey(PROFILE_KEY_TABLE)).toString();
    if (table.isEmpty()) return true;
    std::string error;
    if (LoadKeyTableFile(std::filesystem::path(table.toStdString()), keys, error)) return true;
    // arg() with both values fills the two places in one pass, so a "%2" within the path is not
    // taken for a place to fill.
    showFailure_(QStringLiteral("Key table %1 %2").arg(table, QString::fromStdString(error)));
    return false;
}
