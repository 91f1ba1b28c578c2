/*
 * Turns an IGC text into a quoted JSON string, converting it to UTF-8 before escaping quotes,
 * backslashes and control characters.
 */
#include "json_text.h"

#include "core/common/format_text.h"
#include "core/flights/flight_figures.h"

std::string JsonString(std::string_view raw) {
    const std::string text = IgcTextUtf8(raw);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += FormatText("\\u%04x", c);
        } else {
            out += c;
        }
    }
    return out + "\"";
}
