#pragma once
// The flight view's Airspace tab: the folder of OpenAir files chosen once (kept in the profile),
// the flight checked against it on a thread of its own, and each infringement, airspace whose
// limit above the ground was not checked and near miss listed with its time; choosing a row moves
// the cursor to the moment it began.

#include <QWidget>
#include <cstdint>
#include <memory>

#include "gui/base/flight_airspace.h"
#include "gui/flightview/airspace_layer.h"

class BackgroundAirspaceCheck;
class DialogInterface;
class QLabel;
class QPushButton;
class QTableView;
class AirspaceRowsModel;

class CAirspacePane : public QWidget {
    Q_OBJECT
public:
    // `dialogs` (null: the folder cannot be changed here) picks the folder.
    CAirspacePane(std::shared_ptr<const IgcFlight> flight, const FlightTrack& track,
                  DialogInterface* dialogs, QWidget* parent = nullptr);

    // Checks the flight against the folder chosen; Checked comes when it is done.
    void StartCheck();
    QLabel* FolderLabel() const { return folder_; }
    QPushButton* ChooseButton() const { return choose_; }
    QLabel* StatusLabel() const { return status_; }
    QTableView* List() const { return list_; }
    // The chosen row in full: its limits and deepest point, which the narrow list cuts off.
    QLabel* DetailLabel() const { return detail_; }

signals:
    // The airspaces to draw under the track.
    void Checked(const TrackAirspaces& airspaces);
    // A row was chosen: the time of its first fix.
    void EntryChosen(std::int32_t time);

private:
    void ShowCheck(const FlightAirspaceCheck& check);
    void ChooseFolder();

    std::shared_ptr<const IgcFlight> flight_;
    const FlightTrack& track_;
    DialogInterface* dialogs_;
    BackgroundAirspaceCheck* checking_ = nullptr;
    AirspaceRowsModel* rows_ = nullptr;
    QLabel* folder_ = nullptr;
    QPushButton* choose_ = nullptr;
    QLabel* status_ = nullptr;
    QTableView* list_ = nullptr;
    QLabel* detail_ = nullptr;
};
