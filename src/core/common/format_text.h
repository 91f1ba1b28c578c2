#pragma once
// printf formatting into a string of whatever length the text needs.

#include <string>

[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* pattern, ...);
