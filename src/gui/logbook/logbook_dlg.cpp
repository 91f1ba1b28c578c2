/*
 * Shows the logbook's flights in a sortable table narrowed by year, glider and pilot, with totals
 * and the pilot's currency below. Flights go from the Logbook on disk through Reload into the
 * model, then through LogbookFilter to the view; notes edited in the table and full scores go back
 * to the Logbook. Open runs at the end of the constructor and must succeed before anything else
 * uses logbook_. The filter reads the combo boxes directly, so a change in them has to pass
 * through Refilter or a reset of the model. AddFlightToLogbook does without the dialog and opens
 * the logbook for itself.
 */
#include "gui/logbook/logbook_dlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <ctime>
#include <set>

#include "core/flights/flight_figures.h"
#include "gui/base/background_score.h"
#include "gui/base/busy_cursor.h"
#include "gui/base/dialog_interface.h"
#include "gui/logbook/logbook_model.h"

namespace {

constexpr int RESIZE_PRECISION_ROWS = 200;

const QString ALL = QStringLiteral("All");

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The rows of the chosen year, glider and pilot; "All" chooses every row.
class LogbookFilter : public QSortFilterProxyModel {
public:
    LogbookFilter(QComboBox& year, QComboBox& glider, QComboBox& pilot, QObject* parent)
        : QSortFilterProxyModel(parent), year_(year), glider_(glider), pilot_(pilot) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        const auto& model = static_cast<const LogbookModel&>(*sourceModel());
        const LogbookFlight& f = model.Flight(row);
        // The row's text is made only for a box that chooses: "All" passes every row at once.
        const auto chosen = [](const QComboBox& box, const auto& value) {
            // Index 0 is "All" and -1 an empty box; both pass the row without calling value(). A
            // flight without a date has an empty year text, so it goes once a year is chosen.
            return box.currentIndex() <= 0 || box.currentText() == value();
        };
        return chosen(year_, [&] { return f.date ? QString::number(f.date->year) : QString(); }) &&
               chosen(glider_, [&] { return Utf8(f.registration); }) &&
               chosen(pilot_, [&] { return Utf8(f.Pilot()); });
    }

    // The numeric columns compared as numbers, without a QVariant for each comparison.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        // The cast holds only while the source is a LogbookModel. Both indexes are the source's,
        // so their rows go to SortNumber unmapped. Text columns fall back to the base class, which
        // compares by the sort role set in the constructor.
        const auto& model = static_cast<const LogbookModel&>(*sourceModel());
        if (!LogbookModel::Numeric(left.column()))
            return QSortFilterProxyModel::lessThan(left, right);
        return model.SortNumber(left.row(), left.column()) <
               model.SortNumber(right.row(), right.column());
    }

private:
    QComboBox& year_;
    QComboBox& glider_;
    QComboBox& pilot_;
};

// Whole minutes, the rest cut off: 5430 seconds give "1:30 h", 3660 give "1:01 h".
QString Hours(std::int64_t seconds) {
    return QStringLiteral("%1:%2 h")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

// Keeps the entry chosen when it is still offered.
void Offer(QComboBox& box, const std::set<std::string>& values) {
    const QString chosen = box.currentText();
    // Clearing and filling change the current index; without the blocker Refilter would run on
    // half-filled boxes. The caller has to refresh the rows and sums itself.
    QSignalBlocker quiet(&box);
    box.clear();
    box.addItem(ALL);
    std::set<QString> texts;
    for (const std::string& value : values)
        if (!value.empty()) texts.insert(Utf8(value));
    // Walked backwards, so the newest year stands right below "All": 2024, 2023, 2022. Gliders and
    // pilots run from the end of the alphabet in the same way.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) box.addItem(*it);
    // A value no longer offered is found at -1, which max turns into 0, "All".
    box.setCurrentIndex(std::max(0, box.findText(chosen)));
}

}  // namespace

std::filesystem::path LogbookPath(const DataFolders& folders) {
    return folders.data / LOGBOOK_FILE_NAME;
}

// Returns what the user should be told, empty when there is nothing: the error when the logbook
// does not open, else the rescue message and the reason the file was not added, joined by a space.
// One file is passed, so the first problem is enough.
QString AddFlightToLogbook(const DataFolders& folders, const WaypointList& waypoints,
                           const std::filesystem::path& file) {
    const std::filesystem::path path = LogbookPath(folders);
    LogbookRescue rescue;
    std::string error;
    const auto logbook = Logbook::Open(path, std::time(nullptr), rescue, error);
    if (!logbook) return Utf8(error);
    FlightReadOptions reading;
    reading.waypoints = &waypoints;
    const AddSummary summary = logbook->Add({file}, reading);
    QString why = Utf8(LogbookRescueMessage(path, rescue));
    if (!summary.problems.empty()) {
        why += (why.isEmpty() ? QString() : QStringLiteral(" ")) +
               QStringLiteral("Not added to the logbook: ") + Utf8(summary.problems.front());
    }
    return why;
}

LogbookDlg::LogbookDlg(QWidget* parent, const DataFolders& folders, const WaypointList& waypoints,
                       DialogInterface& dialogs, IgcDate today)
    : QDialog(parent), folders_(folders), dialogs_(dialogs), today_(today) {
    setWindowTitle(QStringLiteral("Logbook"));
    // Kept as a pointer for later reads, so the waypoints must outlive the dialog.
    reading_.waypoints = &waypoints;

    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    // Alt and the label's first letter go to the box.
    const auto addBox = [&](const QString& label) {
        auto* box = new QComboBox(this);
        box->setAccessibleName(label);
        // Added before the signal is connected: the first entry moves the index from -1 to 0, and
        // Refilter would then use shown_ and the labels before they exist.
        box->addItem(ALL);
        auto* text = new QLabel(QLatin1Char('&') + label + QLatin1Char(':'), this);
        text->setBuddy(box);
        filters->addWidget(text);
        filters->addWidget(box);
        connect(box, &QComboBox::currentIndexChanged, this, &LogbookDlg::Refilter);
        return box;
    };
    yearBox_ = addBox(QStringLiteral("Year"));
    gliderBox_ = addBox(QStringLiteral("Glider"));
    pilotBox_ = addBox(QStringLiteral("Pilot"));
    filters->addStretch();
    addButton_ = new QPushButton(QStringLiteral("&Add folder ..."), this);
    filters->addWidget(addButton_);
    layout->addLayout(filters);

    // Called by the model to keep edited notes; false with a reason in `why` means they were not
    // stored. It looks at logbook_ at the time of the call, since Open sets that later and may
    // leave it empty.
    model_ = new LogbookModel(
        [this](const LogbookFlight& flight, const PilotNotes& notes, QString& why) {
            std::string error;
            if (!logbook_ || !logbook_->SetNotes(flight.hash, notes, error)) {
                why = logbook_ ? Utf8(error) : QStringLiteral("the logbook is not open");
                return false;
            }
            return true;
        },
        this);
    // A corrected pilot changes whose currency is shown.
    connect(model_, &LogbookModel::dataChanged, this, &LogbookDlg::ShowSums);
    connect(model_, &LogbookModel::SaveFailed, this, [this](const QString& why) {
        dialogs_.ShowWarning(this, QStringLiteral("The change could not be kept."), why);
    });
    shown_ = new LogbookFilter(*yearBox_, *gliderBox_, *pilotBox_, this);
    shown_->setSourceModel(model_);
    shown_->setSortRole(LogbookModel::SORT_ROLE);
    view_ = new QTableView(this);
    view_->setModel(shown_);
    view_->setSortingEnabled(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    // The fit measures the rows in sight and this many around them, not every flight.
    view_->horizontalHeader()->setResizeContentsPrecision(RESIZE_PRECISION_ROWS);
    view_->setWordWrap(false);
    view_->sortByColumn(LogbookModel::COL_DATE, Qt::DescendingOrder);
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const QModelIndex row = shown_->mapToSource(index);
        // Editable cells are left to editing, which a click on a selected row starts; a double
        // click opens the flight from the other columns.
        if (!row.isValid() || (model_->flags(row) & Qt::ItemIsEditable)) return;
        emit FlightOpened(Utf8(model_->Flight(row.row()).path));
        ScoreInFull(model_->Flight(row.row()));
    });
    layout->addWidget(view_, 1);

    status_ = new QLabel(this);
    totals_ = new QLabel(this);
    currency_ = new QLabel(this);
    currency_->setTextFormat(Qt::RichText);
    currency_->setWordWrap(true);
    for (QLabel* line : {totals_, currency_, status_}) layout->addWidget(line);
    connect(addButton_, &QPushButton::clicked, this, &LogbookDlg::AddFolder);
    fullScore_ = new BackgroundScore(this);
    resize(960, 540);
    // Last, because it fills the boxes, the model and the labels made above.
    Open();
}

LogbookDlg::~LogbookDlg() = default;

void LogbookDlg::Open() {
    const std::filesystem::path path = LogbookPath(folders_);
    status_->setText(QStringLiteral("Reading the IGC folders ..."));
    BusyCursor busy;
    LogbookRescue rescue;
    std::string error;
    logbook_ = Logbook::Open(path, std::time(nullptr), rescue, error);
    // A rescue is told apart from a failure to open: the logbook may well be usable after it.
    if (!rescue.problem.empty())
        dialogs_.ShowWarning(this, Utf8(LogbookRescueMessage(path, rescue)));
    if (!logbook_) {
        dialogs_.ShowWarning(this, QStringLiteral("The logbook cannot be opened."), Utf8(error));
        // With the button off and no rows loaded, neither AddFolder nor ScoreInFull can reach the
        // empty logbook_.
        addButton_->setEnabled(false);
        status_->clear();
        return;
    }
    // Unchanged files are not read again, so the folders are looked through at each opening:
    // flights downloaded or copied in meanwhile join the logbook.
    std::vector<std::filesystem::path> sources = logbook_->Folders(error);
    std::error_code missing;
    // The error_code overload does not throw, so an absent IGC folder is simply skipped.
    if (std::filesystem::is_directory(folders_.igc, missing)) sources.push_back(folders_.igc);
    const AddSummary summary = logbook_->Add(sources, reading_);
    status_->setText(summary.added ? QStringLiteral("%1 flights added").arg(summary.added)
                                   : QString());
    Reload();
}

void LogbookDlg::Reload() {
    std::string error;
    std::vector<LogbookFlight> flights = logbook_->Flights(error);
    if (!error.empty())
        dialogs_.ShowWarning(this, QStringLiteral("The logbook cannot be read."), Utf8(error));
    // The texts made once for each value, not for each of thousands of flights.
    std::set<std::string> years, gliders, pilots;
    for (const LogbookFlight& f : flights) {
        if (f.date) years.insert(std::to_string(f.date->year));
        gliders.insert(f.registration);
        pilots.insert(f.Pilot());
    }
    Offer(*yearBox_, years);
    Offer(*gliderBox_, gliders);
    Offer(*pilotBox_, pilots);
    // The reset filters and sorts the rows again for the boxes as they are now.
    model_->SetFlights(std::move(flights));
    // Needed here because Offer kept the boxes quiet, and only after SetFlights, as the sums are
    // taken from the rows shown.
    ShowSums();
    FitColumns();
}

void LogbookDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The Reload in the constructor ran while the view was hidden and fitted nothing, so the first
    // fit happens here.
    FitColumns();
}

// Places and pilots whole on one line, in any font; the remarks take the width left. Only a shown
// view is fitted: a hidden one measures every cell of every row (a tenth of a second for ten
// thousand flights), a shown one the rows in sight and RESIZE_PRECISION_ROWS around them.
void LogbookDlg::FitColumns() {
    if (view_->isVisible()) view_->resizeColumnsToContents();
}

void LogbookDlg::ScoreInFull(const LogbookFlight& flight) {
    // Only a quick score is worth replacing. Unknown rules or a file without fixes end the attempt
    // quietly, and the quick score stays.
    if (!flight.scoreQuick) return;
    const auto rules = ParseContestRules(flight.scoreRules);
    auto igc = std::make_shared<IgcFlight>(ReadIgcFile(flight.path).flight);
    if (!rules || igc->fixes.empty()) return;
    status_->setText(QStringLiteral("Scoring the flight in full ..."));
    // The hash is copied into the callback: `flight` refers into the model, and a Reload may
    // replace its flights before the score is ready. The score is stored first and shown only if
    // that succeeded, so table and logbook agree.
    fullScore_->Start(std::move(igc), *rules, [this, hash = flight.hash](const FlightScore& score) {
        std::string error;
        if (!logbook_->SetScore(hash, score, error)) {
            status_->setText(QStringLiteral("The full score could not be kept: ") + Utf8(error));
            return;
        }
        model_->SetScore(hash, score);
        status_->setText(QStringLiteral("Scored in full"));
    });
}

void LogbookDlg::AddFolder() {
    const QString folder = dialogs_.PickFolder(this, QStringLiteral("Add IGC folder"));
    // Empty when no folder was picked.
    if (folder.isEmpty()) return;
    status_->setText(QStringLiteral("Reading %1 ...").arg(folder));
    AddSummary summary;
    {
        // The inner block gives the normal cursor back before Reload, which may show a warning.
        BusyCursor busy;
        summary = logbook_->Add({folder.toStdString()}, reading_);
    }
    status_->setText(QStringLiteral("added %1, known %2, unreadable %3")
                         .arg(summary.added)
                         .arg(summary.known)
                         .arg(summary.unreadable));
    Reload();
}

void LogbookDlg::Refilter() {
    // The proxy does not notice a change in the boxes, so it is told to filter again before the
    // sums read its rows.
    shown_->invalidate();
    ShowSums();
}

void LogbookDlg::ShowSums() {
    // Copies only of the rows a filter chose: thousands of flights are summed where they lie.
    const bool everyRow = shown_->rowCount() == model_->rowCount();
    // Stays empty when nothing is filtered out: the proxy hides rows but adds none, so equal
    // counts mean every row is shown.
    std::vector<LogbookFlight> chosen;
    for (int row = 0; !everyRow && row < shown_->rowCount(); ++row)
        chosen.push_back(model_->Flight(shown_->mapToSource(shown_->index(row, 0)).row()));
    const std::vector<LogbookTotal> totals =
        LogbookTotals(everyRow ? model_->Flights() : chosen, TotalsBy::All);
    const LogbookTotal total = totals.empty() ? LogbookTotal{} : totals.front();
    QString launches;
    // Methods without a launch are left out; the leading comma joins the others to the hours.
    for (const LaunchMethod method : LAUNCH_METHODS) {
        if (const std::size_t n = total.launches[std::size_t(method)])
            launches +=
                QStringLiteral(", %1 %2").arg(n).arg(QString::fromLatin1(LaunchMethodName(method)));
    }
    totals_->setText(QStringLiteral("%1 flights, %2%3, %4 km")
                         .arg(total.flights)
                         .arg(Hours(total.seconds), launches)
                         .arg(total.km, 0, 'f', 1));

    // The currency is the pilot's: all their flights, whatever year or glider is shown.
    const bool everyPilot = pilotBox_->currentIndex() <= 0;
    std::vector<LogbookFlight> pilots;
    // Goes through the model, not shown_, so the year and glider boxes take no flights away. With
    // "All" pilots, everybody's flights are checked together.
    for (const LogbookFlight& f : model_->Flights())
        if (!everyPilot && Utf8(f.Pilot()) == pilotBox_->currentText()) pilots.push_back(f);
    QStringList rules;
    for (const CurrencyRule& rule :
         CheckCurrency(everyPilot ? model_->Flights() : pilots, today_)) {
        const QString until = rule.holdsUntil ? Utf8(IgcDateText(*rule.holdsUntil)) : QString();
        const QString text =
            rule.met ? QStringLiteral("%1 until %2").arg(Utf8(rule.name), until)
                     : QStringLiteral("%1: missing %2").arg(Utf8(rule.name), Utf8(rule.missing));
        // The four values go in with one arg call, so a "%1" inside a rule's text is not taken for
        // a place to fill.
        rules << QStringLiteral("<span style=\"color:%1\" title=\"%2 %3\">%4</span>")
                     .arg(rule.met ? QStringLiteral("#1a7f37") : QStringLiteral("#c62828"),
                          Utf8(rule.rule), Utf8(rule.need).toHtmlEscaped(), text.toHtmlEscaped());
    }
    currency_->setText(QStringLiteral("Currency: ") + rules.join(QStringLiteral(" &middot; ")));
}
