#pragma once
// Record texts are Latin-1 bytes; files and terminals may speak UTF-8.

#include <string>
#include <string_view>

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF). Plain ASCII is UTF-8.
bool IsValidUtf8(std::string_view text);

// Converts well-formed UTF-8 to Latin-1. A character outside Latin-1 becomes its nearest
// Latin-1 letters ("Żar" gives "Zar", "€" gives "EUR"), or "?" when it has none.
std::string Utf8ToLatin1(std::string utf8);

// Whether UTF-8 text holds a character outside Latin-1, which Utf8ToLatin1 changes.
bool BeyondLatin1(std::string_view utf8);

std::string Latin1ToUtf8(std::string_view latin1);
