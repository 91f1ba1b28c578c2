#include "core/common/field_text.h"

#include <charconv>
#include <cstring>

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips leading blanks and one sign; returns true for a minus.
bool TakeSign(std::string_view& text) {
    while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
    if (text.empty() || (text.front() != '-' && text.front() != '+')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

}  // namespace

std::int64_t ParseDecimalInteger(std::string_view text) {
    const bool negative = TakeSign(text);
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return static_cast<std::int64_t>(negative ? 0 - value : value);
}

double ParseDecimalReal(std::string_view text) {
    const bool negative = TakeSign(text);
    // A second sign after the first is no number, as with strtod.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return 0.0;
    double value = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{})
        return 0.0;
    return negative ? -value : value;
}

std::string FormatInt(std::int32_t value) {
    return std::to_string(value);
}

std::string FormatFixed6(double value) {
    char buffer[512];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (error != std::errc{}) return "0.000000";
    return std::string(buffer, end);
}

std::string FieldText(const char* field, std::size_t width) {
    const void* end = std::memchr(field, '\0', width);
    return std::string(field, end ? static_cast<const char*>(end) - field : width);
}

void SetFieldText(char* field, std::size_t width, std::string_view text) {
    const std::size_t length = text.size() < width ? text.size() : width;
    // An empty view may carry a null pointer, which memcpy must not get even for no bytes.
    if (length != 0) std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, width - length);
}
