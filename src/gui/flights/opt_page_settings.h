#pragma once
// The Settings page: owns the live settings record, read from the settings file at start-up and
// written back when the program closes.

#include <filesystem>

#include "app/sheet_page.h"
#include "records/vtm_config.h"

class COptPage_Settings : public CSheetPage {
    Q_OBJECT
public:
    explicit COptPage_Settings(QWidget* parent = nullptr);

    VtmConfig& Config() { return config_; }
    // A missing or unreadable file leaves the record as it is.
    void ReadSettings(const std::filesystem::path& path);
    // False after the warning with the system's reason has been shown.
    bool SaveSettings(const std::filesystem::path& path);

private:
    VtmConfig config_;
};
