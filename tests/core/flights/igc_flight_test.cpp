#include "core/flights/igc_flight.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/flights/flight_figures.h"

namespace fs = std::filesystem;

namespace {

const fs::path IGC_DIR = fs::path(VTM_TEST_DATA_DIR) / "igc";

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

IgcFlight Read(const char* name) {
    return ReadIgcFlightText(Slurp(IGC_DIR / name));
}

std::vector<std::int32_t> Times(const IgcFlight& flight) {
    std::vector<std::int32_t> times;
    for (const IgcFix& fix : flight.fixes) times.push_back(fix.time);
    return times;
}

}  // namespace

TEST(IgcFlightReader, ReadsTheHeaderAndTheDeclaredTask) {
    const IgcFlight flight = Read("figures.igc");
    EXPECT_EQ(flight.manufacturerCode, "XYZ");
    EXPECT_EQ(flight.recorderId, "123");
    ASSERT_TRUE(flight.date);
    EXPECT_EQ(flight.date->year, 2026);
    EXPECT_EQ(flight.date->month, 7);
    EXPECT_EQ(flight.date->day, 1);
    EXPECT_EQ(flight.pilot, "Anna Example");
    EXPECT_EQ(flight.copilot, "Ben Sample");
    EXPECT_EQ(flight.gliderType, "Discus 2b");
    EXPECT_EQ(flight.gliderId, "D-KX51");
    EXPECT_EQ(flight.competitionId, "K5");
    EXPECT_EQ(flight.competitionClass, "Club");
    EXPECT_EQ(flight.taskName, "Out and return");
    EXPECT_EQ(flight.taskDeclared, "010726080000");  // a badge's declaration must precede take-off
    ASSERT_EQ(flight.taskPoints.size(), 5u);
    EXPECT_EQ(flight.taskPoints[2].name, "TURN NORTH");
    EXPECT_FLOAT_EQ(flight.taskPoints[2].latitude, 47.5f);
    EXPECT_FLOAT_EQ(flight.taskPoints[2].longitude, 13.0f);
    EXPECT_EQ(flight.skippedLines, 0u);

    const IgcFix& fix = flight.fixes.at(3);
    EXPECT_EQ(fix.time, 10 * 3600 + 30);
    EXPECT_DOUBLE_EQ(fix.Latitude(), 47 + 0.1 / 60);
    EXPECT_DOUBLE_EQ(fix.Longitude(), 13.0);
    EXPECT_TRUE(fix.valid);
    EXPECT_EQ(fix.pressureAltitude, 520);
    EXPECT_EQ(fix.gnssAltitude, 550);
}

TEST(IgcFlightReader, ExtensionsTakeTheirBytesFromEachFix) {
    const IgcFlight flight = Read("extensions.igc");
    ASSERT_EQ(flight.extensions.size(), 2u);
    EXPECT_EQ(flight.extensions[0].code, "FXA");
    EXPECT_EQ(flight.extensions[0].first, 36);
    EXPECT_EQ(flight.extensions[0].last, 38);
    EXPECT_EQ(flight.extensions[1].code, "ENL");
    EXPECT_EQ(flight.extensions[1].first, 39);
    EXPECT_EQ(flight.extensions[1].last, 41);
    const std::vector<std::int32_t> expected = {12, 34, 7, -5, 15, IGC_NO_VALUE};
    EXPECT_EQ(flight.extensionValues, expected);
    EXPECT_EQ(flight.fixes.size(), 3u);
    EXPECT_EQ(flight.skippedLines, 0u);
}

TEST(IgcFlightReader, AnExtensionTooWideForANumberHasNoValue) {
    const IgcFlight flight = ReadIgcFlightText(
        "I013646WID\r\n"
        "B1000004700000N01300000EA0050000530" "21474836470\r\n"
        "B1000044700100N01300000EA0050100531" "02147483647\r\n");
    const std::vector<std::int32_t> expected = {IGC_NO_VALUE, 2147483647};
    EXPECT_EQ(flight.extensionValues, expected);
}

TEST(IgcFlightReader, FixRules) {
    struct Case {
        const char* file;
        std::size_t fixes, validFixes, skipped;
        std::vector<std::int32_t> times;
    };
    const Case cases[] = {
        {"v-fixes.igc", 3, 2, 0, {36000, 36010, 36020}},
        // Past midnight the clock goes on; a step back of a second is no new day.
        {"midnight.igc", 4, 4, 0, {86390, 86398, 86406, 86405}},
        {"malformed.igc", 3, 3, 6, {36000, 36016, 36024}},
        {"no-fixes.igc", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const IgcFlight flight = Read(c.file);
        const FlightFigures figures = ComputeFigures(flight);
        EXPECT_EQ(figures.fixes, c.fixes) << c.file;
        EXPECT_EQ(figures.validFixes, c.validFixes) << c.file;
        EXPECT_EQ(flight.skippedLines, c.skipped) << c.file;
        EXPECT_EQ(Times(flight), c.times) << c.file;
    }
    EXPECT_EQ(Read("malformed.igc").fixes.at(1).pressureAltitude, -10);
    EXPECT_DOUBLE_EQ(Read("midnight.igc").fixes.at(0).Latitude(), -47.0);
    EXPECT_DOUBLE_EQ(Read("midnight.igc").fixes.at(0).Longitude(), 170.0);
}

// Found by fuzzing: a date cut short threw out of the reader.
TEST(IgcFlightReader, ADateCutShortIsASkippedLine) {
    for (const char* line : {"HFDTE0", "HFDTEDATE:01", "HFDTE0107", "HFDTEDATE:01072"}) {
        const IgcFlight flight = ReadIgcFlightText(std::string(line) + "\r\n");
        EXPECT_FALSE(flight.date) << line;
        EXPECT_EQ(flight.skippedLines, 1u) << line;
    }
}

TEST(IgcFlightReader, PiecesOfAnySizeReadAsTheWhole) {
    for (const char* name : {"figures.igc", "malformed.igc", "extensions.igc"}) {
        const std::string text = Slurp(IGC_DIR / name);
        const IgcFlight whole = ReadIgcFlightText(text);
        for (std::size_t size : {1u, 2u, 7u, 36u}) {
            IgcFlightReader reader;
            for (std::size_t at = 0; at < text.size(); at += size) {
                reader.Feed(std::string_view(text).substr(at, size));
            }
            const IgcFlight pieces = reader.Finish();
            EXPECT_EQ(Times(pieces), Times(whole)) << name << " " << size;
            EXPECT_EQ(pieces.skippedLines, whole.skippedLines) << name << " " << size;
            EXPECT_EQ(pieces.extensionValues, whole.extensionValues) << name << " " << size;
            EXPECT_EQ(pieces.taskPoints.size(), whole.taskPoints.size()) << name << " " << size;
        }
    }
    // A last line without its line end is still a fix.
    EXPECT_EQ(ReadIgcFlightText("AXYZ123\r\nB1000004700000N01300000EA0050000530").fixes.size(), 1u);
}

// The values below are worked out by hand from the fixture (see tests/data/igc/README.md): a
// window runs from a fix to the first fix 30 s later, here three fixes on.
TEST(FlightFigures, OfAHandMadeFlight) {
    const FlightFigures f = ComputeFigures(Read("figures.igc"));
    EXPECT_EQ(f.fixes, 12u);
    EXPECT_EQ(f.validFixes, 12u);
    EXPECT_EQ(f.firstFix, 36000);
    EXPECT_EQ(f.lastFix, 36110);
    // From 10:00:10 two of the next three legs move: 370.6 m in 30 s, 44.5 km/h; the window
    // from 10:00:00 holds one, 22.2 km/h. The movement starts at 10:00:20. The glider never
    // rests a minute (it sinks 100 m in the last 30 s): the flight ends at the last fix.
    EXPECT_EQ(f.takeOff, 36020);
    EXPECT_EQ(f.landing, 36110);
    EXPECT_EQ(f.flightTimeS, 90);
    EXPECT_EQ(f.maxPressureAltitude, 620);
    EXPECT_EQ(f.minPressureAltitude, 500);
    EXPECT_EQ(f.maxGnssAltitude, 650);
    EXPECT_EQ(f.minGnssAltitude, 530);
    ASSERT_TRUE(f.bestClimb30s && f.worstSink30s);
    EXPECT_NEAR(*f.bestClimb30s, 2.0, 1e-6);          // 60 m in 30 s while moving
    EXPECT_NEAR(*f.worstSink30s, -100 / 30.0, 1e-6);  // 620 m down to 520 m
    // Six legs of 0.100' of latitude, 1853.25 m a minute on a sphere of radius 6371 km.
    EXPECT_NEAR(f.trackKm, 0.6 * 1.85325, 0.0005);
    EXPECT_EQ(f.taskNames, (std::vector<std::string>{"START HOME", "TURN NORTH", "FINISH HOME"}));
    EXPECT_NEAR(f.taskKm, 2 * 55.5975, 0.01);  // 30' there and back
}

TEST(FlightFigures, NoFixesGiveZeroFigures) {
    const FlightFigures f = ComputeFigures(Read("no-fixes.igc"));
    EXPECT_EQ(f.fixes, 0u);
    EXPECT_FALSE(f.firstFix || f.takeOff || f.landing || f.maxPressureAltitude || f.bestClimb30s);
    EXPECT_EQ(f.flightTimeS, 0);
    EXPECT_EQ(f.trackKm, 0.0);
    EXPECT_TRUE(f.taskNames.empty());
}

TEST(FlightFigures, VFixesLeaveTheTrackAlone) {
    // The V fix lies 30' north; the track is the 0.100' between the two valid fixes.
    EXPECT_NEAR(ComputeFigures(Read("v-fixes.igc")).trackKm, 0.1 * 1.85325, 0.0005);
}

TEST(IgcFile, ReadsFlightAndSealInOnePass) {
    const IgcFile sealed = ReadIgcFile(fs::path(VTM_TEST_DATA_DIR) / "flights" / "sealed-001.igc");
    EXPECT_EQ(sealed.seal.result, SealResult::Validated);
    EXPECT_EQ(sealed.flight.pilot, "Anna Example");
    EXPECT_EQ(ReadIgcFile(IGC_DIR / "figures.igc").seal.result, SealResult::OtherMaker);
    EXPECT_EQ(ReadIgcFile(IGC_DIR / "absent.igc").seal.result, SealResult::Unreadable);
}

// A phone tracker's A record holds a maker code and no serial: the flight is read all the same,
// and only its seal fails.
TEST(IgcFile, AShortARecordIsAFlightWhoseSealFails) {
    const IgcFile phone = ReadIgcFile(IGC_DIR / "short-a-record.igc");
    EXPECT_TRUE(HoldsFlight(phone));
    EXPECT_EQ(phone.flight.manufacturerCode, "XSR");
    EXPECT_EQ(phone.flight.fixes.size(), 3u);
    EXPECT_EQ(phone.flight.skippedLines, 0u);
    EXPECT_EQ(phone.seal.result, SealResult::OtherMaker);
    EXPECT_EQ(phone.seal.maker, "XSR");

    EXPECT_TRUE(HoldsFlight(ReadIgcFile(IGC_DIR / "no-fixes.igc")));
    EXPECT_FALSE(HoldsFlight(ReadIgcFile(IGC_DIR / "absent.igc")));
    const fs::path dir = fs::temp_directory_path() / ("igc_flight_a_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "page.igc", std::ios::binary) << "<html>\r\n</html>\r\n";
    EXPECT_FALSE(HoldsFlight(ReadIgcFile(dir / "page.igc")));
    // B records make a flight of a file that does not begin with an A record.
    std::ofstream(dir / "headless.igc", std::ios::binary)
        << "B1000004700000N01300000EA0000000530\r\n";
    EXPECT_TRUE(HoldsFlight(ReadIgcFile(dir / "headless.igc")));
    fs::remove_all(dir);
}

// A line beyond the limit is skipped and counted, whatever comes around it; the seal fails.
TEST(IgcFile, OverLongLinesAreSkippedAndCounted) {
    const std::string over(IGC_LINE_LIMIT + 1, 'B');
    const std::string text = "AVTM001\r\nHFPLTPILOTINCHARGE:Anna\r\n" + over + "\r\n" +
                             "B1200004728000N00832000EA0040000450\r\n" + over;
    const IgcFlight flight = ReadIgcFlightText(text);
    EXPECT_EQ(flight.pilot, "Anna");
    EXPECT_EQ(flight.fixes.size(), 1u);
    EXPECT_EQ(flight.skippedLines, 2u);

    const fs::path dir = fs::temp_directory_path() / ("igc_flight_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "long.igc", std::ios::binary) << text;
    const IgcFile file = ReadIgcFile(dir / "long.igc");
    EXPECT_EQ(file.seal.result, SealResult::LineTooLong);
    EXPECT_EQ(file.flight.skippedLines, 2u);
    ASSERT_EQ(::mkfifo((dir / "fifo.igc").c_str(), 0600), 0);
    const IgcFile fifo = ReadIgcFile(dir / "fifo.igc");
    EXPECT_EQ(fifo.seal.result, SealResult::Unreadable);
    EXPECT_EQ(SealReasonText(fifo.seal), "not a regular file");
    fs::remove_all(dir);
}
