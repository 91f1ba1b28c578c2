/*
 * Starts with the record from NewVtmConfig, which the settings file may then fill.
 */
#include "flights/opt_page_settings.h"

#include <cerrno>

#include "app/page_host.h"

COptPage_Settings::COptPage_Settings(QWidget* parent)
    : CSheetPage(QStringLiteral("Settings"), parent), config_(NewVtmConfig()) {}

void COptPage_Settings::ReadSettings(const std::filesystem::path& path) {
    ReadSettingsFile(path, config_);
}

bool COptPage_Settings::SaveSettings(const std::filesystem::path& path) {
    if (WriteSettingsFile(path, config_) == 1) return true;
    // Saved at once, because building the message could change errno.
    const int error = errno;
    // Without a host the failure shows only in the return value.
    if (host_)
        host_->ShowWarning(QStringLiteral("Error while saving settings file %1\n")
                                     .arg(QLatin1String(SETTINGS_FILE_NAME)),
                                 error);
    return false;
}
