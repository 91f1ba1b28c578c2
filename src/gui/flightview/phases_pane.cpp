/*
 * Puts the phases of a flight and the figures drawn from them into words. Small formatters give
 * each quantity its text, PhaseRows makes the table's rows from them, and the constructor sets the
 * figures in two forms above that table. All the text is made once, in the constructor, and the
 * phases are not kept, so other figures need a new pane. Figure reads a value back from its label
 * by the name the constructor gave it.
 */
#include "gui/flightview/phases_pane.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>

#include "core/analysis/task_check.h"
#include "gui/flightview/debrief_rows.h"

namespace {

// In the order PhaseRows adds its cells. The three columns that only cruise fills stand last, so a
// circling row can end after Climb.
constexpr TextColumn PHASE_COLUMNS[] = {
    {"Phase", Qt::AlignLeft | Qt::AlignVCenter, 120},
    {"From (UTC)", Qt::AlignRight | Qt::AlignVCenter, 90},
    {"Duration", Qt::AlignRight | Qt::AlignVCenter, 80},
    {"Height", Qt::AlignRight | Qt::AlignVCenter, 70},
    {"Climb", Qt::AlignRight | Qt::AlignVCenter, 80},
    {"Distance", Qt::AlignRight | Qt::AlignVCenter, 80},
    {"Glide", Qt::AlignRight | Qt::AlignVCenter, 60, "Distance over the height lost"},
    {"Speed", Qt::AlignRight | Qt::AlignVCenter, 80},
};

QString Climb(double metresPerSecond) {
    return QString::asprintf("%+.1f m/s", metresPerSecond);
}

QString Speed(double kmh) {
    return QStringLiteral("%1 km/h").arg(kmh, 0, 'f', 0);
}

QString Glide(double ratio) {
    return QStringLiteral("%1").arg(ratio, 0, 'f', 0);
}

// The kind is tested first: a direction counts only for circling, and one that is neither left nor
// right is named without a side.
QString PhaseName(const FlightPhase& phase) {
    if (phase.kind == PhaseKind::Cruise) return QStringLiteral("Cruise");
    switch (phase.direction) {
        case TurnDirection::Left:
            return QStringLiteral("Circling left");
        case TurnDirection::Right:
            return QStringLiteral("Circling right");
        default:
            return QStringLiteral("Circling");
    }
}

std::vector<QStringList> PhaseRows(const FlightPhases& phases) {
    std::vector<QStringList> rows;
    for (const FlightPhase& phase : phases.phases) {
        // A phase of no length leaves its climb and speed blank, as both divide by the seconds.
        const std::int32_t seconds = phase.to - phase.from;
        QStringList row = {PhaseName(phase), QString::fromStdString(TaskTimeText(phase.from)),
                           DurationText(seconds), QString::asprintf("%+d m", phase.heightChange),
                           seconds > 0 ? Climb(double(phase.heightChange) / seconds) : QString()};
        // 12000 m in 400 s with 300 m lost gives 12.0 km, a glide of 40 and 108 km/h. The height
        // change is negated to make the ratio positive; a cruise that kept or gained height has no
        // ratio and shows a dash.
        if (phase.kind == PhaseKind::Cruise) {
            row << QStringLiteral("%1 km").arg(phase.distanceM / 1000, 0, 'f', 1)
                << (phase.heightChange < 0 ? Glide(phase.distanceM / -phase.heightChange)
                                           : QStringLiteral("\u2014"))
                << (seconds > 0 ? Speed(phase.distanceM / seconds * 3.6) : QString());
        }
        rows.push_back(row);
    }
    return rows;
}

// 1200 s of 3600 s gives " (33 %)". A whole of zero gives no text, which avoids the division and
// leaves the duration alone in its field.
QString Share(std::int32_t part, std::int32_t whole) {
    return whole > 0 ? QStringLiteral(" (%1 %)").arg(std::lround(100.0 * part / whole)) : QString();
}

}  // namespace

CPhasesPane::CPhasesPane(const FlightPhases& phases, QWidget* parent) : QWidget(parent) {
    const PhaseFigures& f = phases.figures;
    // The shares are of the time in phases, so circling and cruise make up the whole between them,
    // but for rounding.
    const std::int32_t total = f.circlingS + f.cruiseS;
    const QString none = QStringLiteral("\u2014");
    const std::pair<QString, QString> figures[] = {
        {QStringLiteral("Time circling"), DurationText(f.circlingS) + Share(f.circlingS, total)},
        {QStringLiteral("Thermals"), QString::number(f.thermals)},
        {QStringLiteral("Average climb"), f.averageClimbMs ? Climb(*f.averageClimbMs) : none},
        {QStringLiteral("Height lost in circles"),
         QStringLiteral("%1 m").arg(f.heightLostCirclingM)},
        {QStringLiteral("Time in cruise"), DurationText(f.cruiseS) + Share(f.cruiseS, total)},
        {QStringLiteral("Cruise distance"),
         QStringLiteral("%1 km").arg(f.cruiseDistanceM / 1000, 0, 'f', 1)},
        {QStringLiteral("Glide ratio in cruise"), f.glideRatio ? Glide(*f.glideRatio) : none},
        {QStringLiteral("Speed in cruise"), f.cruiseSpeedKmh ? Speed(*f.cruiseSpeedKmh) : none},
    };
    // Two columns of figures side by side: circling, then cruise.
    figures_ = new QWidget(this);
    auto* columns = new QHBoxLayout(figures_);
    columns->setContentsMargins(0, 0, 0, 0);
    QFormLayout* form = nullptr;
    for (std::size_t i = 0; i < std::size(figures); ++i) {
        // A new form starts at every fourth figure, so the list above must keep four of circling
        // before four of cruise.
        if (i % 4 == 0) {
            form = new QFormLayout;
            columns->addLayout(form);
        }
        auto* value = new QLabel(figures[i].second, figures_);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Figure looks the value up by this name, so no two figures may share a label.
        value->setObjectName(figures[i].first);
        form->addRow(figures[i].first, value);
    }
    table_ = MakeDebriefTable(PHASE_COLUMNS, PhaseRows(phases), 0, this);
    table_->setAccessibleName(QStringLiteral("Flight phases"));
    QVBoxLayout* layout = MakeScrolledLayout(this);
    layout->addWidget(figures_);
    // The table takes the height the figures leave.
    layout->addWidget(table_, 1);
}

// The caption that addRow makes is a QLabel too, but it has no object name, so the search meets
// the value. A label that no figure carries gives an empty string.
QString CPhasesPane::Figure(const QString& label) const {
    const auto* value = figures_->findChild<QLabel*>(label);
    return value ? value->text() : QString();
}
