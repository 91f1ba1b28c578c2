/*
 * Checks the conversions between text and numbers and the access to fixed-width character fields.
 * Parsing takes the number at the front and ignores what follows it, giving zero when there is
 * none. Formatted and stored text is compared exactly, so one changed digit or padding byte fails
 * a test.
 */
#include "core/common/field_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FieldText, DecimalIntegerLikeTheCLibrary) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // A sign must stand directly before a digit, so "- 5" gives 0, and 4294967295 fits only
    // because the result has 64 bits.
    const Case cases[] = {
        {"", 0},    {"42", 42}, {"  \t-7", -7}, {"+9", 9},    {"12abc", 12},
        {"abc", 0}, {"- 5", 0}, {"3.9", 3},     {"300", 300}, {"4294967295", 4294967295LL},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimalInteger(c.text), c.value) << c.text;
    // Callers keep the value modulo their field width.
    EXPECT_EQ(static_cast<std::uint8_t>(ParseDecimalInteger("300")), 44);
    EXPECT_EQ(static_cast<std::uint8_t>(ParseDecimalInteger("-1")), 255);
    EXPECT_EQ(static_cast<std::uint32_t>(ParseDecimalInteger("-1")), 0xFFFFFFFFu);
}

TEST(FieldText, DecimalRealLikeTheCLibrary) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"", 0.0},      {"8.000000", 8.0}, {" -0.5", -0.5}, {"+.25x", 0.25},
                          {"1e2", 100.0}, {"abc", 0.0},      {"--1", 0.0},    {"7,5", 7.0}};
    for (const Case& c : cases) EXPECT_EQ(ParseDecimalReal(c.text), c.value) << c.text;
    EXPECT_EQ(static_cast<float>(ParseDecimalReal("7.85")), 7.85f);
}

TEST(FieldText, FormatsLikePrintf) {
    EXPECT_EQ(FormatFixed6(8.0f), "8.000000");
    EXPECT_EQ(FormatFixed6(-0.5), "-0.500000");
    // The float nearest to 52.175 lies just below it, which six decimals make visible.
    EXPECT_EQ(FormatFixed6(52.175f), "52.174999");
    EXPECT_EQ(FormatInt(300), "300");
    EXPECT_EQ(FormatInt(static_cast<std::int32_t>(0xFFFFFFFFu)), "-1");
}

TEST(FieldText, FixedWidthFields) {
    char field[4];
    SetFieldText(field, "ABCDEF");
    EXPECT_EQ(std::string(field, 4), "ABCD");
    EXPECT_EQ(FieldText(field), "ABCD");  // full width, no terminator
    SetFieldText(field, "X");
    // The shorter text must zero the rest of the field, or "XBCD" would remain. The explicit
    // length keeps the NULs in the expected string.
    EXPECT_EQ(std::string(field, 4), std::string("X\0\0\0", 4));
    EXPECT_EQ(FieldText(field), "X");
}

}  // namespace
