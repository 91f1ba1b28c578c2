/*
 * Builds one padded line from a row's cells, drops its trailing blanks and prints it.
 */
#include "text_table.h"

#include <cstdio>

#include "core/records/latin1.h"

void PrintTableLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        if (i + 1 == cells.size()) break;
        // Latin-1: one byte a character.
        const std::size_t width = i < widths.size() ? widths[i] : 0;
        if (cells[i].size() < width) line.append(width - cells[i].size(), ' ');
        line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Converted only now: the widths count bytes, and an accented letter takes two bytes in UTF-8.
    std::printf("%s\n", Latin1ToUtf8(line).c_str());
}
