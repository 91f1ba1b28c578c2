/*
 * Checks that a 32-bit mask of debug options survives the trip through its text file, and pins how
 * such text is parsed. The written file is compared with a golden file before it is read back, so
 * matching mistakes in writer and reader cannot cancel out. The parser is then run on loose and
 * malformed lines.
 */
#include "core/records/debug_options.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t Bit(int n) {
    return 1u << n;
}

class DebugOptionsTest : public TempFolderTest {};

TEST_F(DebugOptionsTest, FileMatchesTheGoldenAndReadsBackToItsMask) {
    const std::uint32_t mask = Bit(0) | Bit(9) | Bit(24) | Bit(30);
    const std::filesystem::path file = dir_ / DEBUG_OPTIONS_FILE_NAME;
    ASSERT_TRUE(WriteDebugOptionsFile(file, mask).ok());
    EXPECT_EQ(ReadWholeFile(file), Golden("VtmDebug_four.txt"));

    std::uint32_t read = 0;
    ASSERT_EQ(ReadDebugOptionsFile(file, read), 1);
    EXPECT_EQ(read, mask);
}

TEST_F(DebugOptionsTest, LinesSetBitsByTheirSecondToken) {
    struct Case {
        const char* text;
        std::uint32_t mask;
    };
    // Numbers wrap modulo 32, so -1 sets bit 31, and a single leading slash is enough to switch a
    // line off.
    const Case cases[] = {
        {"DBG_IGC\t\t8\n", Bit(8)},
        {"//DBG_IGC\t\t8\n", 0},
        {"/anything 8\n", 0},
        {"DBG_IGC\n", 0},                 // a single token
        {"SOMETHING_ELSE 40\n", Bit(8)},  // the name is not looked at; 40 modulo 32
        {"  DBG_NMEA \t 9   trailing\n", Bit(9)},
        {"DBG_CMD\t\t13\r\nDBG_RSA\t\t\r\n", Bit(13)},  // CR LF ends; no number after the name
        {"A x\n", Bit(0)},                              // no leading digits: 0
        {"A -1\n", Bit(31)},
        {"A 1\nB 2", Bit(1) | Bit(2)},  // the last line needs no line end
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDebugOptions(c.text), c.mask) << c.text;
}

TEST_F(DebugOptionsTest, AMissingFileLeavesTheMask) {
    // Starts nonzero so that a mask cleared on failure would show.
    std::uint32_t mask = 7;
    EXPECT_EQ(ReadDebugOptionsFile(dir_ / "missing.txt", mask), -1);
    EXPECT_EQ(mask, 7u);
}

}  // namespace
