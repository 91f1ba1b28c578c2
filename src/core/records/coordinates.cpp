#include "core/records/coordinates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t CUP_COORDINATE_LIMIT = 20;

std::string FormatCoordinate(float degrees, const char* format, char positive, char negative) {
    const float magnitude = std::fabs(degrees);
    // Truncation in float keeps values outside the int range defined; for every real
    // coordinate "%.0f" of the whole degrees prints what "%d" would.
    const float whole = std::trunc(magnitude);
    const float minutes = (magnitude - whole) * 60.0f;
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(whole), DEGREE_SIGN,
                  static_cast<double>(minutes), degrees < 0.0f ? negative : positive);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The two ends of the axis: "N" and "S" for a latitude, "E" and "W" for a longitude.
struct Axis {
    std::size_t degreeDigits;
    int maxDegrees;
    char positive;
    char negative;
    std::string_view degreesProblem;
};
constexpr Axis LATITUDE{2, 90, 'N', 'S', "degrees beyond 90"};
constexpr Axis LONGITUDE{3, 180, 'E', 'W', "degrees beyond 180"};

constexpr std::string_view INCOMPLETE = "not in the form of a coordinate";
constexpr std::string_view MINUTES_TOO_LARGE = "minutes of 60 or more";

// Degrees from the leading digits, minutes as given, the hemisphere letter last; single
// precision as the record holds it.
ParsedCoordinate Coordinate(int degrees, std::string_view minutesText, char hemisphere,
                            const Axis& axis) {
    if (hemisphere != axis.positive && hemisphere != axis.negative) return {0.0f, INCOMPLETE};
    float minutes = 0.0f;
    const char* end = minutesText.data() + minutesText.size();
    const auto result = std::from_chars(minutesText.data(), end, minutes, std::chars_format::fixed);
    if (minutesText.empty() || !IsDigit(minutesText.front()) || result.ec != std::errc() ||
        result.ptr != end) {
        return {0.0f, INCOMPLETE};
    }
    if (minutes >= 60.0f) return {0.0f, MINUTES_TOO_LARGE};
    // Judged before single precision, which makes 90°00.0001' exactly 90.
    if (degrees > axis.maxDegrees || (degrees == axis.maxDegrees && minutes > 0.0f))
        return {0.0f, axis.degreesProblem};
    const float value = static_cast<float>(degrees) + minutes / 60.0f;
    return {hemisphere == axis.negative ? -value : value, {}};
}

// Whole degrees from the first `digits` characters, or nothing when they are not all digits.
bool LeadingDegrees(std::string_view text, std::size_t digits, int& degrees) {
    if (text.size() < digits) {
        return false;
    }
    degrees = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
        degrees = degrees * 10 + (text[i] - '0');
    }
    return true;
}

ParsedCoordinate ParseCup(std::string_view text, const Axis& axis) {
    if (text.size() >= CUP_COORDINATE_LIMIT) return {0.0f, INCOMPLETE};
    text = TrimBlanks(text);
    int degrees = 0;
    if (text.empty() || !LeadingDegrees(text, axis.degreeDigits, degrees))
        return {0.0f, INCOMPLETE};
    const std::string_view minutes =
        text.substr(axis.degreeDigits, text.size() - axis.degreeDigits - 1);
    return Coordinate(degrees, minutes, text.back(), axis);
}

ParsedCoordinate ParseEditorText(std::string_view text, const Axis& axis) {
    text = TrimBlanks(text);
    // Degrees, two minute digits, four decimals of the minutes, the hemisphere letter.
    constexpr std::size_t MINUTE_DIGITS = 2 + 4;
    int degrees = 0;
    if (text.size() != axis.degreeDigits + MINUTE_DIGITS + 1 ||
        !std::all_of(text.begin(), text.end() - 1, IsDigit) ||
        !LeadingDegrees(text, axis.degreeDigits, degrees)) {
        return {0.0f, INCOMPLETE};
    }
    // The point the mask leaves out goes back between the whole minutes and their decimals.
    const std::string_view digits = text.substr(axis.degreeDigits, MINUTE_DIGITS);
    std::string minutes(digits.substr(0, 2));
    minutes += '.';
    minutes += digits.substr(2);
    return Coordinate(degrees, minutes, text.back(), axis);
}

}  // namespace

std::string FormatLatitude(float degrees) {
    return FormatCoordinate(degrees, "%02.0f%c%07.4f'%c", 'N', 'S');
}

std::string FormatLongitude(float degrees) {
    return FormatCoordinate(degrees, "%03.0f%c%07.4f'%c", 'E', 'W');
}

ParsedCoordinate ParseCupLatitude(std::string_view text) {
    return ParseCup(text, LATITUDE);
}
ParsedCoordinate ParseCupLongitude(std::string_view text) {
    return ParseCup(text, LONGITUDE);
}
ParsedCoordinate ParseLatitudeText(std::string_view text) {
    return ParseEditorText(text, LATITUDE);
}
ParsedCoordinate ParseLongitudeText(std::string_view text) {
    return ParseEditorText(text, LONGITUDE);
}
