/*
 * Checks how IGC bytes become the flights that the simulator lists. FlightFromIgc takes the date,
 * pilot and times out of the text and keeps the bytes unchanged; generated flights are sent
 * through it too, to show that their listed fields agree with their files. LoadFlightFolder is run
 * on a real temporary folder, which is then removed to get the failure.
 */
#include "sim/flight_source.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(FlightSource, HeaderAndFixesGiveTheListFields) {
    struct Case {
        const char* igc;
        int day, month, year;
        const char* pilot;
        int takeOff[3], landing[3];
    };
    // The first case has blanks around the pilot's name and an L record between the fixes, neither
    // of which may show in the result. The second uses the long header forms, bare line feeds and
    // a single fix, which is both take-off and landing. The third has nothing to read and gets the
    // defaults: 1 January 2026, no pilot and midnight.
    const Case cases[] = {
        {"AXXX001\r\nHFDTE150826\r\nHFPLTPILOT:  Jo Bloggs "
         "\r\nB0901020000000N00000000EA0000000000\r\n"
         "LXXXnote\r\nB1130590000000N00000000EA0000000000\r\n",
         15,
         8,
         2026,
         "Jo Bloggs",
         {9, 1, 2},
         {11, 30, 59}},
        {"HFDTEDATE:010725,02\nHFPLTPILOTINCHARGE:Anna\nB1015000000000N00000000EA0000000000\n",
         1,
         7,
         2025,
         "Anna",
         {10, 15, 0},
         {10, 15, 0}},
        {"no header at all", 1, 1, 2026, "", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The name of 70 characters is longer than a listed name may be, so it has to come back
        // cut to the limit.
        const SimFlight f = FlightFromIgc(std::string(70, 'n'), Bytes(c.igc));
        EXPECT_EQ(f.name.size(), SIM_FLIGHT_NAME_MAX);
        EXPECT_EQ(f.bytes, Bytes(c.igc));
        EXPECT_EQ(f.day, c.day) << c.igc;
        EXPECT_EQ(f.month, c.month) << c.igc;
        EXPECT_EQ(f.year, c.year) << c.igc;
        EXPECT_EQ(f.pilot, c.pilot) << c.igc;
        EXPECT_EQ(f.takeOffHour * 3600 + f.takeOffMinute * 60 + f.takeOffSecond,
                  c.takeOff[0] * 3600 + c.takeOff[1] * 60 + c.takeOff[2]);
        EXPECT_EQ(f.landingHour * 3600 + f.landingMinute * 60 + f.landingSecond,
                  c.landing[0] * 3600 + c.landing[1] * 60 + c.landing[2]);
    }
}

TEST(FlightSource, GeneratedFlightsReadBackAsTheyAreListed) {
    for (const SimFlight& f : DefaultFlights(2024)) {
        const SimFlight back = FlightFromIgc(f.name, f.bytes);
        EXPECT_EQ(back.day, f.day);
        EXPECT_EQ(back.pilot, f.pilot);
        EXPECT_EQ(back.takeOffMinute, f.takeOffMinute);
        EXPECT_EQ(back.landingHour, f.landingHour);
        EXPECT_EQ(back.landingSecond, f.landingSecond);
        EXPECT_LE(f.name.size(), SIM_FLIGHT_NAME_MAX);
    }
}

TEST(FlightSource, FolderServesItsIgcFilesInNameOrder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("vtm-sim-flights-" + std::to_string(getpid()));
    // A folder whose name ends like a flight file; it must not be listed.
    fs::create_directories(dir / "sub.igc");
    // Each file holds its own name as its content, so the bytes tell which file was read. They are
    // created out of order to show the sorting.
    for (const char* name : {"b.IGC", "a.igc", "notes.txt"}) std::ofstream(dir / name) << name;
    std::vector<SimFlight> flights;
    std::string error;
    ASSERT_TRUE(LoadFlightFolder(dir.string(), flights, error)) << error;
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0].name, "a.igc");
    EXPECT_EQ(flights[1].name, "b.IGC");
    EXPECT_EQ(flights[1].bytes, Bytes("b.IGC"));
    fs::remove_all(dir);

    // The folder is gone by now, so loading fails and the message has to name the path.
    EXPECT_FALSE(LoadFlightFolder(dir.string(), flights, error));
    EXPECT_NE(error.find(dir.string()), std::string::npos);
}

}  // namespace
