// The racing and assigned-area task check on flights made in the test, each case at the edge of
// the competition rule it names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/analysis/task_check.h"
#include "flight_maker.h"

namespace {

const RoutePlace HOME{46.0, 7.0};
constexpr double SPEED = 25;  // m/s

RoutePlace At(double east, double north) {
    return Offset(HOME, east, north);
}

CheckPoint Point(const char* name, RoutePlace place, ZoneShape zone) {
    return {name, place.latitude, place.longitude, zone};
}

// Start line of 1 km at home, a turn point 20 km east, a finish 40 km east.
CheckTask StraightTask(ZoneShape turn, ZoneShape finish) {
    return {"straight",
            false,
            0,
            {Point("Start", HOME, ZoneShape::Line(1000)), Point("Turn", At(20000, 0), turn),
             Point("Finish", At(40000, 0), finish)}};
}

// Out to a turn point 20 km east and back to a finish line at home.
CheckTask OutAndReturn(ZoneShape turn) {
    return {"out and return",
            false,
            0,
            {Point("Start", HOME, ZoneShape::Line(1000)), Point("Turn", At(20000, 0), turn),
             Point("Finish", HOME, ZoneShape::Line(1000))}};
}

TaskResult Check(const MadeFlight& made, const CheckTask& task,
                 EarthModel earth = EarthModel::Wgs84) {
    return CheckTaskFlight(made.flight, task, earth);
}

double Legs(const CheckTask& task, EarthModel earth) {
    double metres = 0;
    for (std::size_t k = 1; k < task.points.size(); ++k) {
        const CheckPoint& a = task.points[k - 1];
        const CheckPoint& b = task.points[k];
        metres += EarthDistance(earth, a.latitude, a.longitude, b.latitude, b.longitude);
    }
    return metres;
}

}  // namespace

// Start line: perpendicular to the first leg, crossed in its direction, within its length; the
// time of the crossing interpolated between fixes seven seconds apart.
TEST(TaskCheck, StartLineCrossedInTheFirstLegsDirectionWithinItsLength) {
    struct Case {
        const char* rule;
        std::vector<RoutePlace> route;
        bool started;
        double crossingAfter;  // metres flown from the route's first corner to the crossing
    };
    const std::vector<Case> cases = {
        {"crossed eastward through the point", {At(-2000, 0), At(42000, 0)}, true, 2000},
        {"400 m north of the point, within the 500 m half-length",
         {At(-2000, 400), At(42000, 400)},
         true,
         2000},
        {"600 m north of the point, beyond the line's end",
         {At(-2000, 600), At(42000, 600)},
         false,
         0},
        {"crossed westward only", {At(2000, 0), At(-2000, 0)}, false, 0},
    };
    const CheckTask task = StraightTask(ZoneShape::Cylinder(500), ZoneShape::Cylinder(500));
    for (const Case& c : cases) {
        const MadeFlight made = FlyRoute(c.route, SPEED, 7, 60);
        const TaskResult result = Check(made, task);
        ASSERT_EQ(!result.reached.empty(), c.started) << c.rule;
        if (!c.started) {
            EXPECT_FALSE(result.completed) << c.rule;
            continue;
        }
        EXPECT_NEAR(result.reached[0].time, made.cornerTimes[0] + c.crossingAfter / SPEED, 1)
            << c.rule;
    }
}

// The start that counts is the last valid one before the first turn point is reached.
TEST(TaskCheck, LastStartBeforeTheFirstTurnPointCounts) {
    const MadeFlight made =
        FlyRoute({At(-2000, 0), At(1000, 0), At(-1000, 0), At(42000, 0)}, SPEED, 4, 60);
    const TaskResult result =
        Check(made, StraightTask(ZoneShape::Cylinder(500), ZoneShape::Line(1000)));
    ASSERT_TRUE(result.completed);
    EXPECT_NEAR(result.reached[0].time, made.cornerTimes[2] + 1000 / SPEED, 1);
}

// A turn point is reached when the straight segment between two fixes crosses its zone, even
// with no fix inside; the entry time is interpolated.
TEST(TaskCheck, TurnPointReachedWhenTheSegmentBetweenFixesCrossesIt) {
    struct Case {
        double sideways;
        bool reached;
    };
    // Fixes 1500 m apart; the turn point midway between two of them.
    for (const Case c : {Case{300, true}, Case{700, false}}) {
        const CheckTask task = {"gap",
                                false,
                                0,
                                {Point("Start", HOME, ZoneShape::Line(2000)),
                                 Point("Turn", At(19750, c.sideways), ZoneShape::Cylinder(500)),
                                 Point("Finish", At(40000, 0), ZoneShape::Line(2000))}};
        const MadeFlight made = FlyRoute({At(-2000, 0), At(42000, 0)}, SPEED, 60, 120);
        const TaskResult result = Check(made, task);
        EXPECT_EQ(result.completed, c.reached) << c.sideways;
        if (!c.reached) continue;
        const double entry = 19750 - std::sqrt(500.0 * 500 - c.sideways * c.sideways) + 2000;
        EXPECT_NEAR(result.reached[1].time, made.cornerTimes[0] + entry / SPEED, 1);
    }
}

// FAI sector: 90° about the bisector, pointing away from the course; keyhole: the same sector
// of 10 km joined with a 500 m cylinder.
TEST(TaskCheck, SectorsAndKeyholesAreReachedOnlyWithinTheirShape) {
    struct Case {
        const char* rule;
        ZoneShape zone;
        RoutePlace turn;
        bool reached;
    };
    const std::vector<Case> cases = {
        {"FAI sector, 1 km beyond the point", ZoneShape::FaiSector(20000), At(21000, 0), true},
        {"FAI sector, 100 m short of the point", ZoneShape::FaiSector(20000), At(19900, 0), false},
        {"FAI sector, 42° off the axis", ZoneShape::FaiSector(20000), At(21000, 900), true},
        {"FAI sector, 48° off the axis", ZoneShape::FaiSector(20000), At(21000, 1100), false},
        {"keyhole, 400 m short: in the cylinder", ZoneShape::Keyhole(), At(19600, 0), true},
        {"keyhole, 600 m short: outside both", ZoneShape::Keyhole(), At(19400, 0), false},
        {"keyhole, in the sector beside the cylinder", ZoneShape::Keyhole(), At(25000, 2000), true},
        {"keyhole, 600 m abeam: beside both", ZoneShape::Keyhole(), At(20000, 600), false},
    };
    for (const Case& c : cases) {
        const MadeFlight made = FlyRoute({At(-2000, 0), c.turn, At(-2000, 0)}, SPEED, 4, 60);
        const TaskResult result = Check(made, OutAndReturn(c.zone));
        EXPECT_EQ(result.completed, c.reached) << c.rule;
        EXPECT_EQ(result.reached.size(), c.reached ? 3u : 1u) << c.rule;
    }
}

// Finish ring: entered after the last turn point; the task's distance is the legs between the
// centres less the ring's radius; speed = distance / (finish - start).
TEST(TaskCheck, FinishRingGivesTaskTimeAndSpeedOverTheStatedDistance) {
    const CheckTask task = StraightTask(ZoneShape::Cylinder(500), ZoneShape::Cylinder(3000));
    const MadeFlight made = FlyRoute({At(-2000, 0), At(42000, 0)}, SPEED, 4, 60);
    const TaskResult result = Check(made, task);
    ASSERT_TRUE(result.completed);
    EXPECT_NEAR(result.distanceM, Legs(task, EarthModel::Wgs84) - 3000, 0.01);
    EXPECT_NEAR(result.reached[2].time, made.cornerTimes[0] + 39000 / SPEED, 1);
    ASSERT_TRUE(result.taskTimeS && result.speedKmh);
    EXPECT_DOUBLE_EQ(*result.taskTimeS,
                     std::round(result.reached[2].time) - std::round(result.reached[0].time));
    EXPECT_NEAR(*result.speedKmh, result.distanceM / *result.taskTimeS * 3.6, 1e-9);
    EXPECT_NEAR(*result.speedKmh, SPEED * 3.6, 0.5);
}

// Distances on the FAI sphere of 6371 km when a competition's rules say so, else on WGS84.
TEST(TaskCheck, EarthModelChoosesSphereOrEllipsoid) {
    const CheckTask task = {"meridian",
                            false,
                            0,
                            {Point("Start", {45.5, 7.0}, ZoneShape::Line(1000)),
                             Point("Finish", {46.5, 7.0}, ZoneShape::Line(1000))}};
    EXPECT_NEAR(StatedDistance(task, EarthModel::Sphere),
                FAI_SPHERE_RADIUS_M * std::numbers::pi / 180, 0.001);
    // The meridian arc of WGS84 between 45.5° and 46.5° north (a degree at 46°: 111.151 km).
    EXPECT_NEAR(StatedDistance(task, EarthModel::Wgs84), 111151.3, 1);
}

// Not completed: the legs to the last point reached plus the next leg less the distance that
// remained from the point of best progress; and where and when the task ended.
TEST(TaskCheck, OutlandingScoresTheMarkingDistance) {
    const CheckTask task = StraightTask(ZoneShape::Cylinder(500), ZoneShape::Line(1000));
    const MadeFlight made = FlyRoute({At(-2000, 0), At(30000, 0)}, SPEED, 4, 300);
    const TaskResult result = Check(made, task);
    EXPECT_FALSE(result.completed);
    ASSERT_EQ(result.reached.size(), 2u);
    EXPECT_FALSE(result.taskTimeS);
    const RoutePlace landed = At(30000, 0);
    EXPECT_NEAR(result.markingDistanceM,
                EarthDistance(EarthModel::Wgs84, HOME.latitude, HOME.longitude, landed.latitude,
                              landed.longitude),
                5);
    ASSERT_TRUE(result.bestProgress && result.ended);
    EXPECT_NEAR(result.bestProgress->longitude, At(30000, 0).longitude, 1e-4);
    EXPECT_FALSE(result.reasons.empty());
}

// A run after the start ends the task there; one before the start (a self-launch) does not.
TEST(TaskCheck, EngineRunAfterTheStartEndsTheTask) {
    const CheckTask task = StraightTask(ZoneShape::Cylinder(500), ZoneShape::Line(1000));
    MadeFlight made = FlyRoute({At(-5000, 0), At(42000, 0)}, SPEED, 4, 60);
    // The engine runs from 30 km east of the start for two minutes.
    const auto engineOn = std::int32_t(made.cornerTimes[0] + 35000 / SPEED);
    MadeFlight withEngine = made;
    AddNoise(withEngine.flight, engineOn, engineOn + 120, 800);
    const TaskResult stopped = Check(withEngine, task);
    EXPECT_FALSE(stopped.completed);
    ASSERT_EQ(stopped.engineRuns.size(), 1u);
    EXPECT_NEAR(stopped.markingDistanceM, 30000, 150);
    ASSERT_TRUE(stopped.ended);
    EXPECT_NEAR(stopped.ended->time, engineOn, 4);

    // A self-launch: the engine stops 100 s before the start line at 5 km.
    AddNoise(made.flight, 36000, 36100, 800);
    const TaskResult launched = Check(made, task);
    EXPECT_EQ(launched.engineRuns.size(), 1u);
    EXPECT_TRUE(launched.completed);
}

// Assigned area: the distance is the longest route through one fix of each area in order;
// speed = distance / max(task time, minimum time).
TEST(TaskCheck, AssignedAreaTakesTheLongestRouteAndTheMinimumTime) {
    CheckTask task = {"areas",
                      true,
                      0,
                      {Point("Start", HOME, ZoneShape::Line(1000)),
                       Point("Area 1", At(20000, 0), ZoneShape::Cylinder(5000)),
                       Point("Area 2", At(20000, 20000), ZoneShape::Cylinder(5000)),
                       Point("Finish", HOME, ZoneShape::Cylinder(500))}};
    const std::vector<RoutePlace> route = {At(-2000, 0),     At(16000, 0),     At(24000, 0),
                                           At(19000, 22000), At(21000, 18000), At(0, 0)};
    const MadeFlight made = FlyRoute(route, SPEED, 4, 60);
    const auto metres = [](RoutePlace a, RoutePlace b) {
        return EarthDistance(EarthModel::Wgs84, a.latitude, a.longitude, b.latitude, b.longitude);
    };
    const double longest = metres(HOME, At(24000, 0)) + metres(At(24000, 0), At(19000, 22000)) +
                           metres(At(19000, 22000), HOME) - 500;
    TaskResult result = Check(made, task);
    ASSERT_TRUE(result.completed);
    EXPECT_NEAR(result.markingDistanceM, longest, 100);
    ASSERT_TRUE(result.taskTimeS && result.speedKmh);
    EXPECT_NEAR(*result.speedKmh, result.markingDistanceM / *result.taskTimeS * 3.6, 1e-9);

    task.minTimeS = 4 * 3600;  // longer than the flight: the minimum time counts
    result = Check(made, task);
    ASSERT_TRUE(result.speedKmh);
    EXPECT_NEAR(*result.speedKmh, result.markingDistanceM / task.minTimeS * 3.6, 1e-9);
}

// Assigned area not completed: the longest route through the areas reached, its point in the
// last area chosen for the longest leg toward the next area's point, plus the progress on that
// leg: its length less what remained from the point of best progress. The glider turns 4 km
// beyond Area 1's point and lands 11 km short of Area 2's.
TEST(TaskCheck, AssignedAreaOutlandingAddsTheProgressTowardTheNextArea) {
    const CheckTask task = {"areas",
                            true,
                            3 * 3600,
                            {Point("Start", HOME, ZoneShape::Line(1000)),
                             Point("Area 1", At(20000, 0), ZoneShape::Cylinder(5000)),
                             Point("Area 2", At(20000, 20000), ZoneShape::Cylinder(5000)),
                             Point("Finish", HOME, ZoneShape::Cylinder(500))}};
    const RoutePlace turned = At(24000, 0), landed = At(22000, 9000), area2 = At(20000, 20000);
    const MadeFlight made = FlyRoute({At(-2000, 0), turned, landed}, SPEED, 1, 300);
    const auto metres = [](RoutePlace a, RoutePlace b) {
        return EarthDistance(EarthModel::Wgs84, a.latitude, a.longitude, b.latitude, b.longitude);
    };
    const TaskResult result = Check(made, task);
    EXPECT_FALSE(result.completed);
    ASSERT_EQ(result.reached.size(), 2u);
    const double progress = metres(turned, area2) - metres(landed, area2);
    EXPECT_NEAR(result.progressM, progress, 30);
    EXPECT_NEAR(result.markingDistanceM, metres(HOME, turned) + progress, 30);
    ASSERT_TRUE(result.bestProgress);
    EXPECT_NEAR(result.bestProgress->latitude, landed.latitude, 1e-3);
}

// A declaration in the C records: start and finish lines, 90° sectors at the turn points.
TEST(TaskCheck, DeclarationGivesLinesAndSectors) {
    IgcFlight flight;
    flight.taskName = "DECLARED";
    for (const char* name : {"TAKEOFF", "START", "TP1", "FINISH", "LANDING"}) {
        flight.taskPoints.push_back({46.0f, 7.0f, name});
    }
    const std::optional<CheckTask> task = TaskFromDeclaration(flight);
    ASSERT_TRUE(task);
    ASSERT_EQ(task->points.size(), 3u);
    EXPECT_EQ(task->points[0].name, "START");
    EXPECT_TRUE(task->points[0].zone.line);
    EXPECT_DOUBLE_EQ(task->points[1].zone.outer.halfAngle, 45);
    EXPECT_TRUE(task->points[2].zone.line);
    EXPECT_FALSE(TaskFromDeclaration(IgcFlight{}));
}

// An AAT task file stays an assigned-area task with its minimum time and areas.
TEST(TaskCheck, AatTaskFileKeepsItsAreasAndMinimumTime) {
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "areas.tsk";
    std::ofstream(path) << R"(<Task type="AAT" aat_min_time="10800">
  <Point type="Start"><Waypoint name="A"><Location latitude="46.0" longitude="7.0"/></Waypoint>
    <ObservationZone type="Line" length="2000"/></Point>
  <Point type="Area"><Waypoint name="B"><Location latitude="46.0" longitude="7.3"/></Waypoint>
    <ObservationZone type="Cylinder" radius="20000"/></Point>
  <Point type="Finish"><Waypoint name="A"><Location latitude="46.0" longitude="7.0"/></Waypoint>
    <ObservationZone type="Cylinder" radius="1000"/></Point>
</Task>
)";
    const TaskSource source = TaskFromFile(path);
    ASSERT_TRUE(source.task) << source.problem;
    EXPECT_TRUE(source.task->assignedArea);
    EXPECT_EQ(source.task->minTimeS, 10800);
    ASSERT_EQ(source.task->points.size(), 3u);
    EXPECT_DOUBLE_EQ(source.task->points[1].zone.outer.radius, 20000);
    EXPECT_DOUBLE_EQ(source.task->points[0].zone.outer.radius, 1000);
    std::filesystem::remove(path);
}
