#pragma once
// Text fields of fixed width, and conversions between record fields and the attribute texts of
// our XML files. They never look at
// the process locale: the decimal point is always ".".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Like the C library's decimal conversion: leading blanks and a sign are accepted, the
// conversion stops at the first character that is not a digit, and no digits give 0. The result
// wraps modulo 2^64, so a caller keeps the value modulo its field's width by a plain cast.
std::int64_t ParseDecimalInteger(std::string_view text);

// Like the C library's decimal number conversion; a text without a number gives 0.
double ParseDecimalReal(std::string_view text);

// "%d" of the value (an unsigned 32-bit field above INT_MAX is written as negative, as "%d" of
// the field would; reading the text back gives the same field).
std::string FormatInt(std::int32_t value);
// "%f": six decimals.
std::string FormatFixed6(double value);

// Stores `text` cut to `width` bytes and pads the rest with NULs; a text as long as the field
// fills it without a terminator.
void SetFieldText(char* field, std::size_t width, std::string_view text);

// A NUL-terminated text field read without passing its width (a full field has no terminator).
std::string FieldText(const char* field, std::size_t width);

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}
template <std::size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
    SetFieldText(field, N, text);
}
