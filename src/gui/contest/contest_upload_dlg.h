#pragma once
// The upload dialog: the flights to send, each with its pilot and glider as its file names them,
// the contest's aircraft it goes as (matched from the glider type, else picked from the service's
// list for the flights selected) and its score under the rule set chosen; the pilot's user id
// and date of birth (the older form, when not signed in), and sign-in when the contest's client
// id is set. A flight whose pilot is not the account's is marked.

#include <QDate>
#include <QDialog>
#include <filesystem>
#include <memory>
#include <vector>

#include "gui/base/dialog_interface.h"
#include "upload/contest_uploader.h"

class BackgroundScore;
class BusyCursor;
struct IgcFlight;
class DialogInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

class CContestUploadDlg : public QDialog {
    Q_OBJECT
public:
    CContestUploadDlg(QWidget* parent, ContestUploader& uploader,
                      const std::vector<std::filesystem::path>& files, DialogInterface& dialogs);
    ~CContestUploadDlg() override;

    // What the pilot chose for every flight; zero and empty values are left to the profile and
    // the secrets. The aircraft is each flight's own.
    UploadChoice Choice() const;
    // Each flight's aircraft, in the order of the files; 0 where none is chosen yet.
    const std::vector<std::int64_t>& AircraftIds() const { return aircraftIds_; }

    QTableWidget* Flights() const { return flights_; }
    QComboBox* RulesBox() const { return rules_; }
    QLineEdit* UserId() const { return userId_; }
    QLineEdit* DateOfBirth() const { return dateOfBirth_; }
    QLineEdit* AircraftSearch() const { return search_; }
    QListWidget* AircraftList() const { return aircraft_; }
    QToolButton* RefreshButton() const { return refresh_; }
    QLabel* AircraftNote() const { return aircraftNote_; }
    // Says when flights name another pilot than the account's, or several pilots.
    QLabel* PilotNote() const { return pilotNote_; }
    // Null when no client id is set.
    QPushButton* SignInButton() const { return signIn_; }
    QLabel* SignInText() const { return signInText_; }
    // The address with the code as a QR code, shown while signing in.
    QLabel* SignInQrCode() const { return qrCode_; }
    QPushButton* UploadButton() const { return upload_; }

signals:
    // Each flight's score has been shown.
    void Scored();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void AddSignIn(class QFormLayout& form);
    void ShowSignedIn(bool signedIn);
    void OnSignIn();
    void ShowQrCode(const QString& address);
    void ScoreFlights();
    // Matches the glider types in the list, for the flights without an aircraft yet.
    void MatchFlights();
    void ShowFlights();
    void OnFlightsSelected();
    void OnAircraftPicked(std::int64_t id);
    std::vector<int> SelectedRows() const;
    void ShowAircraft();
    void OnRefresh();
    void EnableUpload();
    // Invalid unless the field holds a whole date.
    QDate BirthDate() const;

    ContestUploader& uploader_;
    DialogInterface& dialogs_;
    std::vector<std::filesystem::path> files_;
    std::vector<ContestAircraft> list_;
    std::vector<FlightHeader> headers_;
    std::vector<AircraftMatch> matches_;
    std::vector<std::int64_t> aircraftIds_;
    std::vector<std::shared_ptr<const IgcFlight>> flightData_;
    std::vector<BackgroundScore*> scoring_;
    int scoresWaiting_ = 0;
    // While the aircraft list is fetched.
    std::unique_ptr<BusyCursor> refreshing_;
    bool signedIn_ = false;
    bool signingIn_ = false;
    QTableWidget* flights_ = nullptr;
    QComboBox* rules_ = nullptr;
    QLineEdit* userId_ = nullptr;
    QLineEdit* dateOfBirth_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* aircraft_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QLabel* aircraftNote_ = nullptr;
    QLabel* pilotNote_ = nullptr;
    QPushButton* signIn_ = nullptr;
    QLabel* signInText_ = nullptr;
    QLabel* qrCode_ = nullptr;
    QPushButton* upload_ = nullptr;
};

// The answers of an upload run: each flight's link, or its reason beside the warning icon.
class CUploadAnswersDlg : public QDialog {
    Q_OBJECT
public:
    CUploadAnswersDlg(QWidget* parent, const std::vector<UploadAnswer>& answers,
                      DialogInterface& dialogs);
};
