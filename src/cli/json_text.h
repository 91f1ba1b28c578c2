#pragma once
// Pieces of the one-line JSON objects the commands print.

#include <string>
#include <string_view>

// A JSON string of an IGC text (Latin-1 or UTF-8, as the file holds it), quoted and escaped.
std::string JsonString(std::string_view raw);
