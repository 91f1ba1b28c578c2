/*
 * Checks the UTF-8 validity test and the conversions between UTF-8 and Latin-1, including
 * characters that Latin-1 lacks. Non-ASCII text is written as byte escapes, so the tests do not
 * depend on the encoding of the source.
 */
#include "core/records/latin1.h"

#include <gtest/gtest.h>

namespace {

TEST(Latin1Test, Utf8Checks) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"plain ASCII", true},       {"M\xC3\xBCnchen", true},  // U+00FC
        {"\xE2\x82\xAC 5", true},                               // U+20AC
        {"\xF0\x9F\x98\x80", true},                             // U+1F600
        {"M\xFCnchen", false},                                  // Latin-1 byte
        {"\xC0\xAF", false},                                    // overlong
        {"\xED\xA0\x80", false},                                // surrogate
        {"\xF4\x90\x80\x80", false},                            // above U+10FFFF
        {"\xE2\x82", false},                                    // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(Latin1Test, ConvertsBothWays) {
    // Letters outside Latin-1 become the nearest ones; what has none becomes "?".
    EXPECT_EQ(Utf8ToLatin1("M\xC3\xBCnchen \xC2\xB0 \xE2\x82\xAC \xF0\x9F\x98\x80."),
              "M\xFCnchen \xB0 EUR ?.");
    // The literal is split because a hex escape takes every hex digit after it: unsplit, "\xBB"
    // followed by "a" would be read as one escape.
    EXPECT_EQ(Utf8ToLatin1("\xC5\xBB"
                           "ar \xC5\x81\xC4\x99"
                           "czna"),
              "Zar Leczna");
    EXPECT_TRUE(
        BeyondLatin1("\xC5\xBB"
                     "ar"));
    EXPECT_FALSE(BeyondLatin1("M\xC3\xBCnchen"));
    EXPECT_EQ(Latin1ToUtf8("M\xFCnchen \xB0\xFF"), "M\xC3\xBCnchen \xC2\xB0\xC3\xBF");
    const std::string all = [] {
        std::string s;
        // Starts at 1 to leave out NUL; the other 255 byte values must survive the trip to UTF-8
        // and back.
        for (int i = 1; i < 256; ++i) s += static_cast<char>(i);
        return s;
    }();
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
}

}  // namespace
