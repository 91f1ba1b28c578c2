/*
 * Presents a vector of flights as table cells and turns edits in the editable columns into changed
 * notes. SetFlights swaps the whole vector inside a model reset, while SetScore and setData change
 * flights in place and announce just the cells concerned. An edit first goes to the callback given
 * at construction and reaches the row once that has accepted it. Sorting takes one of two routes:
 * SortNumber for the columns Numeric names, which data also uses for SORT_ROLE, and the displayed
 * text for the rest.
 */
#include "gui/logbook/logbook_model.h"

#include "core/flights/flight_figures.h"

namespace {

// Indexed by column number, so the order must follow the Column enum. A title left out would still
// compile and leave a null pointer at the end.
const char* const TITLES[LogbookModel::COL_COUNT] = {"Date",  "Take-off",     "Time",   "Glider",
                                                     "Pilot", "Second pilot", "Launch", "From",
                                                     "To",    "Score",        "Remarks"};

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Hours and minutes with the seconds cut off: 3725 s gives 1 and 62 % 60 = 2, shown as 1:02. Hours
// are not wrapped at 24.
QString Duration(std::int64_t seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

// Both flags and setData ask this, so a cell that offers an editor is also one that accepts the
// result.
bool Editable(int column) {
    return column == LogbookModel::COL_PILOT || column == LogbookModel::COL_COPILOT ||
           column == LogbookModel::COL_REMARKS;
}

// A name typed as the file has it, or a pilot in command left empty, goes back to the file's.
std::optional<std::string> CorrectedName(const QString& typed, const std::string& fromFile,
                                         bool mayBeNone) {
    const std::string name = typed.trimmed().toStdString();
    // No value means that the file's name stands. An empty name is kept as a correction only with
    // mayBeNone, which lets a second pilot named in the file be removed.
    if (name == fromFile || (name.empty() && !mayBeNone)) return std::nullopt;
    return name;
}

}  // namespace

// The callback must not be empty: calling an empty std::function throws, and setData calls it for
// each changed edit.
LogbookModel::LogbookModel(SaveNotes saveNotes, QObject* parent)
    : QAbstractTableModel(parent), saveNotes_(std::move(saveNotes)) {}

void LogbookModel::SetFlights(std::vector<LogbookFlight> flights) {
    beginResetModel();
    flights_ = std::move(flights);
    endResetModel();
}

// There is no break after a match, so rows sharing a hash all get the score; an unknown hash
// changes nothing.
void LogbookModel::SetScore(const std::string& hash, const FlightScore& score) {
    for (std::size_t row = 0; row < flights_.size(); ++row) {
        LogbookFlight& f = flights_[row];
        if (f.hash != hash) continue;
        f.scoreRules = ContestRulesName(score.rules);
        // A flight without a counted result gets 0 instead of keeping the figures of its quick
        // score.
        f.score = score.best.flown ? score.best.score : 0;
        f.scoreKm = score.best.flown ? score.best.distanceKm : 0;
        f.scoreOptimal = score.optimal;
        f.scoreQuick = false;
        const QModelIndex cell = index(int(row), COL_SCORE);
        emit dataChanged(cell, cell);
    }
}

bool LogbookModel::Numeric(int column) {
    return column == COL_DATE || column == COL_TAKE_OFF || column == COL_DURATION ||
           column == COL_SCORE;
}

double LogbookModel::SortNumber(int row, int column) const {
    const LogbookFlight& f = Flight(row);
    switch (column) {
        case COL_DATE:
            // Day and take-off in one number: 2024-07-05 at 36000 s gives 20240705 * 100000 +
            // 36000 = 2024070536000. A day has fewer than 100000 seconds, so the time never spills
            // into the date. The product is formed in double because it would overflow an int. A
            // missing take-off counts as 0, and undated flights come before all dated ones.
            return f.date ? double(f.date->year * 10000 + f.date->month * 100 + f.date->day) *
                                    100000 +
                                f.takeOff.value_or(0)
                          : -1;
        case COL_TAKE_OFF:
            // Below 0, so a flight without a take-off time is kept apart from one at midnight.
            return f.takeOff.value_or(-1);
        case COL_DURATION:
            return f.durationS;
        case COL_SCORE:
            return f.score;
        default:
            return 0;
    }
}

int LogbookModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(flights_.size());
}

int LogbookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COL_COUNT;
}

QVariant LogbookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LogbookFlight& f = Flight(index.row());
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        const bool number = column == COL_DURATION || column == COL_SCORE;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == SORT_ROLE) {
        // Text columns go on as DisplayRole and sort by what their cell shows.
        if (Numeric(column)) return SortNumber(index.row(), column);
        role = Qt::DisplayRole;
    }
    if (role == Qt::ToolTipRole && column == COL_DATE) return Utf8(f.path);
    if (role == Qt::ToolTipRole && column == COL_SCORE && f.scoreQuick)
        return QStringLiteral("A quick first score: opening the flight scores it in full");
    // EditRole gets the displayed text too, so an editor opens with what the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (column) {
        case COL_DATE:
            return f.date ? Utf8(IgcDateText(*f.date)) : QString();
        case COL_TAKE_OFF:
            return f.takeOff ? Utf8(TimeOfDayText(*f.takeOff)).left(5) : QString();
        case COL_DURATION:
            return Duration(f.durationS);
        case COL_GLIDER:
            return Utf8(f.registration.empty() ? f.gliderType : f.registration);
        case COL_PILOT:
            return Utf8(f.Pilot());
        case COL_COPILOT:
            return Utf8(f.Copilot());
        case COL_LAUNCH:
            return QString::fromLatin1(LaunchMethodName(f.Launch()));
        case COL_FROM:
            return Utf8(f.takeOffPlace);
        case COL_TO:
            return Utf8(f.landingPlace);
        case COL_SCORE:
            // Empty rules mark a flight that has no score yet: its cell stays blank, while a
            // scored flight with no result shows 0.00.
            if (f.scoreRules.empty()) return QString();
            return (f.scoreQuick ? QStringLiteral("≈ ") : QString()) +
                   QString::number(f.score, 'f', 2);
        case COL_REMARKS:
            return Utf8(f.notes.remarks);
        default:
            return {};
    }
}

QVariant LogbookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= COL_COUNT)
        return {};
    return QString::fromLatin1(TITLES[section]);
}

Qt::ItemFlags LogbookModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (Editable(index.column())) flags |= Qt::ItemIsEditable;
    return flags;
}

bool LogbookModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // An invalid index has column -1 and is turned away by Editable.
    if (role != Qt::EditRole || !Editable(index.column()) || index.row() >= rowCount())
        return false;
    LogbookFlight& flight = flights_[std::size_t(index.row())];
    // Changes are made on a copy, so a refused save leaves the row untouched.
    PilotNotes notes = flight.notes;
    if (index.column() == COL_PILOT)
        notes.pilot = CorrectedName(value.toString(), flight.pilot, false);
    else if (index.column() == COL_COPILOT)
        notes.copilot = CorrectedName(value.toString(), flight.copilot, true);
    else
        notes.remarks = value.toString().toStdString();
    // Nothing changed, as when the file's own name is typed over itself: this counts as success
    // without a save.
    if (notes == flight.notes) return true;
    QString why;
    // The callback sees the flight with its old notes beside the new ones. It must not replace the
    // model's flights, since flight refers into the vector and is used again below.
    if (!saveNotes_(flight, notes, why)) {
        emit SaveFailed(why);
        return false;
    }
    flight.notes = notes;
    emit dataChanged(index, index);
    return true;
}
