#pragma once
// The flight view: the track above, the barogram below with a cursor that marks the same moment
// on the track, and the figures with the seal state beside them.

#include <QChartView>
#include <QDialog>
#include <filesystem>
#include <memory>

#include "core/flights/flight_track.h"
#include "core/flights/seal.h"
#include "core/scoring/contest_score.h"
#include "gui/flightview/flight_view.h"

class BackgroundJob;
class BackgroundScore;
class CAirspacePane;
class BarogramChart;
class CPhasesPane;
class CTaskPane;
class CTrackWidget;
class DialogInterface;
class FlightUploads;
class QPushButton;
class QComboBox;
class QLabel;
class QTabWidget;
struct SealKeys;

// The barogram pane: the pointer or the left and right keys move the cursor.
class CBarogramView : public QChartView {
    Q_OBJECT
public:
    CBarogramView(BarogramChart* chart, QWidget* parent = nullptr);
    BarogramChart* Barogram() const { return chart_; }
    void MoveCursorTo(std::int32_t time);

signals:
    void CursorMoved(std::int32_t time);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    BarogramChart* chart_;
    std::optional<std::int32_t> time_;
};

// The flight's contest score is worked out on a thread of its own under the rule set chosen
// (kept in the settings); the best route found so far is drawn over the track as the search
// improves it, "not proven" until the search ends. The Task and Flight tabs are worked out on
// threads of their own too: the badges' route search takes seconds on a long flight.
class CFlightViewDlg : public QDialog {
    Q_OBJECT
public:
    // `uploads` (null: none) offers Upload to contest; `dialogs` (null: none) picks the
    // airspace folder.
    CFlightViewDlg(FlightViewData data, std::shared_ptr<const IgcFlight> flight,
                   const QString& path, QWidget* parent = nullptr, FlightUploads* uploads = nullptr,
                   DialogInterface* dialogs = nullptr);

    CTrackWidget* Track() const { return track_; }
    // The route's tab and, beside it, the Task and Flight tabs of the debrief.
    QTabWidget* Tabs() const { return tabs_; }
    // Null until their figures come; the tabs say "working it out ..." till then.
    CTaskPane* TaskPane() const { return taskPane_; }
    CPhasesPane* PhasesPane() const { return phasesPane_; }
    // The jobs that fill the Task and Flight tabs, started once the window is up.
    BackgroundJob* TaskJob() const { return taskJob_; }
    BackgroundJob* PhasesJob() const { return phasesJob_; }
    CBarogramView* BarogramView() const { return barogram_; }
    QLabel* SealBadgeLabel() const { return badge_; }
    QComboBox* RulesBox() const { return rules_; }
    QLabel* ScoreLabel() const { return score_; }
    QLabel* CursorReadoutLabel() const { return readout_; }
    // Null without uploads.
    QPushButton* UploadButton() const { return upload_; }
    // The flight's page on the contest, when the record of uploads holds the file.
    QLabel* ContestLinkLabel() const { return contestLink_; }
    CAirspacePane* AirspacePane() const { return airspace_; }
    BackgroundScore* Scoring() const { return scoring_; }

signals:
    void Scored();

private:
    void StartScoring();
    void ShowScore(const FlightScore& score);
    void ShowImprovedRoute(const FlightScore& score);
    void ShowContestLink();
    void StartDebrief();
    void FillTab(QWidget* working, QWidget* pane);

    FlightViewData data_;
    std::shared_ptr<const IgcFlight> flight_;
    CTrackWidget* track_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    CTaskPane* taskPane_ = nullptr;
    CPhasesPane* phasesPane_ = nullptr;
    BackgroundJob* taskJob_ = nullptr;
    BackgroundJob* phasesJob_ = nullptr;
    QWidget* taskWorking_ = nullptr;
    QWidget* phasesWorking_ = nullptr;
    CBarogramView* barogram_ = nullptr;
    QLabel* badge_ = nullptr;
    QComboBox* rules_ = nullptr;
    QLabel* score_ = nullptr;
    BackgroundScore* scoring_ = nullptr;
    QLabel* readout_ = nullptr;
    QString path_;
    FlightUploads* uploads_ = nullptr;
    QPushButton* upload_ = nullptr;
    QLabel* contestLink_ = nullptr;
    CAirspacePane* airspace_ = nullptr;
};
