#pragma once
// The upload dialog: the flights to send with their contest score under the rule set chosen,
// the pilot's user id and date of birth (the older form, when not signed in), the aircraft
// picked from the service's list, and sign-in when the contest's client id is set.

#include <QDate>
#include <QDialog>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/dialog_interface.h"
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

    // What the pilot chose; zero and empty values are left to the profile and the secrets.
    UploadChoice Choice() const;

    QTableWidget* Flights() const { return flights_; }
    QComboBox* RulesBox() const { return rules_; }
    QLineEdit* UserId() const { return userId_; }
    QLineEdit* DateOfBirth() const { return dateOfBirth_; }
    QLineEdit* AircraftSearch() const { return search_; }
    QListWidget* AircraftList() const { return aircraft_; }
    QToolButton* RefreshButton() const { return refresh_; }
    QLabel* AircraftNote() const { return aircraftNote_; }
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
    void ShowAircraft();
    void OnRefresh();
    void EnableUpload();
    // Invalid unless the field holds a whole date.
    QDate BirthDate() const;

    ContestUploader& uploader_;
    DialogInterface& dialogs_;
    std::vector<std::filesystem::path> files_;
    std::vector<ContestAircraft> list_;
    std::int64_t chosenAircraft_ = 0;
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
