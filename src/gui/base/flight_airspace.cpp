/*
 * Keeps the pilot's airspace folder in the profile and checks a flight against the OpenAir files
 * found there. CheckFlightAirspace does the work on the calling thread and returns either a report
 * with its checker or the problem that prevented it. BackgroundAirspaceCheck runs the same
 * function on its own thread and queues the result to its object's thread, with a shared flag that
 * drops outdated results.
 */
#include "gui/base/flight_airspace.h"

#include <QSettings>
#include <filesystem>
#include <system_error>

#include "core/flights/flight_figures.h"
#include "gui/base/vtm_connect_app.h"

namespace {

constexpr char PROFILE_AIRSPACE_FOLDER[] = "AirspaceFolder";

}  // namespace

QString AirspaceFolder() {
    return QSettings(PROFILE_ORGANIZATION, PROFILE_APPLICATION)
        .value(PROFILE_AIRSPACE_FOLDER)
        .toString();
}

void KeepAirspaceFolder(const QString& folder) {
    QSettings(PROFILE_ORGANIZATION, PROFILE_APPLICATION).setValue(PROFILE_AIRSPACE_FOLDER, folder);
}

// Each early return sets `problem` and leaves `checker` null, so a caller can tell a flight
// without infringements from one that was not checked.
FlightAirspaceCheck CheckFlightAirspace(const IgcFlight& flight, const QString& folder,
                                        AirspaceMargin margin) {
    FlightAirspaceCheck check;
    if (folder.isEmpty()) {
        check.problem = QStringLiteral("No airspace folder chosen");
        return check;
    }
    const std::filesystem::path path(folder.toStdString());
    std::error_code error;
    // The overload with an error code does not throw; a missing path and a path to a plain file
    // both end here.
    if (!std::filesystem::is_directory(path, error)) {
        check.problem = QStringLiteral("The airspace folder %1 is not there").arg(folder);
        return check;
    }
    const std::vector<std::filesystem::path> files = OpenAirFilesAt(path, error);
    if (error) {
        check.problem = QStringLiteral("The airspace folder %1 cannot be read: %2")
                            .arg(folder, QString::fromStdString(error.message()));
        return check;
    }
    std::vector<Airspace> airspaces;
    for (const std::filesystem::path& file : files) {
        OpenAirFile read = ReadOpenAirFile(file);
        // An unreadable file is skipped and the rest still count: with three files, one of them
        // unreadable, `files` ends at 2.
        if (read.readError != 0) continue;
        ++check.files;
        check.refusedLines += read.refusedCount;
        for (Airspace& airspace : read.airspaces) airspaces.push_back(std::move(airspace));
    }
    // Covers both a folder without matching files and one where each file failed to read.
    if (check.files == 0) {
        check.problem =
            QStringLiteral("The airspace folder %1 holds no readable .txt file").arg(folder);
        return check;
    }
    auto checker = std::make_shared<const AirspaceChecker>(std::move(airspaces), margin);
    check.report = checker->Check(flight);
    // The checker travels with the report because the infringements refer to its airspaces by
    // index.
    check.checker = std::move(checker);
    return check;
}

// `entry` must come from the report in `check`, and `flight` must be the flight checked: the
// airspace and both fixes are looked up by index.
QString InfringementText(const FlightAirspaceCheck& check, const IgcFlight& flight,
                         const Infringement& entry) {
    const Airspace& airspace = check.checker->Airspaces()[entry.airspace];
    return QStringLiteral("%1 (%2) %3 to %4")
        .arg(QString::fromStdString(IgcTextUtf8(airspace.name)),
             QString::fromStdString(IgcTextUtf8(airspace.airspaceClass)),
             QString::fromStdString(TimeOfDayText(flight.fixes[entry.entryFix].time)),
             QString::fromStdString(TimeOfDayText(flight.fixes[entry.exitFix].time)));
}

// Sets the flag before waiting, so that a check that finishes meanwhile posts nothing. The caller
// blocks until the running check is through.
void BackgroundAirspaceCheck::Wait() {
    if (dropped_) *dropped_ = true;
    if (thread_.joinable()) thread_.join();
}

void BackgroundAirspaceCheck::Start(std::shared_ptr<const IgcFlight> flight, QString folder,
                                    std::function<void(const FlightAirspaceCheck&)> done) {
    Wait();
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    dropped_ = dropped;
    thread_ = std::thread([this, flight = std::move(flight), folder = std::move(folder), dropped,
                           done = std::move(done)] {
        FlightAirspaceCheck check = CheckFlightAirspace(*flight, folder);
        if (*dropped) return;
        // Queued to this object's thread; the destructor waits for this thread first.
        QMetaObject::invokeMethod(
            this,
            [check = std::move(check), dropped, done] {
                // Tested a second time because a newer Start may come while this call waits in the
                // queue.
                if (!*dropped) done(check);
            },
            Qt::QueuedConnection);
    });
}
