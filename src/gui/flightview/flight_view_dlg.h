#pragma once
// The flight view: the track above, the barogram below with a cursor that marks the same moment
// on the track, and the figures with the seal state beside them.

#include <QChartView>
#include <QDialog>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "flights/flight_track.h"
#include "flights/seal.h"
#include "scoring/contest_score.h"

class BarogramChart;
class CTrackWidget;
class DialogInterface;
class QComboBox;
class QLabel;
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
// (kept in the settings), and its route drawn over the track when it comes.
class CFlightViewDlg : public QDialog {
    Q_OBJECT
public:
    CFlightViewDlg(FlightViewData data, std::shared_ptr<const IgcFlight> flight,
                   const QString& path, QWidget* parent = nullptr);
    ~CFlightViewDlg() override;

    CTrackWidget* Track() const { return track_; }
    CBarogramView* BarogramView() const { return barogram_; }
    QLabel* SealBadgeLabel() const { return badge_; }
    QComboBox* RulesBox() const { return rules_; }
    QLabel* ScoreLabel() const { return score_; }
    QLabel* CursorReadoutLabel() const { return readout_; }

signals:
    void Scored();

private:
    void StartScoring();
    void StopScoring();
    void ShowScore(const FlightScore& score);

    FlightViewData data_;
    std::shared_ptr<const IgcFlight> flight_;
    CTrackWidget* track_ = nullptr;
    CBarogramView* barogram_ = nullptr;
    QLabel* badge_ = nullptr;
    QComboBox* rules_ = nullptr;
    QLabel* score_ = nullptr;
    std::thread scoring_;
    // Set to end the running search at once, its result unwanted.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    QLabel* readout_ = nullptr;
};

// Reads the file and shows its view, modeless; a file that cannot be read is a warning instead.
CFlightViewDlg* OpenFlightView(QWidget* parent, const QString& path, const SealKeys& keys,
                               DialogInterface& dialogs);
