#pragma once
// The window's uploads of flights to the online contest, shared by the Flights page and the
// flight view: the pilot's questions first (a flight sent before, a seal that fails), then the
// upload dialog, then each flight in turn, and at the end each flight's answer. The upload room
// works through the event loop, so the window paints on meanwhile, and Cancel ends the flight
// being sent (those after it are not sent).

#include <QObject>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/flights/seal.h"
#include "core/flights/uploaded_files.h"
#include "gui/base/dialog_interface.h"
#include "upload/contest_uploader.h"

class BusyCursor;
class QWidget;

class FlightUploads : public QObject {
    Q_OBJECT
public:
    using SealCheck = std::function<SealVerdict(const std::filesystem::path&)>;

    FlightUploads(ContestUploader& uploader, DialogInterface& dialogs, SealCheck checkSeal,
                  QObject* parent = nullptr);
    ~FlightUploads() override;

    ContestUploader& Uploader() { return uploader_; }
    // The record's entry for a file sent before; the file is hashed again only when it changed.
    std::optional<UploadEntry> Uploaded(const std::filesystem::path& path);
    bool IsRunning() const { return running_; }
    // Asks, shows the dialog over `parent` and sends; nothing while a run goes on.
    void Start(QWidget* parent, const std::vector<std::filesystem::path>& files);
    // Ends the flight being sent; the rest is not sent.
    void Cancel();

signals:
    // `total` flights are to be sent.
    void Started(int total);
    // The flight `number` (from 1) of `total` is being sent.
    void Sending(int number, int total, const QString& fileName);
    // A flight's upload ended; the record may hold it now.
    void FlightEnded(const QString& path);
    // The run ended (its answers are shown next): `accepted` of `total` flights were taken.
    void Finished(int accepted, int total);

private:
    struct Queued {
        std::filesystem::path path;
        bool again = false;
        std::int64_t aircraftId = 0;  // as the pilot left the dialog
    };
    // The flights the pilot lets go: those sent before and those whose seal fails only when
    // the pilot says so.
    std::vector<Queued> AskAboutEach(QWidget* parent,
                                     const std::vector<std::filesystem::path>& files);
    void SendNext();
    void Finish();

    ContestUploader& uploader_;
    DialogInterface& dialogs_;
    SealCheck checkSeal_;
    UploadedFiles uploaded_;
    QPointer<QWidget> parent_;
    UploadChoice choice_;
    std::vector<Queued> queue_;
    std::size_t next_ = 0;
    std::vector<UploadAnswer> answers_;
    int accepted_ = 0;
    bool running_ = false;
    bool asking_ = false;
    bool cancelled_ = false;
    std::unique_ptr<BusyCursor> busy_;
};
