/*
 * Checks formatting and parsing of coordinates with tables, then joins the two in a round trip.
 * Formatted text has zero-padded degrees, minutes to four decimals and a hemisphere letter, with
 * south and west negative as numbers. The parsers return the degrees together with a problem text,
 * which is empty on success.
 */
#include "core/records/coordinates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The texts hold the Latin-1 degree sign; "~" stands for it in the table.
std::string WithDegreeSign(std::string text) {
    for (char& c : text) {
        if (c == '~') c = DEGREE_SIGN;
    }
    return text;
}

TEST(CoordinatesTest, FormatsLatitudeAndLongitude) {
    struct Case {
        float value;
        bool latitude;
        const char* expected;
    };
    const Case cases[] = {
        {52.175f, true, "52~10.5000'N"},
        {-0.5f, true, "00~30.0000'S"},
        {-45.0f, true, "45~00.0000'S"},
        {0.0f, true, "00~00.0000'N"},
        {20.5f, false, "020~30.0000'E"},
        {-7.5f, false, "007~30.0000'W"},
        // Single precision shows through: -179.99f is -179.990005...
        {-179.99f, false, "179~59.4003'W"},
        // Minutes within 0.00005 of 60 round to 60.0000 and do not carry into the degrees.
        {0.9999995f, true, "00~60.0000'N"},
        {-1.9999995f, false, "001~60.0000'W"},
    };
    for (const Case& c : cases) {
        const std::string text = c.latitude ? FormatLatitude(c.value) : FormatLongitude(c.value);
        EXPECT_EQ(text, WithDegreeSign(c.expected)) << c.value;
        // Three degree digits, the sign, seven characters of minutes, the apostrophe and the
        // letter make 13 for a longitude, within the bound of 15.
        EXPECT_LE(text.size(), 15u);
    }
}

TEST(CoordinatesTest, ParsesCupFieldsAndEditorTexts) {
    using Parser = ParsedCoordinate (*)(std::string_view);
    const Parser cupLat = ParseCupLatitude;
    const Parser cupLon = ParseCupLongitude;
    const Parser editLat = ParseLatitudeText;
    const Parser editLon = ParseLongitudeText;
    const std::string_view FORM = "not in the form of a coordinate";
    const std::string_view MINUTES = "minutes of 60 or more";
    struct Case {
        Parser parse;
        const char* text;
        float expected;
        std::string_view problem;
    };
    // CUP fields have a decimal point in the minutes: 5110.500N is 51 + 10.5 / 60 = 51.175. Editor
    // texts have none, and their last four digits are decimals: 52105000N is 52 + 10.5 / 60 =
    // 52.175. Minutes are judged before degrees, so 95700000N, wrong in both, reports its 70
    // minutes.
    const Case cases[] = {
        {cupLat, "5110.500N", 51.175f, {}},
        {cupLat, "5110.500S", -51.175f, {}},
        {cupLat, "  \t4530.000N ", 45.5f, {}},
        {cupLon, "00730.000W", -7.5f, {}},
        {cupLon, "01630.000E", 16.5f, {}},
        {cupLat, "5110N", 51.0f + 10.0f / 60.0f, {}},
        {cupLat, "9000.000S", -90.0f, {}},
        {cupLon, "18000.000E", 180.0f, {}},
        {cupLat, "5110.5000000000000N", 51.175f, {}},  // 19 characters
        {cupLat, "5110.50000000000000N", 0.0f, FORM},  // 20 characters
        {cupLat, "", 0.0f, FORM},
        {cupLat, "N", 0.0f, FORM},
        {cupLat, "51N", 0.0f, FORM},
        {cupLat, "AB10.500N", 0.0f, FORM},
        {cupLon, "0A730.000E", 0.0f, FORM},
        {cupLat, "5110.500E", 0.0f, FORM},
        {cupLat, "5110.5x0N", 0.0f, FORM},
        {cupLat, "5160.000N", 0.0f, MINUTES},
        {cupLat, "9000.001N", 0.0f, "degrees beyond 90"},
        {cupLat, "9999.999N", 0.0f, MINUTES},
        {cupLon, "18000.001W", 0.0f, "degrees beyond 180"},
        {cupLon, "99959.999E", 0.0f, "degrees beyond 180"},
        {editLat, "52105000N", 52.175f, {}},
        {editLat, "45000000S", -45.0f, {}},
        {editLat, " 52105000N", 52.175f, {}},
        {editLon, "020300000E", 20.5f, {}},
        {editLon, "007300000W", -7.5f, {}},
        {editLat, "95700000N", 0.0f, MINUTES},
        {editLat, "95000000N", 0.0f, "degrees beyond 90"},
        {editLat, "90000001S", 0.0f, "degrees beyond 90"},
        {editLon, "190700000W", 0.0f, MINUTES},
        {editLon, "180000001E", 0.0f, "degrees beyond 180"},
        {editLat, "5210500_N", 0.0f, FORM},
        {editLat, "52105000_", 0.0f, FORM},
        {editLat, "", 0.0f, FORM},
        {editLat, "  N", 0.0f, FORM},
    };
    for (const Case& c : cases) {
        const ParsedCoordinate parsed = c.parse(c.text);
        EXPECT_EQ(parsed.problem, c.problem) << c.text;
        // Degrees are compared just for rows that parse; the 0.0f in the failing rows is not
        // checked.
        if (c.problem.empty()) {
            EXPECT_FLOAT_EQ(parsed.degrees, c.expected) << c.text;
        }
    }
}

TEST(CoordinatesTest, EditorTextOfAFormattedValueReadsBack) {
    for (const float value : {52.175f, -33.8765f, 0.0125f}) {
        std::string text;
        // Dropping the punctuation turns the formatted form into the editor's: 52~10.5000'N
        // becomes 52105000N.
        for (char c : FormatLatitude(value)) {
            if ((c >= '0' && c <= '9') || c == 'N' || c == 'S') text += c;
        }
        // Rounding to four decimals of a minute costs up to 0.00005 / 60, about 8.3e-7 degrees,
        // and floats near 52 lie about 3.8e-6 apart, so exact equality can't be asked for.
        EXPECT_NEAR(ParseLatitudeText(text).degrees, value, 1e-5) << text;
    }
}

}  // namespace
