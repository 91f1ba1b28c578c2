// The flight view's debrief: the Task tab checks the flight against its declaration and the
// Flight tab shows its circling and cruise, each opened from File > Open IGC file.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <numbers>

#include "gui/app/main_dlg.h"
#include "gui/flightview/flight_view_dlg.h"
#include "gui/flightview/phases_pane.h"
#include "gui/flightview/task_pane.h"
#include "gui/flightview/track_widget.h"
#include "window_fixture.h"

// Failures show the texts, not their bytes.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace {

std::vector<QStringList> Rows(const QTableView& table) {
    std::vector<QStringList> rows;
    const QAbstractItemModel& model = *table.model();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) row << model.index(r, c).data().toString();
        rows.push_back(row);
    }
    return rows;
}

QStringList Column(const QTableView& table, int column) {
    QStringList cells;
    for (const QStringList& row : Rows(table)) cells << row.value(column);
    return cells;
}

// Five minutes' glide north at 30 m/s sinking 1 m/s, ten minutes circling right at 15° a second
// climbing 2 m/s, five minutes' glide on: fixes every 2 s from 12:00:00 at 46°N 7°E.
QByteArray ThermalBetweenGlides() {
    QByteArray text = "AXYZ123\r\nHFDTEDATE:010726,01\r\n";
    double east = 0, north = 0, heading = 0, height = 1500;
    const auto addFix = [&](int time) {
        constexpr double METRES_PER_MINUTE = 6371000.0 * std::numbers::pi / 180 / 60;
        const double latitude = 46 * 60 + north / METRES_PER_MINUTE;
        const double longitude =
            7 * 60 + east / (METRES_PER_MINUTE * std::cos(46 * std::numbers::pi / 180));
        const auto altitude = int(std::lround(height));
        text +=
            QString::asprintf("B%02d%02d%02d%02d%05dN%03d%05dEA%05d%05d\r\n", time / 3600,
                              time / 60 % 60, time % 60, int(latitude) / 60,
                              int(std::lround(std::fmod(latitude, 60) * 1000)), int(longitude) / 60,
                              int(std::lround(std::fmod(longitude, 60) * 1000)), altitude, altitude)
                .toLatin1();
    };
    int time = 12 * 3600;
    addFix(time);
    const struct {
        int seconds;
        double speed, turnRate, climb;
    } pieces[] = {{300, 30, 0, -1}, {600, 22, 15, 2}, {300, 30, 0, -1}};
    for (const auto& piece : pieces) {
        for (int s = 0; s < piece.seconds; s += 2) {
            heading += piece.turnRate * 2;
            east += piece.speed * 2 * std::sin(heading * std::numbers::pi / 180);
            north += piece.speed * 2 * std::cos(heading * std::numbers::pi / 180);
            height += piece.climb * 2;
            time += 2;
            addFix(time);
        }
    }
    return text;
}

}  // namespace

class FlightDebriefTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        QDir().mkpath(DataHome());
        machinePorts->clear();
        Open();
    }

    // The one view File > Open IGC file opens on `bytes` once its Task and Flight tabs are
    // filled, or none.
    CFlightViewDlg* OpenFlight(const QByteArray& bytes) {
        dialogs.pickedFile = DataHome() + QStringLiteral("/flight.igc");
        QFile file(dialogs.pickedFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return nullptr;
        file.close();
        window->MenuAction(ID_OPEN_IGC)->trigger();
        const QList<CFlightViewDlg*> views = window->findChildren<CFlightViewDlg*>();
        if (views.size() != 1) return nullptr;
        CFlightViewDlg* view = views.front();
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->TaskPane() && view->PhasesPane(); }));
        return view;
    }
};

// The declared out-and-return, flown: each point with its time, the legs, the speed; no engine
// run; the badges not achieved on a file whose seal fails.
TEST_F(FlightDebriefTest, TaskTabChecksTheDeclaredTask) {
    QFile data(QStringLiteral(VTM_TEST_DATA_DIR "/igc/task-flown.igc"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    CFlightViewDlg* view = OpenFlight(data.readAll());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Tabs()->tabText(1), QStringLiteral("&Task"));
    const CTaskPane* pane = view->TaskPane();
    ASSERT_TRUE(pane);
    const std::vector<QStringList> expected = {
        {"Start", "HOME", "10:01:20", "", "", ""},
        {"TP1", "TURN", "10:09:34", "12.39 km", "0:08:14", "90.3 km/h"},
        {"Finish", "HOME", "10:20:29", "12.39 km", "0:10:55", "68.1 km/h"},
    };
    EXPECT_EQ(Rows(*pane->PointsTable()), expected);
    EXPECT_EQ(pane->SummaryLabel()->text(),
              QStringLiteral("Racing task OUT AND RETURN, 24.79 km\n"
                             "Completed: task time 0:19:09, 77.67 km/h"));
    EXPECT_EQ(pane->EngineLabel()->text(), QStringLiteral("Engine runs: none"));
    // Each badge leg not achieved, then what the observer still checks.
    const QStringList legs = Column(*pane->BadgesTable(), 0);
    const QStringList verdicts = Column(*pane->BadgesTable(), 1);
    ASSERT_GE(legs.size(), 2);
    EXPECT_EQ(legs.front(), QStringLiteral("Silver duration"));
    EXPECT_EQ(legs.back(), QStringLiteral("Official observer"));
    EXPECT_EQ(verdicts.count(QStringLiteral("not achieved")), verdicts.size() - 1);
    EXPECT_TRUE(Column(*pane->BadgesTable(), 3).back().contains(QStringLiteral("calibration")));

    // The zones and the route achieved through them are drawn over the track: the start and
    // finish lines, the turn point's sector, and the line from the start over TURN, 12.39 km
    // east of HOME, back to the finish.
    const TaskOverlay& overlay = view->Track()->Overlay();
    EXPECT_EQ(overlay.lines.size(), 2u);
    EXPECT_EQ(overlay.areas.size(), 1u);
    ASSERT_EQ(overlay.achieved.size(), 3);
    EXPECT_NEAR(overlay.achieved[1].x() - overlay.achieved[0].x(), 12390, 50);
    EXPECT_NEAR(overlay.achieved[2].x(), overlay.achieved[0].x(), 50);
    delete view;
}

// On a 1024 x 600 screen with a doubled font the badge legs' reasons are wrapped whole in their
// rows, not cut short.
TEST_F(FlightDebriefTest, BadgeReasonsShowWholeOnASmallScreen) {
    QFile data(QStringLiteral(VTM_TEST_DATA_DIR "/igc/task-flown.igc"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    CFlightViewDlg* view = OpenFlight(data.readAll());
    ASSERT_TRUE(view);
    QFont large = view->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    view->setFont(large);
    view->resize(1024, 600);
    view->Tabs()->setCurrentWidget(view->TaskPane());
    QCoreApplication::processEvents();
    const QTableView& badges = *view->TaskPane()->BadgesTable();
    constexpr int REASONS = 3;
    // The cell's margins aside, as the item view's delegate keeps them.
    const int margin = badges.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &badges);
    const int width = badges.columnWidth(REASONS) - 2 * (margin + 1);
    const QFontMetrics metrics(badges.font());
    for (int r = 0; r < badges.model()->rowCount(); ++r) {
        const QString reasons = badges.model()->index(r, REASONS).data().toString();
        EXPECT_GE(
            badges.rowHeight(r),
            metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, reasons).height())
            << reasons.toStdString();
    }
    delete view;
}

// An engine run after the start ends the task: not completed, with the run and its climb.
TEST_F(FlightDebriefTest, TaskTabShowsTheEngineRunThatEndedTheTask) {
    QFile data(QStringLiteral(VTM_TEST_DATA_DIR "/igc/task-engine.igc"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    CFlightViewDlg* view = OpenFlight(data.readAll());
    ASSERT_TRUE(view);
    const CTaskPane* pane = view->TaskPane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->SummaryLabel()->text().contains(
        QStringLiteral("\nNot completed: marking distance ")));
    EXPECT_EQ(pane->EngineLabel()->text(),
              QStringLiteral("Engine runs: 10:15:00 to 10:17:00, +120 m"));
    EXPECT_EQ(Column(*pane->PointsTable(), 2),
              (QStringList{"10:01:20", "10:09:34", "not reached"}));
    delete view;
}

// One thermal between two glides: its time, its climb, the glide ratio and speed in cruise.
TEST_F(FlightDebriefTest, FlightTabShowsCirclingAndCruise) {
    CFlightViewDlg* view = OpenFlight(ThermalBetweenGlides());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Tabs()->tabText(2), QStringLiteral("&Flight"));
    const CPhasesPane* pane = view->PhasesPane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(Column(*pane->PhasesTable(), 0), (QStringList{"Cruise", "Circling right", "Cruise"}));
    EXPECT_EQ(pane->Figure(QStringLiteral("Thermals")), QStringLiteral("1"));
    EXPECT_EQ(pane->Figure(QStringLiteral("Average climb")), QStringLiteral("+2.0 m/s"));
    EXPECT_EQ(pane->Figure(QStringLiteral("Height lost in circles")), QStringLiteral("0 m"));
    // The turn is found within seconds of where it starts and ends.
    const QString circling = pane->Figure(QStringLiteral("Time circling"));
    EXPECT_TRUE(circling.startsWith(QStringLiteral("0:09:5")) ||
                circling.startsWith(QStringLiteral("0:10:0")))
        << circling.toStdString();
    EXPECT_TRUE(circling.endsWith(QStringLiteral(" (50 %)"))) << circling.toStdString();
    EXPECT_EQ(pane->Figure(QStringLiteral("Glide ratio in cruise")), QStringLiteral("30"));
    const double speed =
        pane->Figure(QStringLiteral("Speed in cruise")).section(' ', 0, 0).toDouble();
    EXPECT_NEAR(speed, 108, 3);
    delete view;
}
