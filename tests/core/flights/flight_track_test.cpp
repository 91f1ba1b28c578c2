#include "core/flights/flight_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path IGC_DIR = fs::path(VTM_TEST_DATA_DIR) / "igc";

IgcFlight Read(const char* name) {
    std::ifstream in(IGC_DIR / name, std::ios::binary);
    return ReadIgcFlightText(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace

// figures.igc climbs 20 m a fix for six fixes, then sinks 20, 40 and 40 m; the class of a point
// is that of the 30 s after it, and the last three have no 30 s left.
TEST(FlightTrack, ProjectsNorthUpWithTheClimbOfTheNext30Seconds) {
    const IgcFlight flight = Read("figures.igc");
    const FlightTrack track = MakeFlightTrack(flight, ComputeFigures(flight));
    ASSERT_EQ(track.Size(), 12u);
    using C = ClimbClass;
    const std::vector<C> expected = {C::Climb, C::Climb, C::Climb, C::Climb,      C::Climb, C::Climb,
                                     C::Climb, C::Sink,  C::StrongSink, C::Level, C::Level, C::Level};
    EXPECT_EQ(track.climb, expected);
    // 0.100' of latitude a fix is 185.3 m north; the track does not move east.
    EXPECT_NEAR(track.y[4] - track.y[3], 185.3, 0.5);
    EXPECT_NEAR(track.x[11] - track.x[0], 0.0, 0.01);
    ASSERT_TRUE(track.takeOff && track.landing);
    EXPECT_EQ(track.takeOff->y, track.y[2]);   // 10:00:20
    EXPECT_EQ(track.landing->y, track.y[11]);  // 10:01:50
    // The turn point 30' north lies 55.6 km on; the bounds take the course in.
    ASSERT_EQ(track.course.size(), 3u);
    EXPECT_EQ(track.course[1].name, "TURN NORTH");
    EXPECT_NEAR(track.course[1].y - track.course[0].y, 55597, 10);
    EXPECT_EQ(track.bounds.maxY, track.course[1].y);
    EXPECT_EQ(track.PointAt(track.time[5] + 3), 5u);
    EXPECT_EQ(track.PointAt(track.time[0] - 100), 0u);
}

// Between fixes the cursor reads the fix before it; its vario and speed are those of the 30 s
// after it, which the last fixes do not have.
TEST(FlightTrack, CursorReadsOutTheFixAtOrBeforeIt) {
    const IgcFlight flight = Read("figures.igc");
    const FlightTrack track = MakeFlightTrack(flight, ComputeFigures(flight));
    const auto readout = ReadoutAt(track, track.time[3] + 5);
    ASSERT_TRUE(readout);
    EXPECT_EQ(CursorReadoutText(*readout),
              "10:00:30 UTC   pressure 520 m   GNSS 550 m   vario +2.0 m/s (30 s)   speed 67 km/h");
    EXPECT_EQ(CursorReadoutText(*ReadoutAt(track, track.time[11])),
              "10:01:50 UTC   pressure 520 m   GNSS 550 m   vario +0.0 m/s (30 s)   speed -");
    EXPECT_FALSE(ReadoutAt(MakeFlightTrack(Read("no-fixes.igc"), {}), 0));
}

// Eastward over the date line near Fiji: 0.1' of longitude (135.5 m at 43 degrees south) a fix,
// from 179 59.5'E to 179 59.5'W, and a turn point 1' beyond the line. The map spans a few
// kilometres, not the globe, and a route's points land where the track is.
TEST(FlightTrack, AFlightAcrossTheDateLineStaysWhereItIs) {
    constexpr std::int32_t DEGREE = 60000, LATITUDE = -43 * DEGREE;
    const double metresEastPerDegree = 111195 * std::cos(43 * std::numbers::pi / 180);
    IgcFlight flight;
    for (std::int32_t i = 0; i <= 10; ++i) {
        std::int32_t longitude = 179 * DEGREE + 59500 + 100 * i;
        if (longitude > 180 * DEGREE) longitude -= 360 * DEGREE;
        flight.fixes.push_back({36000 + 4 * i, LATITUDE, longitude, 500, 500, true});
    }
    const float lat = -43.0f, east = 179.99f, west = -179.98333f;
    flight.taskPoints = {{lat, east, "TAKEOFF"},
                         {lat, east, "START"},
                         {lat, west, "TP1"},
                         {lat, east, "FINISH"},
                         {lat, east, "LANDING"}};
    const FlightTrack track = MakeFlightTrack(flight, ComputeFigures(flight));
    ASSERT_EQ(track.Size(), 11u);
    for (std::size_t i = 1; i < track.Size(); ++i)
        EXPECT_NEAR(track.x[i] - track.x[i - 1], 135.5, 1) << i;
    EXPECT_NEAR(track.course[1].x - track.course[0].x, (0.01 + 1.0 / 60) * metresEastPerDegree, 5);
    EXPECT_LT(track.bounds.maxX - track.bounds.minX, 2500);
    EXPECT_NEAR(std::abs(track.centreLongitude), 180, 0.001);
    EXPECT_NEAR(track.Project(-43, -179.99).x - track.Project(-43, 179.99).x,
                0.02 * metresEastPerDegree, 2);
}

TEST(FlightTrack, ScaleBarTakesOneTwoOrFiveOfAPowerOfTen) {
    const struct {
        double room;
        double metres;
        const char* text;
    } cases[] = {{0.5, 0, ""},         {1, 1, "1 m"},          {1.9, 1, "1 m"},
                 {450, 200, "200 m"},  {999, 500, "500 m"},    {1000, 1000, "1 km"},
                 {4999, 2000, "2 km"}, {73000, 50000, "50 km"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleBarMetres(c.room), c.metres) << c.room;
        if (c.metres > 0) {
            EXPECT_EQ(DistanceText(c.metres), c.text);
        }
    }
}

TEST(FlightTrack, LeavesOutPositionsNotToBeTrusted) {
    const IgcFlight flight = Read("v-fixes.igc");
    const FlightTrack track = MakeFlightTrack(flight, ComputeFigures(flight));
    EXPECT_EQ(track.Size(), 2u);
    EXPECT_LT(track.bounds.maxY - track.bounds.minY, 1000);  // the V fix is 30' away
    EXPECT_EQ(MakeFlightTrack(Read("no-fixes.igc"), {}).Size(), 0u);
}

// The header names the glider by its type, registration and competition id; a missing part
// leaves no gap.
TEST(FlightTrack, TitleNamesTheGlider) {
    IgcFile file;
    file.flight = ReadIgcFlightText(
        "AXYZ123\r\nHFDTEDATE:010726,01\r\nHFPLTPILOTINCHARGE:Anna Example\r\n"
        "HFGTYGLIDERTYPE:Discus 2b\r\nHFGIDGLIDERID:D-KXAB\r\nHFCIDCOMPETITIONID:AB\r\n");
    EXPECT_EQ(MakeFlightViewData(file, 10).title,
              "2026-07-01   Anna Example   Discus 2b   D-KXAB   AB");
    file.flight.competitionId.clear();
    file.flight.gliderType.clear();
    EXPECT_EQ(MakeFlightViewData(file, 10).title, "2026-07-01   Anna Example   D-KXAB");
}

// Three buckets over 110 s: the lowest and highest point of each in time order, a sinking
// bucket with its high point first.
TEST(FlightTrack, BarogramKeepsTheOutlineOfEachBucket) {
    const Barogram barogram = MakeBarogram(Read("figures.igc"), 3);
    const int t0 = 10 * 3600;
    const std::vector<BarogramPoint> pressure = {{t0, 500},      {t0 + 30, 520}, {t0 + 40, 540},
                                                 {t0 + 70, 600}, {t0 + 80, 620}, {t0 + 110, 520}};
    EXPECT_EQ(barogram.pressure, pressure);
    ASSERT_EQ(barogram.gnss.size(), pressure.size());
    EXPECT_EQ(barogram.gnss[4].altitude, 650);
    EXPECT_TRUE(MakeBarogram(Read("no-fixes.igc"), 3).pressure.empty());
}

// Found by fuzzing: fixes stepping back and forth in time made a new span at every step, so a
// hostile file's barogram kept every fix.
TEST(FlightTrack, BarogramOfFixesOutOfOrderStaysInItsSpans) {
    IgcFlight flight;
    for (int i = 0; i < 40; ++i) {
        const std::int32_t time = 36000 + (i % 2 == 0 ? i : 100 - i);
        flight.fixes.push_back({time, 0, 0, 500 + i, 500 + i, true});
    }
    const Barogram barogram = MakeBarogram(flight, 4);
    EXPECT_LE(barogram.pressure.size(), 8u);
    EXPECT_TRUE(std::is_sorted(barogram.pressure.begin(), barogram.pressure.end(),
                               [](const BarogramPoint& a, const BarogramPoint& b) {
                                   return a.time < b.time;
                               }));
}
