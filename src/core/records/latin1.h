#pragma once
// Record texts are Latin-1 bytes; files and terminals may speak UTF-8.

#include <string>
#include <string_view>

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF). Plain ASCII is UTF-8.
bool IsValidUtf8(std::string_view text);

// Converts well-formed UTF-8 to Latin-1; a character outside Latin-1 becomes "?". Works in
// the given string (Latin-1 is never longer), so a moved-in text is not copied.
std::string Utf8ToLatin1(std::string utf8);

std::string Latin1ToUtf8(std::string_view latin1);
