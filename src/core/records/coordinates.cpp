#include "records/coordinates.h"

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

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

// The decimal number at the start of `text`, up to the first character that cannot continue
// it; 0 when it does not start with a digit or a point.
float LeadingDecimal(std::string_view text) {
    if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) {
        return 0.0f;
    }
    float value = 0.0f;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() ? value : 0.0f;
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

float ParseCup(std::string_view text, std::size_t digits, char negative) {
    if (text.size() >= CUP_COORDINATE_LIMIT) {
        return 0.0f;
    }
    const bool isNegative = !text.empty() && text.back() == negative;
    text = SkipBlanks(text);
    int degrees = 0;
    if (!LeadingDegrees(text, digits, degrees)) {
        return 0.0f;
    }
    const float value = static_cast<float>(degrees) + LeadingDecimal(text.substr(digits)) / 60.0f;
    return isNegative ? -value : value;
}

float ParseEditorText(std::string_view text, std::size_t digits, char negative) {
    const bool isNegative = !text.empty() && text.back() == negative;
    text = SkipBlanks(text);
    int degrees = 0;
    if (!LeadingDegrees(text, digits, degrees)) {
        return 0.0f;
    }
    // Two minute digits, then the decimals of the minutes after a point the mask leaves out.
    const std::string_view rest = text.substr(digits);
    std::string minutes(rest.substr(0, 2));
    minutes += '.';
    minutes += rest.substr(std::min<std::size_t>(2, rest.size()));
    const float value = static_cast<float>(degrees) + LeadingDecimal(minutes) / 60.0f;
    return isNegative ? -value : value;
}

}  // namespace

std::string FormatLatitude(float degrees) {
    return FormatCoordinate(degrees, "%02.0f%c%07.4f'%c", 'N', 'S');
}

std::string FormatLongitude(float degrees) {
    return FormatCoordinate(degrees, "%03.0f%c%07.4f'%c", 'E', 'W');
}

float ParseCupLatitude(std::string_view text) {
    return ParseCup(text, 2, 'S');
}
float ParseCupLongitude(std::string_view text) {
    return ParseCup(text, 3, 'W');
}
float ParseLatitudeText(std::string_view text) {
    return ParseEditorText(text, 2, 'S');
}
float ParseLongitudeText(std::string_view text) {
    return ParseEditorText(text, 3, 'W');
}
