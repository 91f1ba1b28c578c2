/*
 * Generated flights are checked from two sides: as plain text, record by record, and through the
 * program's own reader, seal check and figures. GenerateSealedFlight also returns facts about the
 * flight, such as its landing time and distance, and the tests hold these against what the text
 * itself says. The sealer is tried on a short hand-written body, where the loss of an old seal and
 * the ending of the last line are easy to see.
 */
#include "sim/flight_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/flights/flight_figures.h"
#include "core/flights/seal.h"
#include "sim/igc_sealer.h"

namespace {

// The views point into `text`, so the string behind it must outlive the result. The last line may
// lack its line end: find then gives npos, substr takes the rest and the loop ends. Text that ends
// in a line end yields no extra empty line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return lines;
}

bool Validates(const std::string& text) {
    return SignatureMatches(ReadIgcTextForSeal(text), BuiltInSealKeys());
}

// Reads the two-digit hours, minutes and seconds that follow the B: "B090102" gives 9 * 3600 + 1 *
// 60 + 2 = 32462. The count starts again at midnight.
int Seconds(std::string_view bRecord) {
    auto two = [&](std::size_t at) { return (bRecord[at] - '0') * 10 + (bRecord[at + 1] - '0'); };
    return two(1) * 3600 + two(3) * 60 + two(5);
}

}  // namespace

TEST(FlightGenerator, EveryGeneratedFlightValidates) {
    for (std::uint16_t serial : {1, 2, 36, 500, 999}) {
        for (int number = 1; number <= 3; ++number) {
            const GeneratedIgc flight = GenerateSealedFlight({serial, number, 0});
            EXPECT_TRUE(Validates(flight.text)) << serial << " #" << number;
        }
    }
}

TEST(FlightGenerator, LooksLikeARecordersFlight) {
    const GeneratedIgc flight = GenerateSealedFlight({999, 2, 0});
    EXPECT_EQ(flight.name, "2026-07-02-VTM-0RR-02.IGC");
    const auto lines = Lines(flight.text);
    ASSERT_GT(lines.size(), 20u);
    // The serial is written in base 36 with three digits: 999 = 27 * 36 + 27, and R is the digit
    // 27, hence 0RR.
    EXPECT_TRUE(lines[0].starts_with("AVTM0RR"));

    int hf = 0, hp = 0, i = 0, b = 0, ownL = 0, otherL = 0, g = 0;
    // Lies below every time of day, so the first B record passes the order check.
    int previous = -1;
    bool gSeen = false, afterG = false;
    for (std::string_view line : lines) {
        switch (line[0]) {
            case 'H':
                (line[1] == 'F' ? hf : hp)++;
                break;
            case 'I':
                ++i;
                break;
            case 'B':
                ASSERT_EQ(line.size(), 40u) << line;  // 35 + FXA (3) + SIU (2)
                // Equal times are allowed. The check can only hold for a flight that stays within
                // one day, because Seconds falls back to 0 at midnight.
                EXPECT_GE(Seconds(line), previous);
                previous = Seconds(line);
                ++b;
                break;
            case 'L':
                (line.starts_with("LVTM") ? ownL : otherL)++;
                break;
            case 'G':
                ++g;
                break;
        }
        // Stays true once a line of another kind follows a G record, even if more G records come
        // later.
        afterG = afterG || (gSeen && line[0] != 'G');
        gSeen = gSeen || line[0] == 'G';
    }
    EXPECT_GT(hf, 5);
    EXPECT_EQ(hp, 1);
    EXPECT_EQ(i, 1);
    EXPECT_GT(b, 1000);
    EXPECT_GT(ownL, 0);
    EXPECT_GT(otherL, 0);
    EXPECT_EQ(g, 8);
    EXPECT_FALSE(afterG);                        // G records come last
    EXPECT_EQ(flight.landingSeconds, previous);  // the time of the last B record
    EXPECT_LT(flight.takeOffSeconds + 3600, flight.landingSeconds);
    EXPECT_GT(flight.distanceMetres, 50000u);
    EXPECT_EQ(flight.waypointCount, 4);
    EXPECT_EQ(GenerateSealedFlight({999, 2, 0}).text, flight.text);  // the same every time
}

TEST(FlightGenerator, GrowsToTheAskedSize) {
    const GeneratedIgc flight = GenerateSealedFlight({7, 1, 2'000'000});
    // The size is a lower limit, as the text may run past it.
    EXPECT_GE(flight.text.size(), 2'000'000u);
    EXPECT_TRUE(Validates(flight.text));
}

TEST(IgcSealer, ReplacesOldSealsAndEndsTheLastLine) {
    // The old seal stands in the middle and the last line has no line end, so one body covers both
    // repairs.
    const std::string body = "AVTM00AX\r\nHFDTE010726\r\nB1\r\nGFFFF\r\nLVTMEND";
    const auto sealed = SealIgcTextForSerial(body, 10);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(sealed->starts_with("AVTM00AX\r\nHFDTE010726\r\nB1\r\nLVTMEND\r\nG"));
    EXPECT_TRUE(Validates(*sealed));
    // Sealing again changes nothing: the G records just added are dropped and the same ones are
    // made anew.
    EXPECT_EQ(SealIgcTextForSerial(*sealed, 10), sealed);

    // Sealed with another recorder's key, the file names serial 10 and fails.
    EXPECT_FALSE(Validates(*SealIgcTextForSerial(body, 11)));
    // 0 and 1000 lie just outside the serials that can be sealed; 999 is used with success by the
    // generator tests.
    EXPECT_FALSE(SealIgcTextForSerial(body, 0));
    EXPECT_FALSE(SealIgcTextForSerial(body, 1000));

    // A file from the recorder's folder is served sealed with the recorder's key.
    SimFlight folderFile;
    folderFile.bytes.assign(body.begin(), body.end());
    SealSimFlight(folderFile, 10);
    EXPECT_EQ(std::string(folderFile.bytes.begin(), folderFile.bytes.end()), *sealed);
    SimFlight keyless;
    keyless.bytes.assign(body.begin(), body.end());
    // No key belongs to this serial, so the bytes must stay as they were, old G record included.
    SealSimFlight(keyless, 2024);
    EXPECT_EQ(std::string(keyless.bytes.begin(), keyless.bytes.end()), body);
}

TEST(FlightGenerator, TheThirdFlightPassesMidnightOverItsDeclaredTask) {
    const GeneratedIgc generated = GenerateSealedFlight({999, 3, 0});
    EXPECT_TRUE(Validates(generated.text));
    const IgcFlight flight = ReadIgcFlightText(generated.text);
    EXPECT_EQ(flight.skippedLines, 0u);
    ASSERT_GT(flight.fixes.size(), 1000u);
    EXPECT_LT(flight.fixes.front().time, SECONDS_PER_DAY);
    // Fix times run on past midnight instead of starting again at 0, which is what lets the loop
    // below compare neighbours directly.
    EXPECT_GT(flight.fixes.back().time, SECONDS_PER_DAY);
    for (std::size_t i = 1; i < flight.fixes.size(); ++i) {
        ASSERT_GE(flight.fixes[i].time, flight.fixes[i - 1].time) << i;
    }

    // Take-off, start, two turn points, finish, landing; the glider turned at each point.
    ASSERT_EQ(flight.taskPoints.size(), 6u);
    EXPECT_EQ(flight.taskName, generated.taskName);
    for (const IgcTaskPoint& point : flight.taskPoints) {
        // The task point is turned into a fix in the reader's whole milli-minutes, so that
        // FixDistanceMetres can measure from it. Rounding to the nearest unit avoids the shift
        // that cutting off would give.
        const IgcFix at{0, std::int32_t(std::lround(point.latitude * IGC_MILLI_MINUTES_PER_DEGREE)),
                        std::int32_t(std::lround(point.longitude * IGC_MILLI_MINUTES_PER_DEGREE)),
                        0, 0, true};
        // Larger than any distance on Earth in metres, so the first fix always replaces it.
        double nearest = 1e9;
        for (const IgcFix& fix : flight.fixes)
            nearest = std::min(nearest, FixDistanceMetres(at, fix));
        EXPECT_LT(nearest, 1000.0) << point.name;
    }
    // The task is in kilometres and the generated distance in metres. One per cent is allowed
    // between them: 1000 m on a task of 100 km.
    EXPECT_NEAR(ComputeFigures(flight).taskKm * 1000, generated.distanceMetres,
                generated.distanceMetres * 0.01);
}
