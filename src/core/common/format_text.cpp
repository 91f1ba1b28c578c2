/*
 * Formats in two passes: the first only measures, the second writes; a formatting error gives an
 * empty string.
 */
#include "core/common/format_text.h"

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // A va_list is used up by one pass, so measuring takes a copy.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    va_end(args);
    return text;
}
