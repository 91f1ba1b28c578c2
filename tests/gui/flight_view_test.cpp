// The flight view: its picture drawn into an image, and the dialog opened from the window.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegendMarker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <future>
#include <map>
#include <memory>
#include <utility>

#include "gui/app/main_dlg.h"
#include "gui/base/background_job.h"
#include "gui/base/background_score.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/flightview/airspace_pane.h"
#include "gui/flightview/barogram_chart.h"
#include "gui/flightview/flight_picture.h"
#include "gui/flightview/flight_view_dlg.h"
#include "gui/flightview/phases_pane.h"
#include "gui/flightview/task_pane.h"
#include "gui/flightview/track_painter.h"
#include "gui/flightview/track_widget.h"
#include "gui_fakes.h"
#include "window_fixture.h"

namespace {

// Eight fixes 10 s apart, 0.500' east each and 30 m up each: a level line across the picture,
// climbing 3 m/s except at its end, where no 30 s are left.
constexpr char CLIMB_EAST[] =
    "AXYZ123\r\n"
    "HFDTEDATE:010726,01\r\n"
    "B1000004700000N01300000EA0050000530\r\n"
    "B1000104700000N01300500EA0053000560\r\n"
    "B1000204700000N01301000EA0056000590\r\n"
    "B1000304700000N01301500EA0059000620\r\n"
    "B1000404700000N01302000EA0062000650\r\n"
    "B1000504700000N01302500EA0065000680\r\n"
    "B1000604700000N01303000EA0068000710\r\n"
    "B1000704700000N01303500EA0071000740\r\n";

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           40;
}

QList<CFlightViewDlg*> OpenViews(QWidget& window) {
    return window.findChildren<CFlightViewDlg*>();
}

}  // namespace

TEST(FlightPicture, DrawsTheTrackInItsClimbColourOnTheBackground) {
    IgcFile file;
    file.flight = ReadIgcFlightText(CLIMB_EAST);
    file.seal.result = SealResult::Failed;
    const QSize size(600, 450);
    const FlightViewData data = MakeFlightViewData(file, BAROGRAM_BUCKETS);
    const QImage picture = RenderFlightPicture(data, size);
    ASSERT_EQ(picture.size(), size);

    // The title takes the top 36 pixels, the track all above the barogram; the line goes across
    // the middle of the room the legend and the scale bar leave it.
    const int top = 36;
    const QFont axisFont = BarogramChart({}).axes(Qt::Horizontal).front()->labelsFont();
    const int bottom = size.height() - PictureBarogramHeight(size, axisFont);
    const TrackLayout layout =
        LayOutTrack(QFontMetricsF(QApplication::font()), QRectF(0, top, size.width(), bottom - top),
                    data.track, nullptr);
    const int middle = int(layout.fit.center().y());
    const auto rowHas = [&](int y, QColor colour) {
        for (int x = 0; x < size.width(); ++x)
            if (Near(picture.pixelColor(x, y), colour)) return true;
        return false;
    };
    bool climb = false;
    for (int y = middle - 2; y <= middle + 2; ++y)
        climb = climb || rowHas(y, ClimbColour(ClimbClass::StrongClimb));
    EXPECT_TRUE(climb);
    for (const QPoint at : {QPoint(5, top + 5), QPoint(size.width() / 2, top + 20),
                            QPoint(size.width() - 5, bottom - 5)}) {
        EXPECT_EQ(picture.pixelColor(at), TRACK_BACKGROUND) << at.x() << "," << at.y();
    }
    // The badge in the title's right end says the seal failed.
    EXPECT_TRUE(rowHas(top / 2, SealBadgeOf(SealResult::Failed).background));
}

// However small the picture, its barogram is high enough for whole time labels and title.
TEST(FlightPicture, BarogramKeepsItsTimeLabelsWhole) {
    constexpr std::int32_t START = 10 * 3600 + 55 * 60 + 35;
    const Barogram barogram{.pressure = {{START, 500}, {START + 2 * 3600, 600}}, .gnss = {}};
    for (const QSize size : {QSize(600, 400), QSize(1200, 400), QSize(1200, 900)}) {
        QGraphicsScene scene;
        auto* chart = new BarogramChart(barogram);
        scene.addItem(chart);
        const QFont axisFont = chart->axes(Qt::Horizontal).front()->labelsFont();
        chart->setGeometry(QRectF(0, 0, size.width(), PictureBarogramHeight(size, axisFont)));
        QCoreApplication::sendPostedEvents();
        QStringList shown;
        for (const QGraphicsItem* item : scene.items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text && text->isVisible()) shown << text->toPlainText();
        }
        EXPECT_TRUE(shown.contains(QStringLiteral("UTC"))) << size.width() << "x" << size.height();
        EXPECT_TRUE(shown.contains(QStringLiteral("11:30"))) << shown.join(' ').toStdString();
        for (const QString& text : shown) EXPECT_FALSE(text.contains(QStringLiteral("...")));
        for (const QString& text : shown) EXPECT_FALSE(text.contains(QChar(0x2026)));
    }
}

// The time axis labels a flight of a few seconds as well as a long one, one past midnight too
// (its labels carry the day), and never more labels than the width holds side by side.
TEST(BarogramChart, LabelsTheTimeAxisOfShortAndLongFlights) {
    constexpr std::int32_t START = 10 * 3600 + 55 * 60 + 35;
    constexpr std::int32_t LATE = 22 * 3600 + 30 * 60;
    const struct {
        std::int32_t start, span;
    } flights[] = {{START, 12}, {START, 2 * 3600}, {LATE, 4 * 3600}};
    for (const auto& f : flights) {
        const Barogram barogram{.pressure = {{f.start, 500}, {f.start + f.span, 600}}, .gnss = {}};
        QGraphicsScene scene;
        auto* chart = new BarogramChart(barogram);
        scene.addItem(chart);
        chart->setGeometry(QRectF(0, 0, 600, 300));
        QCoreApplication::sendPostedEvents();
        auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).front());
        ASSERT_NE(axis, nullptr);
        EXPECT_GE(axis->count(), 1) << f.span;
        // Neighbouring labels stand at least their own width apart on the plot.
        const QFontMetricsF metrics(axis->labelsFont());
        const qreal pixelsPerSecond = chart->plotArea().width() / (axis->max() - axis->min());
        const QStringList labels = axis->categoriesLabels();
        for (int i = 1; i < labels.size(); ++i) {
            const qreal apart =
                (axis->endValue(labels[i]) - axis->endValue(labels[i - 1])) * pixelsPerSecond;
            EXPECT_GE(apart, metrics.horizontalAdvance(labels[i]) + metrics.averageCharWidth())
                << labels.join(' ').toStdString();
        }
    }
}

// Holds a background job until the test lets it go.
struct Hold {
    std::promise<void> promise;
    std::shared_future<void> released = promise.get_future().share();
    bool done = false;
    void Release() {
        if (!std::exchange(done, true)) promise.set_value();
    }
    ~Hold() { Release(); }  // before the window, and the view with its jobs, goes
};

class FlightViewTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        QDir().mkpath(DataHome());
        machinePorts->clear();
        Open();
    }

    QString WriteFlight(const std::vector<std::uint8_t>& bytes) {
        const QString path = DataHome() + QStringLiteral("/flight.igc");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // Opens a file of tests/data/igc by File > Open IGC file ...: the one view, or none.
    CFlightViewDlg* OpenDataFlight(const QString& name) {
        dialogs.pickedFile = DataHome() + QLatin1Char('/') + name;
        if (!QFile::copy(QStringLiteral(VTM_TEST_DATA_DIR "/igc/") + name, dialogs.pickedFile))
            return nullptr;
        window->MenuAction(ID_OPEN_IGC)->trigger();
        const QList<CFlightViewDlg*> views = OpenViews(*window);
        return views.size() == 1 ? views.front() : nullptr;
    }
};

TEST_F(FlightViewTest, OpenIgcFileShowsTheFlightWithItsSealState) {
    const std::vector<std::uint8_t> sealed = DefaultFlights(SIM_DEFAULT_SERIAL).front().bytes;
    std::vector<std::uint8_t> broken = sealed;
    broken[broken.size() / 2] ^= 1;
    struct Case {
        const std::vector<std::uint8_t>* bytes;
        const char* badge;
    };
    for (const Case& c : {Case{&sealed, "Seal validated"},
                          Case{&broken, "Seal FAILED\nthe file was changed after it was sealed"}}) {
        dialogs.pickedFile = WriteFlight(*c.bytes);
        window->MenuAction(ID_OPEN_IGC)->trigger();
        const QList<CFlightViewDlg*> views = OpenViews(*window);
        ASSERT_EQ(views.size(), 1);
        CFlightViewDlg* view = views.front();
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->SealBadgeLabel()->text(), QLatin1String(c.badge));
        // The task's distance is ours; the Flights list's is the recorder's.
        int taskRows = 0;
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            if (!label->text().startsWith(QLatin1String("START HOME, TP1, TP2"))) continue;
            ++taskRows;
            EXPECT_TRUE(label->toolTip().contains(QLatin1String("the recorder logged")));
        }
        EXPECT_EQ(taskRows, 1);

        // The barogram's cursor marks the same moment on the track and reads it out.
        const std::int32_t moment = view->BarogramView()->Barogram()->FirstTime() + 600;
        view->BarogramView()->MoveCursorTo(moment);
        ASSERT_TRUE(view->Track()->CursorPoint());
        // The legend names every line it shows; the cursor's has no entry.
        for (QLegendMarker* marker : view->BarogramView()->Barogram()->legend()->markers())
            EXPECT_TRUE(!marker->isVisible() || !marker->label().isEmpty());
        const QString readout = view->CursorReadoutLabel()->text();
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral("^\\d\\d:\\d\\d:\\d\\d UTC   pressure -?\\d+ m   GNSS -?\\d+ m   "
                               "vario [-+]\\d+\\.\\d m/s \\(30 s\\)   speed \\d+ km/h$"))
                .match(readout)
                .hasMatch())
            << readout.toStdString();
        delete view;
    }
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

// The score comes from a thread of its own; the route is drawn when it arrives, and the rule set
// chosen is the next view's too.
TEST_F(FlightViewTest, ShowsTheBestContestRouteUnderTheChosenRules) {
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("triangle.igc"));
    ASSERT_TRUE(view);
    QSignalSpy scored(view, &CFlightViewDlg::Scored);
    ASSERT_TRUE(scored.wait());
    EXPECT_EQ(view->ScoreLabel()->text(),
              QStringLiteral("closed FAI triangle 32.6 km \u00d7 1.6 = 52.1 points (xcontest)"));
    ASSERT_TRUE(view->Track()->Route());
    const TrackRoute& triangle = *view->Track()->Route();
    EXPECT_TRUE(triangle.closed);
    ASSERT_EQ(triangle.points.size(), 5u);  // the closing gap's ends around three corners
    EXPECT_EQ(triangle.names,
              (std::vector<QString>{"closing from", "C1", "C2", "C3", "closing to"}));

    view->RulesBox()->setCurrentText(QStringLiteral("olc"));
    EXPECT_FALSE(view->Track()->Route());
    ASSERT_TRUE(scored.wait());
    EXPECT_EQ(
        view->ScoreLabel()->text(),
        QStringLiteral("classic 32.6 km + 0.3 \u00d7 FAI triangle 32.6 km = 42.3 points (olc)"));
    ASSERT_TRUE(view->Track()->Route());
    EXPECT_FALSE(view->Track()->Route()->closed);
    delete view;

    window->MenuAction(ID_OPEN_IGC)->trigger();
    ASSERT_EQ(OpenViews(*window).size(), 1);
    EXPECT_EQ(OpenViews(*window).front()->RulesBox()->currentText(), QStringLiteral("olc"));
    // Closed while its search runs: the search ends with the view.
    delete OpenViews(*window).front();
}

// The best route found is drawn while the search goes on, "not proven" beside it, until the
// proven one replaces it. The search is held after each better route until the test lets it go.
TEST_F(FlightViewTest, DrawsTheBestRouteSoFarUntilTheProofComes) {
    Hold hold;
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("triangle.igc"));
    ASSERT_TRUE(view);
    QSignalSpy scored(view, &CFlightViewDlg::Scored);
    ASSERT_TRUE(scored.wait());
    view->Scoring()->SetScorer(
        [released = hold.released](const IgcFlight& flight, ScoreOptions options) {
            options.improved = [released, shown = options.improved](const FlightScore& score) {
                shown(score);
                released.wait();
            };
            return ScoreFlight(flight, options);
        });
    view->RulesBox()->setCurrentText(QStringLiteral("olc"));
    const QLabel* score = view->ScoreLabel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return score->text().contains(QLatin1String("classic")); }));
    EXPECT_EQ(score->text(), QStringLiteral("classic 32.6 km \u00d7 1 = 32.6 points (olc), "
                                            "not proven: still searching ..."));
    ASSERT_TRUE(view->Track()->Route());
    EXPECT_EQ(view->Track()->Route()->points.size(), 7u);  // six legs
    EXPECT_EQ(scored.size(), 1);

    hold.Release();
    ASSERT_TRUE(scored.wait());
    EXPECT_EQ(
        score->text(),
        QStringLiteral("classic 32.6 km + 0.3 \u00d7 FAI triangle 32.6 km = 42.3 points (olc)"));
    ASSERT_TRUE(view->Track()->Route());
}

// The Task and Flight tabs say "working it out ..." while their figures are worked out off the
// window's thread, the declared zones already over the track, and show the figures when they come.
TEST_F(FlightViewTest, TheDebriefTabsAreWorkedOutWhileTheWindowIsUp) {
    Hold hold;
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("task-flown.igc"));
    ASSERT_TRUE(view);
    for (BackgroundJob* job : {view->TaskJob(), view->PhasesJob()})
        job->SetHold([released = hold.released] { released.wait(); });
    QCoreApplication::processEvents();
    for (const int tab : {1, 2}) {
        const auto* working = qobject_cast<const QLabel*>(view->Tabs()->widget(tab));
        ASSERT_TRUE(working);
        EXPECT_EQ(working->text(), QStringLiteral("working it out ..."));
    }
    EXPECT_FALSE(view->TaskPane());
    EXPECT_EQ(view->Track()->Overlay().lines.size(), 2u);
    EXPECT_TRUE(view->Track()->Overlay().achieved.isEmpty());
    view->Tabs()->setCurrentIndex(1);

    hold.Release();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->TaskPane() && view->PhasesPane(); }));
    EXPECT_EQ(view->Tabs()->currentWidget(), view->TaskPane());
    EXPECT_EQ(view->Tabs()->widget(2), view->PhasesPane());
    EXPECT_EQ(view->Tabs()->tabText(1), QStringLiteral("&Task"));
    EXPECT_EQ(view->Tabs()->tabText(2), QStringLiteral("&Flight"));
    EXPECT_EQ(view->Track()->Overlay().achieved.size(), 3);
    delete view;
}

// Closed while its tabs are worked out: the work ends with the view and its figures are dropped.
TEST_F(FlightViewTest, ClosingWhileTheTabsAreWorkedOutDropsTheirFigures) {
    Hold hold;
    std::promise<void> started;
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("task-flown.igc"));
    ASSERT_TRUE(view);
    view->TaskJob()->SetHold([&started, released = hold.released] {
        started.set_value();
        released.wait();
    });
    QCoreApplication::processEvents();
    started.get_future().wait();
    hold.Release();
    view->close();  // deleted on close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(OpenViews(*window).isEmpty());
}

// The airspace folder is chosen once in the Airspace tab and kept; the flight is checked against
// it off the window's thread, the airspaces near the track drawn under it, the infringed one
// marked, and choosing a row moves the cursor to its entry.
TEST_F(FlightViewTest, ListsTheAirspacesEnteredAndMovesTheCursorToAnEntry) {
    const QString folder = DataHome() + QStringLiteral("/airspace");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"triangle.txt", "far.txt"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VTM_TEST_DATA_DIR "/airspace/") + name,
                                folder + QLatin1Char('/') + name));
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("triangle.igc"));
    ASSERT_TRUE(view);
    CAirspacePane* pane = view->AirspacePane();
    EXPECT_EQ(pane->FolderLabel()->text(), QStringLiteral("No airspace folder chosen"));
    EXPECT_EQ(pane->List()->model()->rowCount(), 0);

    dialogs.pickedFolder = folder;
    QSignalSpy checked(pane, &CAirspacePane::Checked);
    pane->ChooseButton()->click();
    EXPECT_EQ(pane->StatusLabel()->text(), QStringLiteral("Checking the airspaces ..."));
    ASSERT_TRUE(checked.wait());
    EXPECT_EQ(pane->StatusLabel()->text(),
              QStringLiteral("1 infringement, 1 near miss in 4 airspaces of 2 files; 1 line "
                             "refused (vtm airspace list names them)"));
    const QAbstractItemModel& rows = *pane->List()->model();
    ASSERT_EQ(rows.rowCount(), 3);
    const auto rowText = [&](int row) {
        QStringList cells;
        for (int column = 0; column < rows.columnCount(); ++column)
            cells.append(rows.index(row, column).data().toString());
        return cells.join(QLatin1Char('|'));
    };
    EXPECT_TRUE(rowText(0).startsWith(QStringLiteral("TOWER CTR (D)|10:01:20|10:02:00|")))
        << rowText(0).toStdString();
    EXPECT_EQ(rowText(1).section(QLatin1Char('|'), 3), QString::fromLatin1(AGL_NOT_CHECKED));
    EXPECT_TRUE(rowText(2).startsWith(QStringLiteral("DANGER SOUTH (Q)|")));

    // Drawn: the three along the leg, not the one far away; only the CTR marked.
    const TrackAirspaces& drawn = view->Track()->Airspaces();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn.back().name, QStringLiteral("TOWER CTR"));
    EXPECT_TRUE(drawn.back().infringed);
    EXPECT_FALSE(drawn.front().infringed);
    const QImage track = view->Track()->grab().toImage();
    int marked = 0;
    for (int y = 0; y < track.height(); ++y)
        for (int x = 0; x < track.width(); ++x)
            marked += Near(track.pixelColor(x, y), INFRINGED_AIRSPACE_COLOUR) ? 1 : 0;
    EXPECT_GT(marked, 20);

    pane->List()->setCurrentIndex(rows.index(0, 0));
    EXPECT_TRUE(view->CursorReadoutLabel()->text().startsWith(QStringLiteral("10:01:20 UTC")));
    EXPECT_TRUE(pane->DetailLabel()->text().startsWith(
        QStringLiteral("TOWER CTR (D), from GND to 1500m MSL\ndeepest at ")))
        << pane->DetailLabel()->text().toStdString();
    ASSERT_TRUE(view->Track()->CursorPoint());
    delete view;

    // Kept for the next flight.
    window->MenuAction(ID_OPEN_IGC)->trigger();
    ASSERT_EQ(OpenViews(*window).size(), 1);
    view = OpenViews(*window).front();
    EXPECT_EQ(view->AirspacePane()->FolderLabel()->text(), QDir::toNativeSeparators(folder));
    QSignalSpy again(view->AirspacePane(), &CAirspacePane::Checked);
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(view->AirspacePane()->List()->model()->rowCount(), 3);
    delete view;
}

// The route's points carry the route's own names beside a task's, and names that would fall on
// one another make one label: no two labels overlap and each name is drawn once.
TEST(TrackLabelsTest, NamesOnOneSpotShareOneLabel) {
    FlightTrack track;
    track.x = {-2000, 2000};
    track.y = {-2000, 2000};
    track.bounds = {-2000, -2000, 2000, 2000};
    track.takeOff = track.landing = TrackMark{0, 0};
    track.course = {{0, 0, "START HOME"}, {1113, 1113, "TP1"}, {0, 0, "FINISH HOME"}};
    const auto routeOf = [](bool closed, std::vector<std::size_t> fixes) {
        FlightScore score;
        score.best.flown = true;
        score.best.closed = closed;
        // A fix's number is its place: 0.01° north and east of the take-off each.
        for (const std::size_t fix : fixes)
            score.best.turnpoints.push_back({fix, 0, fix * 0.01, fix * 0.01});
        return score;
    };
    struct Case {
        FlightScore score;
        std::vector<QString> labels;
    };
    const std::vector<Case> cases = {
        // Out along the task's TP1 and back: C2 is where the task's TP1 is, C5 at the landing.
        {routeOf(false, {0, 1, 1, 0, 0}),
         {"Take-off", "Landing / C1 / C4 / C5", "C2 / C3", "START HOME / FINISH HOME", "TP1"}},
        // A closed route's gap ends carry no name; a corner on one keeps its own.
        {routeOf(true, {0, 0, 1, 1, 1}),
         {"Take-off", "Landing / C1", "C2 / C3", "START HOME / FINISH HOME", "TP1"}},
    };
    const QFontMetricsF metrics(QApplication::font());
    const QRectF area(0, 0, 800, 600);
    for (const Case& c : cases) {
        const std::optional<TrackRoute> route = MakeTrackRoute(track, c.score);
        ASSERT_TRUE(route);
        const TrackMapping mapping(track, LayOutTrack(metrics, area, track, &*route).fit, {});
        const std::vector<TrackLabel> labels = TrackLabels(metrics, mapping, track, &*route, area);
        std::vector<QString> texts;
        for (const TrackLabel& label : labels) {
            texts.push_back(label.Text());
            EXPECT_NEAR(label.box.width(), metrics.horizontalAdvance(label.Text()), 0.5);
            for (const TrackLabel& other : labels)
                EXPECT_TRUE(&other == &label || !other.box.intersects(label.box))
                    << label.Text().toStdString() << " on " << other.Text().toStdString();
        }
        EXPECT_EQ(texts, c.labels);
    }
}

// A mark at the pane's edge keeps its label whole inside the pane, the take-off's left of a mark
// at the left end too, and a label moved in onto another joins it.
TEST(TrackLabelsTest, LabelsAtThePanesEdgeStayWhole) {
    struct Case {
        float landingX;
        std::vector<QString> labels;
    };
    const Case cases[] = {
        {2000, {"Take-off", "Landing"}},
        {-2000, {"Take-off / Landing"}},
    };
    const QFontMetricsF metrics(QApplication::font());
    const QRectF area(0, 0, 400, 300);
    for (const Case& c : cases) {
        FlightTrack track;
        track.x = {-2000, 2000};
        track.y = {0, 0};
        track.bounds = {-2000, 0, 2000, 0};
        track.takeOff = TrackMark{-2000, 0};
        track.landing = TrackMark{c.landingX, 0};
        const TrackMapping mapping(track, LayOutTrack(metrics, area, track, nullptr).fit, {});
        std::vector<QString> texts;
        const std::vector<TrackLabel> labels = TrackLabels(metrics, mapping, track, nullptr, area);
        for (const TrackLabel& label : labels) {
            texts.push_back(label.Text());
            EXPECT_TRUE(area.contains(label.box)) << label.Text().toStdString();
            for (const TrackLabel& other : labels)
                EXPECT_TRUE(&other == &label || !other.box.intersects(label.box));
        }
        EXPECT_EQ(texts, c.labels);
    }
}

namespace {

// The part of a widget that its parents leave in sight, in the view's coordinates.
QRect InSight(const QWidget* widget, const QWidget* view) {
    QRect rect(widget->mapTo(view, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent && parent != view;
         parent = parent->parentWidget()) {
        rect &= QRect(parent->mapTo(view, QPoint(0, 0)), parent->size());
    }
    return rect & view->rect();
}

}  // namespace

// On a 1024 x 600 screen with a large font the reason of a failed seal and the score stay in
// sight, whole; the figures below them scroll.
TEST_F(FlightViewTest, SealAndScoreStayInSightOnASmallScreen) {
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("figures.igc"));
    ASSERT_TRUE(view);
    QFont large = view->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    view->setFont(large);
    view->resize(1024, 600);
    QCoreApplication::processEvents();
    ASSERT_LE(view->height(), 600);
    QLabel* badge = view->SealBadgeLabel();
    EXPECT_GE(badge->height(), badge->heightForWidth(badge->width()));
    const std::vector<const QWidget*> shown = {badge, view->RulesBox(), view->ScoreLabel()};
    for (const QWidget* widget : shown) {
        EXPECT_EQ(InSight(widget, view).size(), widget->size())
            << widget->metaObject()->className();
    }
    delete view;
}

// Every tab and button of the view is reached with its own Alt key: no two share one.
TEST_F(FlightViewTest, EachTabAndButtonHasAnAltKeyOfItsOwn) {
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("task-flown.igc"));
    ASSERT_TRUE(view);
    QStringList texts;
    for (const QTabBar* bar : view->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i) texts << bar->tabText(i);
    // Escape closes the view.
    for (const QAbstractButton* button : view->findChildren<QAbstractButton*>())
        if (!button->text().isEmpty() && button->text().remove(QLatin1Char('&')) != "Close")
            texts << button->text();
    std::map<QChar, QString> keys;
    for (const QString& text : texts) {
        const qsizetype at = QString(text).remove(QLatin1String("&&")).indexOf(QLatin1Char('&'));
        ASSERT_GE(at, 0) << text.toStdString();
        const QChar key = QString(text).remove(QLatin1String("&&")).at(at + 1).toLower();
        EXPECT_TRUE(keys.emplace(key, text).second)
            << text.toStdString() << " and " << keys[key].toStdString();
    }
    delete view;
}

// The legend, the score and the scale bar keep clear of the whole track, in a small dialog too.
TEST_F(FlightViewTest, BoxesOverTheTrackLeaveItInSight) {
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("triangle.igc"));
    ASSERT_TRUE(view);
    QSignalSpy scored(view, &CFlightViewDlg::Scored);
    ASSERT_TRUE(scored.wait());
    const FlightTrack& track = view->Track()->Shown();
    for (const QSize size : {QSize(800, 600), QSize(1200, 900)}) {
        view->resize(size);
        QCoreApplication::processEvents();
        const TrackLayout layout = view->Track()->Layout();
        ASSERT_TRUE(layout.legend);
        ASSERT_TRUE(layout.caption);
        const TrackMapping mapping(track, layout.fit, {});
        for (std::size_t i = 0; i < track.Size(); ++i) {
            const QPointF at = mapping.ToPixels(track.x[i], track.y[i]);
            ASSERT_TRUE(view->Track()->rect().contains(at.toPoint()));
            for (const QRectF& box : {*layout.legend, *layout.caption, layout.scaleBar})
                ASSERT_FALSE(box.contains(at)) << size.width() << " point " << i;
        }
    }
    delete view;
}

// A phone tracker's file, whose A record holds no serial, is a flight whose seal fails.
TEST_F(FlightViewTest, AFileWithAShortARecordIsAFlight) {
    CFlightViewDlg* view = OpenDataFlight(QStringLiteral("short-a-record.igc"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(dialogs.warnings.isEmpty());
    EXPECT_TRUE(view->SealBadgeLabel()->text().contains(QLatin1String("maker XSR")));
    delete view;
}

// Neither a missing file nor one of another kind opens an empty view.
TEST_F(FlightViewTest, AFileThatCannotBeReadOrIsNoIgcFileIsAWarning) {
    const std::string html = "<html><body>flight</body></html>\n";
    struct Case {
        QString path;
        const char* reason;
    } const cases[] = {
        {DataHome() + QStringLiteral("/absent.igc"), "No such file or directory"},
        {WriteFlight(std::vector<std::uint8_t>(html.begin(), html.end())), "not an IGC file"},
    };
    for (const Case& c : cases) {
        dialogs.warnings.clear();
        dialogs.warningReasons.clear();
        dialogs.pickedFile = c.path;
        window->MenuAction(ID_OPEN_IGC)->trigger();
        EXPECT_TRUE(OpenViews(*window).isEmpty());
        ASSERT_EQ(dialogs.warnings.size(), 1);
        EXPECT_TRUE(dialogs.warnings.front().contains(c.path));
        EXPECT_EQ(dialogs.warningReasons, QStringList{QLatin1String(c.reason)});
    }
}

TEST_F(FlightViewTest, TheSealCheckOffersTheFlight) {
    dialogs.pickedFile = WriteFlight(DefaultFlights(SIM_DEFAULT_SERIAL).front().bytes);
    for (const bool take : {false, true}) {
        dialogs.takeOffer = take;
        window->MenuAction(ID_VALIDATE_IGC)->trigger();
        EXPECT_EQ(OpenViews(*window).size(), take ? 1 : 0);
    }
    for (CFlightViewDlg* view : OpenViews(*window)) delete view;

    // A file of another kind has no flight to offer.
    const std::string text = "just some notes\n";
    dialogs.pickedFile = WriteFlight(std::vector<std::uint8_t>(text.begin(), text.end()));
    dialogs.warnings.clear();
    window->MenuAction(ID_VALIDATE_IGC)->trigger();
    EXPECT_TRUE(OpenViews(*window).isEmpty());
    EXPECT_EQ(
        dialogs.warnings,
        QStringList{QStringLiteral("IGC file:\n\n%1\n\nvalidating FAILED !\n\nnot an IGC file")
                        .arg(dialogs.pickedFile)});
}
