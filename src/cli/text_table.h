#pragma once
// Rows of Latin-1 record texts printed in columns on a UTF-8 terminal.

#include <cstddef>
#include <string>
#include <vector>

// One line: each cell padded with blanks to its column's width (the last cell is not padded),
// two blanks between columns, converted to UTF-8.
void PrintTableLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths);
