/*
 * Shows one flight in a window that joins the track, the barogram, the debrief tabs, the airspace
 * check, the contest score and the upload. OpenFlightView reads the file and builds the dialog,
 * whose constructor wires the parts together and then starts the scoring and the airspace check;
 * the debrief is queued for the event loop. The barogram holds the chosen moment: mouse, keys and
 * a chosen airspace row all pass through MoveCursorTo, whose signal moves the point on the track
 * and fills the readout. Results arrive in callbacks that replace the placeholder texts and tabs,
 * and the jobs share ownership of the flight with the dialog.
 */
#include "gui/flightview/flight_view_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "gui/base/background_job.h"
#include "gui/base/background_score.h"
#include "gui/base/busy_cursor.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/flight_uploads.h"
#include "gui/flightview/airspace_pane.h"
#include "gui/flightview/barogram_chart.h"
#include "gui/flightview/flight_picture.h"
#include "gui/flightview/phases_pane.h"
#include "gui/flightview/task_overlay.h"
#include "gui/flightview/task_pane.h"
#include "gui/flightview/track_widget.h"

namespace {

constexpr QSize PREFERRED_SIZE(1100, 760);
// With the barogram's 2 this gives the track three fifths of the height, both at the start and
// when the window grows.
constexpr int TRACK_STRETCH = 3;
constexpr int BAROGRAM_STRETCH = 2;
constexpr int SIDE_PANEL_WIDTH = 270;
constexpr int BAROGRAM_MINIMUM_HEIGHT = 180;
constexpr std::int32_t KEY_STEP_S = 60;

// The reason goes on a second line only for a seal that is not valid. The colour reaches the style
// sheet as its hex name, so QColor(30, 130, 50) becomes #1e8232.
QLabel* MakeBadge(const SealVerdict& seal, QWidget* parent) {
    const SealBadge badge = SealBadgeOf(seal.result);
    QString text = badge.text;
    if (!seal.Valid()) text += QLatin1Char('\n') + QString::fromStdString(SealReasonText(seal));
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("sealBadge"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; "
                                        "border-radius: 6px; padding: 6px; }")
                             .arg(badge.background.name()));
    return label;
}

// What a tab shows until its figures come: the score box's words.
QWidget* MakeWorkingLabel(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("working it out ..."), parent);
    label->setObjectName(QStringLiteral("workingItOut"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The seal and the score stay in sight; the figures below them scroll, so that a small screen or
// a large font still reaches every figure.
QWidget* MakeSidePanel(const FlightViewData& data, QLabel* badge, QComboBox* rules, QLabel* score,
                       QWidget* airspace, QWidget* parent) {
    auto* side = new QWidget(parent);
    side->setFixedWidth(SIDE_PANEL_WIDTH);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(badge);
    auto* contest = new QFormLayout;
    contest->setRowWrapPolicy(QFormLayout::WrapLongRows);
    contest->addRow(QStringLiteral("Contest rules"), rules);
    score->setWordWrap(true);
    score->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contest->addRow(QStringLiteral("Contest score"), score);
    layout->addLayout(contest);

    auto* scroll = new QScrollArea(side);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel is as wide as the scroll area and its values wrap, so only the vertical bar is
    // left to reach what does not fit.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new QWidget(scroll);
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (const FigureRow& row : data.figures) {
        auto* value = new QLabel(QString::fromStdString(row.value), panel);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setToolTip(QString::fromStdString(row.tip));
        form->addRow(QString::fromStdString(row.label), value);
        // The form made this label itself from the row's text, so it has to be looked up to get
        // the same tip as its value.
        form->labelForField(value)->setToolTip(value->toolTip());
    }
    scroll->setWidget(panel);
    auto* tabs = new QTabWidget(side);
    tabs->addTab(scroll, QStringLiteral("Fi&gures"));
    tabs->addTab(airspace, QStringLiteral("&Airspace"));
    // The stretch of 1 gives the tabs all the height that the badge and the score leave.
    layout->addWidget(tabs, 1);
    return side;
}

}  // namespace

CBarogramView::CBarogramView(BarogramChart* chart, QWidget* parent)
    : QChartView(chart, parent), chart_(chart) {
    setRenderHint(QPainter::Antialiasing);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // follow a plain hover.
    setMouseTracking(true);
    setMinimumHeight(BAROGRAM_MINIMUM_HEIGHT);
    // The arrow keys reach the view only when it has the focus; this policy lets both Tab and a
    // click give it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Barogram"));
    setToolTip(QStringLiteral("Barogram: point at a moment, or move with the left and right keys"));
}

// The one way to change the moment: it remembers the time for the next key step, draws the line
// and tells the listeners. A new source of moments should call this rather than SetCursor, or the
// track and the readout fall behind the chart.
void CBarogramView::MoveCursorTo(std::int32_t time) {
    time_ = time;
    chart_->SetCursor(time);
    emit CursorMoved(time);
}

void CBarogramView::mouseMoveEvent(QMouseEvent* event) {
    // The event is in the view's coordinates and TimeAt expects the chart's, so the position goes
    // through the scene. Outside the plot TimeAt gives none and the cursor stays where it was.
    const QPointF inChart = chart_->mapFromScene(mapToScene(event->position().toPoint()));
    if (const auto time = chart_->TimeAt(inChart)) MoveCursorTo(*time);
    QChartView::mouseMoveEvent(event);
}

void CBarogramView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) return QChartView::keyPressEvent(event);
    const std::int32_t step = key == Qt::Key_Left ? -KEY_STEP_S : KEY_STEP_S;
    // The first press of either key only places the cursor at the start of the time axis; later
    // ones move it a minute, so from 36000 the left key goes to 35940.
    MoveCursorTo(time_ ? *time_ + step : chart_->FirstTime());
}

CFlightViewDlg::CFlightViewDlg(FlightViewData data, std::shared_ptr<const IgcFlight> flight,
                               const QString& path, QWidget* parent, FlightUploads* uploads,
                               DialogInterface* dialogs)
    : QDialog(parent),
      data_(std::move(data)),
      flight_(std::move(flight)),
      path_(path),
      uploads_(uploads) {
    setWindowTitle(QStringLiteral("Flight %1").arg(QFileInfo(path).fileName()));
    scoring_ = new BackgroundScore(this);
    track_ = new CTrackWidget(data_.track, this);
    barogram_ = new CBarogramView(new BarogramChart(data_.barogram), this);
    readout_ = new QLabel(QStringLiteral("Point at the barogram for the time, altitudes, vario "
                                         "and speed of a moment"),
                          this);
    readout_->setObjectName(QStringLiteral("cursorReadout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setWordWrap(true);
    // When there is no readout for the time, the label keeps its last text while the point on the
    // track is still updated.
    connect(barogram_, &CBarogramView::CursorMoved, this, [this](std::int32_t time) {
        track_->SetCursorPoint(data_.track.PointAt(time));
        if (const auto readout = ReadoutAt(data_.track, time))
            readout_->setText(QString::fromStdString(CursorReadoutText(*readout)));
    });

    auto* panes = new QSplitter(Qt::Vertical, this);
    auto* barogramPane = new QWidget(this);
    auto* barogramLayout = new QVBoxLayout(barogramPane);
    barogramLayout->setContentsMargins(0, 0, 0, 0);
    barogramLayout->addWidget(barogram_, 1);
    barogramLayout->addWidget(readout_);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(track_, QStringLiteral("&Route"));
    // Without a flight there are no Task and Flight tabs and no debrief jobs, so their pointers
    // are set only inside this block.
    if (flight_) {
        // The declared zones are drawn at once; the route through them comes with the check.
        TaskDebrief declared;
        declared.task = TaskFromDeclaration(*flight_);
        track_->SetTaskOverlay(MakeTaskOverlay(data_.track, declared));
        taskJob_ = new BackgroundJob(this);
        phasesJob_ = new BackgroundJob(this);
        taskWorking_ = MakeWorkingLabel(this);
        phasesWorking_ = MakeWorkingLabel(this);
        tabs_->addTab(taskWorking_, QStringLiteral("&Task"));
        tabs_->addTab(phasesWorking_, QStringLiteral("&Flight"));
        // Queued: the window is up before the jobs share its core, and a test can hold them.
        QMetaObject::invokeMethod(
            this, [this] { StartDebrief(); }, Qt::QueuedConnection);
    }
    panes->addWidget(tabs_);
    panes->addWidget(barogramPane);
    panes->setStretchFactor(0, TRACK_STRETCH);
    panes->setStretchFactor(1, BAROGRAM_STRETCH);
    // Shares of the height, scaled to the splitter's own.
    panes->setSizes({TRACK_STRETCH * 1000, BAROGRAM_STRETCH * 1000});
    panes->setChildrenCollapsible(false);

    badge_ = MakeBadge(data_.seal, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    contestLink_ = new QLabel(this);
    contestLink_->setObjectName(QStringLiteral("contestLink"));
    contestLink_->setWordWrap(true);
    contestLink_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    contestLink_->setOpenExternalLinks(true);
    contestLink_->hide();
    // Without uploads there is no button and the link label stays hidden; ShowContestLink relies
    // on uploads_ and is reached only from this block.
    if (uploads_) {
        upload_ = buttons->addButton(QStringLiteral("Upload to &contest ..."),
                                     QDialogButtonBox::ActionRole);
        upload_->setToolTip(QStringLiteral("Send this flight to the online contest"));
        connect(upload_, &QPushButton::clicked, this,
                [this] { uploads_->Start(this, {std::filesystem::path(path_.toStdString())}); });
        // Started and Finished are not filtered by flight, so an upload begun elsewhere through
        // the same object disables this button too. Only FlightEnded is compared with this
        // dialog's path.
        connect(uploads_, &FlightUploads::Started, this, [this] { upload_->setEnabled(false); });
        connect(uploads_, &FlightUploads::Finished, this, [this] { upload_->setEnabled(true); });
        connect(uploads_, &FlightUploads::FlightEnded, this, [this](const QString& ended) {
            if (ended == path_) ShowContestLink();
        });
        // A flight sent before the dialog was opened shows its link straight away.
        ShowContestLink();
    }
    auto* side = new QVBoxLayout;
    rules_ = MakeContestRulesBox(this);
    score_ = new QLabel(this);
    score_->setObjectName(QStringLiteral("contestScore"));
    // The pane keeps a reference to the track, so it must be given the member: the constructor's
    // own argument was moved from above.
    airspace_ = new CAirspacePane(flight_, data_.track, dialogs, this);
    // Connected before StartCheck at the end of the constructor, so that no result can come before
    // the track listens.
    connect(airspace_, &CAirspacePane::Checked, track_, &CTrackWidget::SetAirspaces);
    connect(airspace_, &CAirspacePane::EntryChosen, barogram_, &CBarogramView::MoveCursorTo);
    side->addWidget(MakeSidePanel(data_, badge_, rules_, score_, airspace_, this), 1);
    side->addWidget(contestLink_);
    side->addWidget(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(panes, 1);
    layout->addLayout(side);

    QSize size = PREFERRED_SIZE;
    // At most nine tenths of the screen's free area, each side on its own: 1024 by 768 free gives
    // 922 by 691, while a large screen leaves the preferred size. With no screen reported the
    // preferred size stands.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);

    // The box is already filled here, so filling it starts no scoring; the first run is the
    // explicit call below and each later change of rules starts another.
    connect(rules_, &QComboBox::currentIndexChanged, this, [this] { StartScoring(); });
    StartScoring();
    if (flight_) airspace_->StartCheck();
}

// Takes the old route off the track first, so that a route found under the previous rules is not
// seen beside the new search. Without a flight it stops there and the score stays blank. The first
// callback gets the final score, the second the better routes found on the way.
void CFlightViewDlg::StartScoring() {
    track_->SetRoute(std::nullopt);
    if (!flight_) return;
    score_->setText(QStringLiteral("working it out ..."));
    scoring_->Start(
        flight_, ChosenRules(*rules_), [this](const FlightScore& score) { ShowScore(score); },
        [this](const FlightScore& score) { ShowImprovedRoute(score); });
}

// Shows a provisional result; the caption says the search goes on until ShowScore replaces it.
void CFlightViewDlg::ShowImprovedRoute(const FlightScore& score) {
    score_->setText(ScoreCaption(score) + QStringLiteral(": still searching ..."));
    track_->SetRoute(MakeTrackRoute(data_.track, score));
}

void CFlightViewDlg::ShowScore(const FlightScore& score) {
    if (!score.best.flown) {
        score_->setText(QStringLiteral("no route"));
    } else {
        score_->setText(ScoreCaption(score));
    }
    track_->SetRoute(MakeTrackRoute(data_.track, score));
    // Emitted last, with or without a route, so a listener finds the label and the track already
    // in their final state.
    emit Scored();
}

// The task check with the badges' route search, and the phases, take seconds on a long flight.
void CFlightViewDlg::StartDebrief() {
    // The work captures its own share of the flight and a plain bool, not the dialog, so it does
    // not read the dialog's members while it runs. Widgets are made only in the second function,
    // which takes the result.
    taskJob_->Start(
        [flight = flight_, sealValid = data_.seal.Valid()] {
            return MakeTaskDebrief(*flight, sealValid);
        },
        [this](const TaskDebrief& debrief) {
            taskPane_ = new CTaskPane(debrief, this);
            track_->SetTaskOverlay(MakeTaskOverlay(data_.track, debrief));
            // FillTab deletes the placeholder, so the member is cleared in the same step and is
            // not left pointing at it.
            FillTab(std::exchange(taskWorking_, nullptr), taskPane_);
        });
    phasesJob_->Start([flight = flight_] { return FindFlightPhases(*flight); },
                      [this](const FlightPhases& phases) {
                          phasesPane_ = new CPhasesPane(phases, this);
                          FillTab(std::exchange(phasesWorking_, nullptr), phasesPane_);
                      });
}

// Swaps a placeholder for its finished pane at the same place, with the same title and shortcut.
// Index, selection and text are read before the removal, which shifts the later tabs and may
// select another: with Task at 1 removed, Flight moves from 2 to 1 and the insertion pushes it
// back to 2.
void CFlightViewDlg::FillTab(QWidget* working, QWidget* pane) {
    const int index = tabs_->indexOf(working);
    const bool current = tabs_->currentIndex() == index;
    const QString text = tabs_->tabText(index);
    tabs_->removeTab(index);
    tabs_->insertTab(index, pane, text);
    // Only a user who was looking at the placeholder is taken to the pane; the choice of another
    // tab is left alone.
    if (current) tabs_->setCurrentIndex(index);
    // removeTab takes the page out without deleting it.
    delete working;
}

void CFlightViewDlg::ShowContestLink() {
    const auto sent = uploads_->Uploaded(std::filesystem::path(path_.toStdString()));
    contestLink_->setVisible(sent.has_value());
    if (!sent) return;
    // The address goes into rich text, inside an attribute as well, where a bare quote or
    // ampersand would break the link.
    const QString url = QString::fromStdString(sent->url).toHtmlEscaped();
    // Tested before the address, so an upload that got no answer shows this text even if an
    // address is recorded.
    if (sent->outcomeUnknown)
        contestLink_->setText(QStringLiteral("Sent to the contest without an answer: look there"));
    else if (url.isEmpty())
        contestLink_->setText(QStringLiteral("On the contest (it gave no link)"));
    else
        contestLink_->setText(QStringLiteral("On the contest: <a href=\"%1\">%1</a>").arg(url));
}

// Returns null after the warning when there is no flight to show. The dialog deletes itself on
// closing, so a caller must not use the pointer after that; it also keeps the addresses of
// `dialogs` and `uploads`, which must outlive it.
CFlightViewDlg* OpenFlightView(QWidget* parent, const QString& path, const SealKeys& keys,
                               DialogInterface& dialogs, FlightUploads* uploads) {
    std::optional<FlightViewData> data;
    std::shared_ptr<IgcFlight> flight;
    std::string problem;
    {
        // The inner block ends the busy cursor before a warning can appear and wait for the user.
        BusyCursor busy;
        IgcFile file = ReadIgcFile(std::filesystem::path(path.toStdString()), keys);
        // Another kind of file has no flight to show.
        if (HoldsFlight(file)) {
            // The view's data must be made first, while the file still has its flight; the next
            // line moves it out.
            data = MakeFlightViewData(file, BAROGRAM_BUCKETS);
            flight = std::make_shared<IgcFlight>(std::move(file.flight));
        } else {
            problem = SealReasonText(file.seal);
        }
    }
    if (!data) {
        dialogs.ShowWarning(parent, QStringLiteral("IGC file:\n\n%1\n\ncannot be read").arg(path),
                            QString::fromStdString(problem));
        return nullptr;
    }
    // Covers the building of the dialog, where the charts and panes are made.
    BusyCursor busy;
    auto* dialog =
        new CFlightViewDlg(std::move(*data), std::move(flight), path, parent, uploads, &dialogs);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}
