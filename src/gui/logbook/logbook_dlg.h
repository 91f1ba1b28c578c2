#pragma once
// The Logbook window: the flights of the IGC folder and of the folders the pilot added, newest
// first, sortable and filtered by year, glider and pilot, the pilot, second pilot and remarks
// editable in place; below them the totals of the flights shown and the licence currency. It
// needs no recorder. A flight opened from it is scored in full in place of its quick first score.

#include <QDialog>
#include <filesystem>
#include <memory>

#include "core/files/data_folders.h"
#include "core/logbook/logbook.h"

class BackgroundScore;
class DialogInterface;
class LogbookModel;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// The logbook's database in the data folder.
std::filesystem::path LogbookPath(const DataFolders& folders);

// Adds one IGC file to the data folder's logbook; why it could not, else an empty text.
QString AddFlightToLogbook(const DataFolders& folders, const WaypointList& waypoints,
                           const std::filesystem::path& file);

class LogbookDlg : public QDialog {
    Q_OBJECT
public:
    // `today`: the day the currency is judged on.
    LogbookDlg(QWidget* parent, const DataFolders& folders, const WaypointList& waypoints,
               DialogInterface& dialogs, IgcDate today);
    ~LogbookDlg() override;

    LogbookModel& Model() { return *model_; }
    QSortFilterProxyModel& Shown() { return *shown_; }
    QTableView& View() { return *view_; }
    QComboBox& YearBox() { return *yearBox_; }
    QComboBox& GliderBox() { return *gliderBox_; }
    QComboBox& PilotBox() { return *pilotBox_; }
    QLabel& TotalsLine() { return *totals_; }
    QLabel& CurrencyLine() { return *currency_; }

signals:
    void FlightOpened(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Open();
    void Reload();
    void FitColumns();
    void AddFolder();
    void Refilter();
    void ShowSums();
    // A quick first score is replaced by the full one when it comes.
    void ScoreInFull(const LogbookFlight& flight);

    DataFolders folders_;
    DialogInterface& dialogs_;
    IgcDate today_;
    FlightReadOptions reading_;
    std::unique_ptr<Logbook> logbook_;
    LogbookModel* model_ = nullptr;
    QSortFilterProxyModel* shown_ = nullptr;
    QTableView* view_ = nullptr;
    QComboBox* yearBox_ = nullptr;
    QComboBox* gliderBox_ = nullptr;
    QComboBox* pilotBox_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* totals_ = nullptr;
    QLabel* currency_ = nullptr;
    BackgroundScore* fullScore_ = nullptr;
};
