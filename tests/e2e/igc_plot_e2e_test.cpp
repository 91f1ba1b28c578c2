// `vtm igc-plot`: the picture of a flight, drawn without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string SEALED = std::string(VTM_TEST_DATA_DIR) + "/flights/sealed-001.igc";

// The width and height of a PNG file from its header chunk; none when it is not a PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> PngSize(const std::string& path) {
    // A file that does not exist reads as empty and so gives none, which lets the tests use this
    // for "no picture was written" too.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A PNG starts with 8 signature bytes, then the length and the type of the header chunk, 4
    // bytes each. The width follows at byte 16 and the height at 20, so 24 bytes are needed.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        // Most significant byte first: 00 00 04 B0 is 4 * 256 + 176 = 1200. Without the cast, a
        // byte above 7F could be negative where char is signed and spoil the higher bits.
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(bytes[at + i]);
        return value;
    };
    return std::pair(word(16), word(20));
}

// A zig-zag of a few thousand fixes: its routes take more than a microsecond to prove.
std::string ZigZagFlight() {
    std::string text = "AXYZ123\r\nHFDTEDATE:010726,01\r\n";
    for (int i = 0; i < 3000; ++i) {
        // One fix every 4 seconds from 10:00:00; the last, at i = 2999, is at 13:19:56, so the
        // times never pass midnight.
        const int seconds = 10 * 3600 + i * 4;
        const int north = 47 * 60000 + (i * 37) % 900;  // thousandths of a minute
        // The remainders jump back at different steps for north and east, which makes the zig-zag,
        // while i / 3 moves the track slowly eastwards by up to 0.999 minutes.
        const int east = 13 * 60000 + (i * 53) % 1300 + i / 3;
        char line[64];
        // Degrees and thousandths of a minute are printed side by side in fixed widths. For i = 1
        // the line is B1000044700037N01300053EA0150001500.
        std::snprintf(line, sizeof line, "B%02d%02d%02d%02d%05dN%03d%05dEA%05d%05d\r\n",
                      seconds / 3600, seconds / 60 % 60, seconds % 60, north / 60000, north % 60000,
                      east / 60000, east % 60000, 1500, 1500);
        text += line;
    }
    return text;
}

}  // namespace

TEST(IgcPlotCommand, WritesAPictureOfTheAskedSize) {
    // The process id keeps test processes that run at the same time from sharing a file.
    const std::string out =
        std::filesystem::temp_directory_path() / ("igc_plot_" + std::to_string(getpid()) + ".png");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    };
    // Refused arguments and an absent flight both end with 2 and must leave no picture. The size
    // 20x20 is well formed and still refused.
    const Case cases[] = {
        {{"igc-plot", SEALED, out}, 0, std::pair(1200u, 900u)},
        {{"igc-plot", "--size", "640x480", SEALED, out}, 0, std::pair(640u, 480u)},
        {{"igc-plot", "--rules", "olc", SEALED, out}, 0, std::pair(1200u, 900u)},
        {{"igc-plot", "--rules", "fai", SEALED, out}, 2, std::nullopt},
        {{"igc-plot", "--size", "640", SEALED, out}, 2, std::nullopt},
        {{"igc-plot", "--size", "20x20", SEALED, out}, 2, std::nullopt},
        {{"igc-plot", SEALED + ".absent", out}, 2, std::nullopt},
        {{"igc-plot", SEALED}, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        // Without this, a case that should write nothing would find the picture of the case
        // before.
        std::filesystem::remove(out);
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << result.err;
        EXPECT_EQ(PngSize(out), c.size) << c.args.size();
    }
    std::filesystem::remove(out);
}

// A picture does not wait for the route's proof: cut short, it draws the best route found and
// says that it is not proven.
TEST(IgcPlotCommand, DrawsTheBestRouteFoundWhenTheSearchIsCutShort) {
    const std::string base =
        std::filesystem::temp_directory_path() / ("igc_plot_zigzag_" + std::to_string(getpid()));
    const std::string flight = base + ".igc", out = base + ".png";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the program reads it.
    std::ofstream(flight, std::ios::binary) << ZigZagFlight();
    struct Case {
        std::vector<std::string> args;
        bool notProven;
    };
    // The limit of a microsecond stops the search on the zig-zag early; the sealed flight runs
    // with the default limit and is proven. Both must succeed with a picture of the same size, and
    // only the text differs.
    const Case cases[] = {
        {{"igc-plot", "--max-seconds", "0.000001", "--size", "640x480", flight, out}, true},
        {{"igc-plot", "--size", "640x480", SEALED, out}, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(out);
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, c.args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(PngSize(out), std::pair(640u, 480u));
        EXPECT_EQ(result.out.find("not proven") != std::string::npos, c.notProven) << result.out;
    }
    // A limit of zero is refused; it does not mean "no limit" or "no search".
    EXPECT_NE(RunProgram(VTM_CLI_PROGRAM, {"igc-plot", "--max-seconds", "0", SEALED, out}).exitCode,
              0);
    std::filesystem::remove(flight);
    std::filesystem::remove(out);
}
