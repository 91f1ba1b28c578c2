// `vtm igc-plot`: the picture of a flight, drawn without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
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
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(bytes[at + i]);
        return value;
    };
    return std::pair(word(16), word(20));
}

}  // namespace

TEST(IgcPlotCommand, WritesAPictureOfTheAskedSize) {
    const std::string out = std::filesystem::temp_directory_path() /
                            ("igc_plot_" + std::to_string(getpid()) + ".png");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    };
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
        std::filesystem::remove(out);
        const ProcessResult result = RunProgram(VTM_CLI_PROGRAM, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << result.err;
        EXPECT_EQ(PngSize(out), c.size) << c.args.size();
    }
    std::filesystem::remove(out);
}
