#pragma once
// The airspace folder the pilot chose (kept in the profile), its OpenAir files read and a flight
// checked against them, on a thread of its own for the window, as the flight view and the
// contest upload both want it.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/airspace/airspace_check.h"

// Empty until the pilot chooses one.
QString AirspaceFolder();
void KeepAirspaceFolder(const QString& folder);

// A flight checked against every airspace of a folder.
struct FlightAirspaceCheck {
    std::shared_ptr<const AirspaceChecker> checker;  // null when nothing could be read
    AirspaceReport report;
    std::size_t files = 0;
    std::size_t refusedLines = 0;
    QString problem;  // why nothing was checked: no folder, no file, a folder that cannot be read
};

FlightAirspaceCheck CheckFlightAirspace(const IgcFlight& flight, const QString& folder,
                                        AirspaceMargin margin = {});

// "TOWER CTR (D) 10:01:20 to 10:02:00"
QString InfringementText(const FlightAirspaceCheck& check, const IgcFlight& flight,
                         const Infringement& entry);

class BackgroundAirspaceCheck : public QObject {
    Q_OBJECT
public:
    explicit BackgroundAirspaceCheck(QObject* parent = nullptr) : QObject(parent) {}
    ~BackgroundAirspaceCheck() override { Wait(); }

    // `done` runs on this object's thread with the check, unless Start came again first.
    void Start(std::shared_ptr<const IgcFlight> flight, QString folder,
               std::function<void(const FlightAirspaceCheck&)> done);

private:
    // The check has no way to stop early; a newer one only drops its result.
    void Wait();

    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> dropped_;
};
