#pragma once
// IGC files are read in pieces of any size; lines are cut out of them, so no piece size limits a
// line, and no line is held beyond IGC_LINE_LIMIT.

#include <cstddef>

#include "core/files/line_cutter.h"

// The size of the pieces a file is read in.
inline constexpr std::size_t IGC_READ_PIECE_SIZE = 64 * 1024;

// The longest IGC line read, its line end included. The format's records are under 80
// characters and its longest free texts (H and L records) a few hundred; a longer line is
// skipped and counted.
inline constexpr std::size_t IGC_LINE_LIMIT = 4096;

inline LineCutter IgcLineCutter() {
    return LineCutter(IGC_LINE_LIMIT, LineCutter::Ends::LineFeed);
}
