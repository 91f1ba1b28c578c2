#pragma once
// The flight view: the track above, the barogram below with a cursor that marks the same moment
// on the track, and the figures with the seal state beside them.

#include <QChartView>
#include <QDialog>
#include <filesystem>

#include "flights/flight_track.h"
#include "flights/seal.h"

class BarogramChart;
class CTrackWidget;
class DialogInterface;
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

class CFlightViewDlg : public QDialog {
    Q_OBJECT
public:
    CFlightViewDlg(FlightViewData data, const QString& path, QWidget* parent = nullptr);

    CTrackWidget* Track() const { return track_; }
    CBarogramView* BarogramView() const { return barogram_; }
    QLabel* SealBadgeLabel() const { return badge_; }
    QLabel* CursorReadoutLabel() const { return readout_; }

private:
    FlightViewData data_;
    CTrackWidget* track_ = nullptr;
    CBarogramView* barogram_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* readout_ = nullptr;
};

// Reads the file and shows its view, modeless; a file that cannot be read is a warning instead.
CFlightViewDlg* OpenFlightView(QWidget* parent, const QString& path, const SealKeys& keys,
                               DialogInterface& dialogs);
