#include "core/records/latin1.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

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

// glibc transliterates by the tables of the current LC_CTYPE: C.UTF-8 holds the general ones
// (Ż to Z, Ł to L, € to EUR), the plain C locale hardly any. The conversion borrows it for the
// calling thread only.
std::optional<std::string> TransliteratedToLatin1(std::string_view utf8) {
    static const locale_t TRANSLIT_LOCALE = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    const iconv_t converter = iconv_open("ISO-8859-1//TRANSLIT", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const locale_t previous = TRANSLIT_LOCALE != locale_t{} ? uselocale(TRANSLIT_LOCALE) : nullptr;
    // A character becomes at most a few letters ("EUR", "...").
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    const bool converted =
        iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<std::size_t>(-1);
    if (previous != nullptr) uselocale(previous);
    iconv_close(converter);
    if (!converted) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

bool BeyondLatin1(std::string_view utf8) {
    // Lead bytes from 0xC4 start the characters above U+00FF.
    return std::any_of(utf8.begin(), utf8.end(), [](char c) {
        return static_cast<std::uint8_t>(c) >= 0xC4 && static_cast<std::uint8_t>(c) <= 0xF4;
    });
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = AsciiPrefix(text); i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string Utf8ToLatin1(std::string utf8) {
    if (BeyondLatin1(utf8) && IsValidUtf8(utf8)) {
        if (auto nearest = TransliteratedToLatin1(utf8)) return std::move(*nearest);
    }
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
