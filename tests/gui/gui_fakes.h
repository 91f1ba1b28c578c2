#pragma once
// Test doubles for the window: dialogs answered by the test, a link on a test clock, and a port
// wired to the simulated recorder in the same process.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/link/serial_port.h"
#include "gui/base/dialog_interface.h"
#include "serial/vtm_serial_connection.h"
#include "sim/sim_recorder.h"
#include "upload/contest_uploader.h"

class FakeDialogs : public DialogInterface {
public:
    void ShowMessage(QWidget*, const QString& text) override { messages.append(text); }
    void ShowWarning(QWidget*, const QString& text) override { warnings.append(text); }
    void ShowWarning(QWidget*, const QString& text, const QString& reason) override {
        warnings.append(text);
        warningReasons.append(reason);
    }
    bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
        questions.append(caption + QLatin1Char('|') + text);
        if (yesNoAnswers.empty()) return answerYes;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    QString PickFileToOpen(QWidget*, const QString&, const QString& filter,
                           const QString& folder) override {
        pickedIn.append(folder);
        pickedFilters.append(filter);
        return pickedFile;
    }
    QString PickFileToSave(QWidget*, const QString&, const QString& filter,
                           const QString&) override {
        pickedFilters.append(filter);
        return savedFile;
    }
    QString PickFolder(QWidget*, const QString& title) override {
        folderTitles.append(title);
        return pickedFolder;
    }
    bool ChooseExport(QWidget*, bool debugMode, ExportFlags& flags) override {
        exportAskedInDebugMode = debugMode;
        flags = exportFlags;
        return exportAnswer;
    }
    void Beep() override { ++beeps; }
    bool OpenUrl(const QString& url) override {
        openedUrls.append(url);
        return urlsOpen;
    }
    // Answers the waypoints dialog with the next of `waypointChoices` (Cancel when none is left).
    WaypointChoice ChooseWaypoint(QWidget*, WaypointStore&, const std::string& search) override {
        searches.push_back(search);
        if (waypointChoices.empty()) return {};
        const WaypointChoice choice = waypointChoices.front();
        waypointChoices.pop_front();
        return choice;
    }
    // The zone editor: `zoneEdit` changes the slot as the user would; OK unless it is empty.
    bool EditZone(QWidget*, sTaskPoint& point) override {
        ++zoneEdits;
        if (!zoneEdit) return false;
        zoneEdit(point);
        return true;
    }
    bool ShowMessageOffering(QWidget*, const QString& text, const QString&, bool warning) override {
        (warning ? warnings : messages).append(text);
        return takeOffer;
    }
    // Answers with the next of `conflictAnswers` (Cancel when none is left).
    FileConflictAnswer AskFileConflict(QWidget*, const QString& text) override {
        conflicts.append(text);
        if (conflictAnswers.empty()) return FileConflictAnswer::Cancel;
        const FileConflictAnswer answer = conflictAnswers.front();
        conflictAnswers.pop_front();
        return answer;
    }
    // The upload dialog: answered with `uploadChoice` (Upload) unless `uploadAnswer` is false;
    // the flights go as `uploadAircraft`, else all as the choice's aircraft.
    bool ChooseContestUpload(QWidget*, ContestUploader&,
                             const std::vector<std::filesystem::path>& files, UploadChoice& choice,
                             std::vector<std::int64_t>& aircraft) override {
        uploadDialogs.push_back(files);
        if (uploadAnswer) {
            choice = uploadChoice;
            aircraft = uploadAircraft;
            aircraft.resize(files.size(), uploadChoice.aircraftId);
        }
        return uploadAnswer;
    }
    void ShowUploadAnswers(QWidget*, const std::vector<UploadAnswer>& answers) override {
        uploadAnswers.insert(uploadAnswers.end(), answers.begin(), answers.end());
    }

    bool answerYes = true;
    std::deque<bool> yesNoAnswers;  // the next questions' answers, before answerYes
    QString pickedFile;
    QString savedFile;          // the answer of PickFileToSave
    QStringList pickedIn;       // the folder each file dialog opened in
    QStringList pickedFilters;  // and its filter
    QString pickedFolder;
    QStringList folderTitles;
    bool exportAnswer = true;  // OK
    ExportFlags exportFlags{.settings = true, .taskA = true, .taskB = true};
    bool exportAskedInDebugMode = false;
    QStringList messages;
    QStringList warnings;
    QStringList warningReasons;  // of the warnings shown with a reason
    QStringList questions;
    QStringList openedUrls;
    bool urlsOpen = true;  // false: no file manager or browser on this desktop
    bool takeOffer = false;
    int beeps = 0;
    std::deque<WaypointChoice> waypointChoices;
    std::vector<std::string> searches;
    std::function<void(sTaskPoint&)> zoneEdit;
    int zoneEdits = 0;
    std::deque<FileConflictAnswer> conflictAnswers;
    QStringList conflicts;  // the texts of the file conflicts asked about
    bool uploadAnswer = true;
    UploadChoice uploadChoice;
    std::vector<std::int64_t> uploadAircraft;
    std::vector<std::vector<std::filesystem::path>> uploadDialogs;  // the flights of each
    std::vector<UploadAnswer> uploadAnswers;
};

// Milliseconds shared by the link and the simulated recorder; only waits move it.
struct TestClock {
    std::uint64_t ms = 0;
};

class TestClockLink : public CVtmSerialConnection {
public:
    explicit TestClockLink(TestClock& clock) : clock_(clock) {}
    std::uint32_t Now() override { return std::uint32_t(clock_.ms / CLOCK_UNIT_MS); }
    void Pause(std::uint32_t milliseconds) override { clock_.ms += milliseconds; }
    void WaitForBytes(std::uint32_t milliseconds) override {
        clock_.ms += std::max<std::uint32_t>(milliseconds, 1);
    }

private:
    TestClock& clock_;
};

// The simulated recorder behind a port named SIM_PORT_NAME.
class SimPort : public SerialPortControl {
public:
    static constexpr char NAME[] = "ttySIM0";

    SimPort(TestClock& clock, SimFaults faults = {},
            std::vector<SimFlight> flights = DefaultFlights(SIM_DEFAULT_SERIAL))
        : clock_(clock), recorder_(SIM_DEFAULT_SERIAL, faults, std::move(flights)) {}

    PortOpenResult Open(const std::string& name) override {
        if (refuseOpen) return PortOpenResult::PermissionDenied;
        if (name != NAME) return PortOpenResult::NotFound;
        open_ = true;
        ++opens;
        return PortOpenResult::Ok;
    }
    bool Setup(std::uint32_t baud) override {
        baudRate = baud;
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
        Pump();
        const std::size_t n = std::min(capacity, pending_.size());
        std::copy_n(pending_.begin(), n, buffer);
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(n));
        return n;
    }
    void Write(const std::uint8_t* bytes, std::size_t length) override {
        if (!open_) return;
        if (length > 4) written.push_back(bytes[4]);  // the id of each frame the program sends
        recorder_.Receive({bytes, length}, clock_.ms);
    }
    bool WaitForBytes(std::uint32_t milliseconds) override {
        clock_.ms += milliseconds;
        Pump();
        return !pending_.empty();
    }
    // Bytes the recorder has sent and the program has not read yet.
    bool HasPending() {
        Pump();
        return !pending_.empty();
    }

    SimRecorder& Recorder() { return recorder_; }

    bool refuseOpen = false;  // as a port of a group the user is not in
    std::vector<std::uint8_t> written;
    std::uint32_t baudRate = 0;
    int opens = 0;

private:
    void Pump() {
        recorder_.Tick(clock_.ms);
        if (!open_) {
            recorder_.TakeOutput();
            return;
        }
        for (std::uint8_t b : recorder_.TakeOutput()) pending_.push_back(b);
    }

    TestClock& clock_;
    SimRecorder recorder_;
    std::deque<std::uint8_t> pending_;
    bool open_ = false;
};
