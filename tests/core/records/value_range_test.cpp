/*
 * Checks which texts count as one number within a range, and how a range describes itself in
 * messages. Blanks around the number are allowed, but anything else besides it is refused.
 */
#include "core/records/value_range.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberInRange, TakesOnlyATextThatIsOneNumberWithinTheRange) {
    // BYTE takes whole numbers only, so even "5.0" and "1e2" are refused. The false in LATITUDE
    // allows fractions, and its unit is added to the text.
    constexpr ValueRange BYTE{0, 255};
    constexpr ValueRange LATITUDE{-90, 90, false, "degrees"};
    struct Case {
        const char* text;
        const ValueRange& range;
        bool taken;
    };
    const Case cases[] = {
        {"255", BYTE, true},
        {" 7\t", BYTE, true},
        {"+7", BYTE, true},
        {"-0", BYTE, true},
        {"256", BYTE, false},
        {"-1", BYTE, false},
        {"0abc", BYTE, false},
        {"", BYTE, false},
        {"5.0", BYTE, false},
        {"1e2", BYTE, false},
        {"0x10", BYTE, false},
        {"+-1", BYTE, false},
        {"18446744073709551617", BYTE, false},  // wraps to 1 modulo 2^64
        {"-90", LATITUDE, true},
        {"51.765625", LATITUDE, true},
        {"90.000001", LATITUDE, false},
        {"1000.5", LATITUDE, false},
        {"nan", LATITUDE, false},
        {"-inf", LATITUDE, false},
        {"1e400", LATITUDE, false},
        {"45,5", LATITUDE, false},
    };
    // Neither wrapping nor overflow may bring a value into range: 18446744073709551617 is 2^64 +
    // 1, and 1e400 is too large for a double.
    for (const Case& c : cases)
        EXPECT_EQ(NumberInRange(c.text, c.range).has_value(), c.taken) << c.text;
    EXPECT_EQ(LATITUDE.Text(), "a number from -90 to 90 degrees");
    EXPECT_EQ(BYTE.Text(), "a whole number from 0 to 255");
}

}  // namespace
