#pragma once
// The Settings page: owns the live settings record, shows it in its controls and takes the
// controls back into it before an upload or a save. Read from the settings file at start-up and
// written back when the program closes and before an export.

#include <QTime>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "core/editing/settings_form.h"
#include "core/files/synced_file.h"
#include "core/link/messages.h"
#include "core/records/vtm_config.h"
#include "gui/base/read_back_watch.h"
#include "gui/base/sheet_page.h"

namespace Ui {
class SettingsPage;
}
class QLabel;
class QLineEdit;

class COptPage_Settings : public CSheetPage {
    Q_OBJECT
public:
    explicit COptPage_Settings(QWidget* parent = nullptr);
    ~COptPage_Settings() override;

    VtmConfig& Config() { return config_; }
    // Start-up: a missing or unreadable file leaves the record as it is; either way the controls
    // show the record from then on, and the file is the one SaveSettings writes.
    void ReadSettings(const std::filesystem::path& path);
    // Collects (false after Collect's warning: the file keeps the last collected record), then
    // writes the file unless another program changed it meanwhile (it is then reloaded, or the
    // user chooses). False when nothing was written.
    bool SaveSettings();
    // A record from the recorder: all its bytes replace the page's, and the controls show it.
    void ReceiveConfig(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record);
    // Compares settings that arrive after an upload with those sent.
    ReadBackWatch& ReadBack() { return *readBack_; }

    // Every bound field of the record into its control.
    void Fill();
    // Every bound control back into the record; bytes no control shows stay as they are. When
    // an edit holds no number its field takes, that edit gets a red frame and the focus, a
    // warning names its range, the record stays as it was and the result is false.
    bool Collect();

    // A control by its id (an edit, a check box or a baud-rate list), for tests and look-ups.
    QWidget* Control(int id) const;
    // Where the values shown came from: the recorder (at what time), the saved file, or neither.
    QLabel* Source() const { return source_; }
    // The time of day a record from the recorder is stamped with.
    void SetClock(std::function<QTime()> now) { now_ = std::move(now); }

    // The page always shows a record: Download replaces it, Upload sends it.
    TransferButtons OfferedTransfers() const override { return {.download = true, .upload = true}; }
    // The recorder's settings asked for; the page's values, once collected, sent.
    void Download() override;
    void Upload() override;

private:
    ReadBackWatch* readBack_ = new ReadBackWatch(this);
    SettingsForm ShownForm() const;
    void Show(const SettingsForm& form);
    QLineEdit* EditOf(std::string SettingsForm::*text) const;
    void MarkOutOfRange(QLineEdit* edit, bool marked);

    std::unique_ptr<Ui::SettingsPage> ui_;
    QLabel* source_ = nullptr;
    std::function<QTime()> now_ = [] { return QTime::currentTime(); };
    VtmConfig config_;
    SyncedFile file_;
};
