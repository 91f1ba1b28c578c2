#include "records/latin1.h"

#include <cstdint>

namespace {

// Length of the UTF-8 sequence starting at `i`, or 0 when it is not well-formed.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Index of the first byte that is not ASCII, or the size.
std::size_t AsciiPrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && static_cast<std::uint8_t>(text[i]) < 0x80) ++i;
    return i;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = AsciiPrefix(text); i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string Utf8ToLatin1(std::string utf8) {
    std::size_t out = AsciiPrefix(utf8);
    for (std::size_t i = out; i < utf8.size();) {
        const std::size_t length = SequenceLength(utf8, i);
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (length == 1) {
            utf8[out++] = utf8[i];
        } else if (length == 2 && lead <= 0xC3) {
            // U+0080 to U+00FF: two bytes 110000xx 10xxxxxx.
            const auto next = static_cast<std::uint8_t>(utf8[i + 1]);
            utf8[out++] = static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F));
        } else {
            utf8[out++] = '?';
        }
        i += length == 0 ? 1 : length;
    }
    utf8.resize(out);
    return utf8;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() * 2);
    for (char c : latin1) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}
