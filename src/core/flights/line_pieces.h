#pragma once
// IGC files are read in pieces of any size; lines are cut out of them, so no piece size limits a
// line.

#include <cstring>
#include <string>
#include <string_view>

// The size of the pieces a file is read in.
inline constexpr std::size_t IGC_READ_PIECE_SIZE = 64 * 1024;

// Calls take(line, inPiece) for every line that ends in `bytes`, with its line feed. A line that
// began in an earlier piece is gathered in `carry` (inPiece false); a line lying wholly in
// `bytes` is handed over as a view of it (inPiece true). The start of an unfinished last line
// stays in `carry`.
template <typename Take>
void TakeLinesOfPiece(std::string_view bytes, std::string& carry, Take take) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const void* found = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
        if (!found) {
            carry.append(bytes.substr(pos));
            break;
        }
        const std::size_t end = static_cast<const char*>(found) - bytes.data() + 1;
        if (carry.empty()) {
            take(bytes.substr(pos, end - pos), true);
        } else {
            carry.append(bytes.substr(pos, end - pos));
            take(std::string_view(carry), false);
            carry.clear();
        }
        pos = end;
    }
}
