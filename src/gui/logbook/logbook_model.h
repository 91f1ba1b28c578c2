#pragma once
// The logbook's flights as a list: one row a flight, the pilot, second pilot and remarks editable
// in place.

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "core/logbook/logbook.h"

class LogbookModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int {
        COL_DATE,
        COL_TAKE_OFF,
        COL_DURATION,
        COL_GLIDER,
        COL_PILOT,
        COL_COPILOT,
        COL_LAUNCH,
        COL_FROM,
        COL_TO,
        COL_SCORE,
        COL_REMARKS,
        COL_COUNT,
    };
    // What the proxy sorts by: numbers as numbers, times as seconds.
    static constexpr int SORT_ROLE = Qt::UserRole;

    // Keeps a flight's notes; false with the reason when they could not be kept.
    using SaveNotes = std::function<bool(const LogbookFlight&, const PilotNotes&, QString& why)>;

    LogbookModel(SaveNotes saveNotes, QObject* parent);

    void SetFlights(std::vector<LogbookFlight> flights);
    // The flight's quick score replaced by its full one.
    void SetScore(const std::string& hash, const FlightScore& score);
    const std::vector<LogbookFlight>& Flights() const { return flights_; }
    const LogbookFlight& Flight(int row) const { return flights_[std::size_t(row)]; }
    // What SORT_ROLE gives of the numeric columns, without a QVariant: thousands of rows are
    // sorted by it.
    static bool Numeric(int column);
    double SortNumber(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The pilot's change could not be kept: the row shows it as it was.
    void SaveFailed(const QString& why);

private:
    SaveNotes saveNotes_;
    std::vector<LogbookFlight> flights_;
};
