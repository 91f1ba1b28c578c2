#pragma once
// The flight view's Flight tab: the flight cut into circling and cruise, with the figures a
// pilot compares flights by (time circling, climb in thermals, glide ratio and speed in cruise).

#include <QWidget>

#include "core/analysis/flight_phases.h"

class QLabel;
class QTableView;

class CPhasesPane : public QWidget {
    Q_OBJECT
public:
    CPhasesPane(const FlightPhases& phases, QWidget* parent = nullptr);

    // "Time circling", "Average climb", ...: the label's text and the value's.
    QString Figure(const QString& label) const;
    // A row per phase.
    QTableView* PhasesTable() const { return table_; }

private:
    QWidget* figures_ = nullptr;
    QTableView* table_ = nullptr;
};
