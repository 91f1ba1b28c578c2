#pragma once
// The window's IGC file commands: Validate IGC file, Open IGC file and the seal check of each
// download, all with the key table named in the profile.

#include <QString>
#include <filesystem>
#include <functional>

#include "core/flights/seal.h"

class CVtmConnectApp;
class DialogInterface;
class FlightUploads;
class QWidget;

class IgcFiles {
public:
    // `showFailure` tells the pilot of a key table that cannot be used.
    IgcFiles(QWidget& window, CVtmConnectApp& app, DialogInterface& dialogs,
             std::function<void(const QString&)> showFailure);

    // The flight views offer uploads through these.
    void SetUploads(FlightUploads* uploads) { uploads_ = uploads; }
    // File > Validate IGC file ... and File > Open IGC file ...: a file picked, then checked
    // or shown.
    void PickAndValidate();
    void PickAndOpen();
    // Validated or failed, with the reason beneath and Show flight.
    void ReportSeal(const QString& path);
    // The flight view, its seal checked.
    void OpenFlight(const QString& path);
    // The download's seal check.
    SealVerdict Validate(const std::filesystem::path& path);

private:
    // Built in, or with the key table named in the profile. False when that file cannot be
    // used; the pilot has then been told why.
    bool LoadSealKeys(SealKeys& keys);
    QString IgcFolder() const;

    QWidget& window_;
    CVtmConnectApp& app_;
    DialogInterface& dialogs_;
    std::function<void(const QString&)> showFailure_;
    FlightUploads* uploads_ = nullptr;
};
