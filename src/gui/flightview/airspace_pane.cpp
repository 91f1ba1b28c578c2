/*
 * Runs a flight against a folder of airspace files in the background and shows the outcome as a
 * status line, a table and a detail text. StartCheck clears the old outcome and starts the check;
 * ShowCheck receives the result, fills the table and emits the shapes for the map. Choosing
 * another folder goes through the same path again. Selecting a row shows its full text and emits
 * the time of its first fix.
 */
#include "gui/flightview/airspace_pane.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "core/flights/flight_figures.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/text_table_model.h"

namespace {

constexpr std::array<TextColumn, 4> COLUMNS = {{
    {"Airspace", Qt::AlignLeft | Qt::AlignVCenter, 110},
    {"Entry", Qt::AlignLeft | Qt::AlignVCenter, 62},
    {"Exit", Qt::AlignLeft | Qt::AlignVCenter, 62},
    {"Deepest", Qt::AlignLeft | Qt::AlignVCenter, 120,
     "How far inside the flight went: from the boundary, above the floor, below the ceiling"},
}};

// Rounds to whole metres, halves away from zero: 149.6 becomes "150 m".
QString Metres(double metres) {
    return QStringLiteral("%1 m").arg(std::lround(metres));
}

// "1 file", "3 files"
QString Counted(std::size_t count, const char* one, const char* many) {
    // Only exactly one takes the singular, so zero reads "0 files".
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// A finished table row, with its texts made once so that the model needs neither the check nor the
// flight. The tip serves both as tooltip and as the detail text below the table.
struct AirspaceRow {
    std::array<QString, COLUMNS.size()> cells;
    QString tip;
    std::int32_t time = 0;  // the row's first fix
};

QString AirspaceCell(const Airspace& airspace) {
    return QStringLiteral("%1 (%2)").arg(
        QString::fromStdString(IgcTextUtf8(airspace.name)),
        QString::fromStdString(IgcTextUtf8(airspace.airspaceClass)));
}

// Shows the limits as the texts kept with the airspace, not as computed heights.
QString LimitsTip(const Airspace& airspace) {
    return QStringLiteral("%1, from %2 to %3")
        .arg(AirspaceCell(airspace), QString::fromStdString(IgcTextUtf8(airspace.floor.text)),
             QString::fromStdString(IgcTextUtf8(airspace.ceiling.text)));
}

// The fix is an index into this flight's fixes and is not range-checked, so the check must have
// been made on the same flight.
QString TimeText(const IgcFlight& flight, std::size_t fix) {
    return QString::fromStdString(TimeOfDayText(flight.fixes[fix].time));
}

// Infringements come first and near misses after them, each in the report's order; the rows are
// not sorted by time.
std::vector<AirspaceRow> MakeRows(const FlightAirspaceCheck& check, const IgcFlight& flight) {
    std::vector<AirspaceRow> rows;
    if (!check.checker) return rows;
    const std::vector<Airspace>& airspaces = check.checker->Airspaces();
    for (const Infringement& entry : check.report.infringements) {
        const Airspace& airspace = airspaces[entry.airspace];
        const DeepestPoint& deepest = entry.deepest;
        // The floor and ceiling parts are added only where the check gives them, as in "120 m
        // inside, 80 m above the floor".
        QString depth = QStringLiteral("%1 inside").arg(Metres(deepest.insideMetres));
        if (deepest.aboveFloorMetres)
            depth += QStringLiteral(", %1 above the floor").arg(Metres(*deepest.aboveFloorMetres));
        if (deepest.belowCeilingMetres)
            depth +=
                QStringLiteral(", %1 below the ceiling").arg(Metres(*deepest.belowCeilingMetres));
        AirspaceRow row;
        // Without a height check the cell says so instead of giving a depth, while the tip still
        // carries the measured figures.
        row.cells = {AirspaceCell(airspace), TimeText(flight, entry.entryFix),
                     TimeText(flight, entry.exitFix),
                     entry.heightChecked ? depth : QString::fromLatin1(AGL_NOT_CHECKED)};
        row.tip = QStringLiteral("%1\ndeepest at %2: %3")
                      .arg(LimitsTip(airspace), TimeText(flight, deepest.fix), depth);
        row.time = flight.fixes[entry.entryFix].time;
        rows.push_back(std::move(row));
    }
    for (const NearMiss& miss : check.report.nearMisses) {
        const Airspace& airspace = airspaces[miss.airspace];
        // A horizontal distance above zero takes precedence. With 0 m horizontally and 45 m
        // vertically the text is "near miss: 45 m above or below".
        const QString how =
            miss.horizontalMetres > 0
                ? QStringLiteral("near miss: %1 beside").arg(Metres(miss.horizontalMetres))
                : QStringLiteral("near miss: %1 above or below").arg(Metres(miss.verticalMetres));
        AirspaceRow row;
        // A near miss has a single fix, so its Exit cell stays empty.
        row.cells = {AirspaceCell(airspace), TimeText(flight, miss.fix), QString(), how};
        row.tip = QStringLiteral("%1\n%2 at %3")
                      .arg(LimitsTip(airspace), how, TimeText(flight, miss.fix));
        row.time = flight.fixes[miss.fix].time;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// Holds the finished rows for the table. Rows are replaced as a whole, never edited singly, and
// the row accessors expect a valid row number.
class AirspaceRowsModel : public TextTableModel {
public:
    explicit AirspaceRowsModel(QObject* parent)
        : TextTableModel(COLUMNS, HeaderAlignment::LikeColumn, parent) {}

    void SetRows(std::vector<AirspaceRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    std::int32_t Time(int row) const { return rows_[std::size_t(row)].time; }
    const QString& Tip(int row) const { return rows_[std::size_t(row)].tip; }

protected:
    int RowCount() const override { return int(rows_.size()); }
    QString CellText(int row, int column) const override {
        return rows_[std::size_t(row)].cells[std::size_t(column)];
    }
    QVariant CellData(int row, int, int role) const override {
        if (role == Qt::ToolTipRole) return rows_[std::size_t(row)].tip;
        return {};
    }

private:
    std::vector<AirspaceRow> rows_;
};

CAirspacePane::CAirspacePane(std::shared_ptr<const IgcFlight> flight, const FlightTrack& track,
                             DialogInterface* dialogs, QWidget* parent)
    : QWidget(parent), flight_(std::move(flight)), track_(track), dialogs_(dialogs) {
    checking_ = new BackgroundAirspaceCheck(this);
    rows_ = new AirspaceRowsModel(this);
    folder_ = new QLabel(this);
    folder_->setObjectName(QStringLiteral("airspaceFolder"));
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    choose_ = new QPushButton(QStringLiteral("C&hoose folder ..."), this);
    choose_->setToolTip(
        QStringLiteral("The folder of OpenAir airspace files (.txt) every flight is checked "
                       "against; kept for the next flights"));
    // Without dialogs there is no way to pick a folder. Hiding the button is also what lets
    // ChooseFolder use the pointer without a test.
    choose_->setVisible(dialogs_ != nullptr);
    connect(choose_, &QPushButton::clicked, this, &CAirspacePane::ChooseFolder);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("airspaceStatus"));
    status_->setWordWrap(true);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("airspaceDetail"));
    detail_->setWordWrap(true);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list_ = new QTableView(this);
    list_->setAccessibleName(QStringLiteral("Airspace infringements"));
    // Must come before the connection to selectionModel() below, because setModel gives the view a
    // new selection model.
    list_->setModel(rows_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setWordWrap(false);
    for (int column = 0; column < int(COLUMNS.size()); ++column)
        list_->setColumnWidth(column, COLUMNS[std::size_t(column)].width);
    // An invalid index means that no row is current: the detail is emptied and no time is emitted.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                detail_->setText(current.isValid() ? rows_->Tip(current.row()) : QString());
                if (current.isValid()) emit EntryChosen(rows_->Time(current.row()));
            });

    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose_);
    layout->addLayout(folderRow);
    layout->addWidget(status_);
    layout->addWidget(list_, 1);
    layout->addWidget(detail_);
}

// May be called repeatedly. The old outcome is cleared before the folder is looked at, so neither
// a missing folder nor a running check leaves results of another folder on display.
void CAirspacePane::StartCheck() {
    const QString folder = AirspaceFolder();
    folder_->setText(folder.isEmpty() ? QStringLiteral("No airspace folder chosen")
                                      : QDir::toNativeSeparators(folder));
    rows_->SetRows({});
    // Resetting the model drops the selection without a currentRowChanged signal, so the old row's
    // text has to be cleared here.
    detail_->clear();
    // An empty list takes the previous check's shapes away from the receivers.
    emit Checked({});
    if (folder.isEmpty()) {
        status_->setText(
            QStringLiteral("Choose the folder of your OpenAir files to check the "
                           "flight against them"));
        return;
    }
    status_->setText(QStringLiteral("Checking the airspaces ..."));
    checking_->Start(flight_, folder,
                     [this](const FlightAirspaceCheck& check) { ShowCheck(check); });
}

void CAirspacePane::ShowCheck(const FlightAirspaceCheck& check) {
    // No checker means that the check could not be made. The table is already empty from
    // StartCheck, so only the reason is shown.
    if (!check.checker) {
        status_->setText(check.problem);
        return;
    }
    std::size_t infringements = 0;
    // Counts by the same rule that turns an outline red. Entries without a height check still get
    // a table row, so the table can hold more infringement rows than this number.
    for (const Infringement& entry : check.report.infringements)
        infringements += entry.heightChecked ? 1 : 0;
    QString text = infringements == 0 ? QStringLiteral("No infringement")
                                      : Counted(infringements, "infringement", "infringements");
    // Gives, for example, "2 infringements, 1 near miss in 40 airspaces of 3 files".
    text += QStringLiteral(", %1 in %2 of %3")
                .arg(Counted(check.report.nearMisses.size(), "near miss", "near misses"),
                     Counted(check.checker->Airspaces().size(), "airspace", "airspaces"),
                     Counted(check.files, "file", "files"));
    if (check.refusedLines > 0)
        text += QStringLiteral("; %1 refused (vtm airspace list names them)")
                    .arg(Counted(check.refusedLines, "line", "lines"));
    if (check.report.pressureFromGnss)
        text += QStringLiteral("; no pressure altitude: flight levels checked with GNSS");
    status_->setText(text);
    rows_->SetRows(MakeRows(check, *flight_));
    emit Checked(MakeTrackAirspaces(track_, check));
}

void CAirspacePane::ChooseFolder() {
    const QString folder = dialogs_->PickFolder(this, QStringLiteral("Airspace folder"));
    // An empty answer keeps the current folder and its results.
    if (folder.isEmpty()) return;
    // Kept first, because StartCheck asks AirspaceFolder for the folder instead of taking it from
    // here.
    KeepAirspaceFolder(folder);
    StartCheck();
}
