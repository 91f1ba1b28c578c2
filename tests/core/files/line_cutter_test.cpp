/*
 * Checks that LineCutter yields the same lines however its input is split. Cut feeds a text in
 * equal pieces and collects what the two callbacks receive, and the table test runs it with piece
 * sizes from one byte to the whole text.
 */
#include "core/files/line_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of `text` fed in pieces of `piece` bytes; "<skipped>" for each over-long line.
std::vector<std::string> Cut(std::string_view text, std::size_t piece, std::size_t limit,
                             LineCutter::Ends ends) {
    std::vector<std::string> lines;
    LineCutter cutter(limit, ends);
    const auto take = [&lines](std::string_view line, bool) { lines.emplace_back(line); };
    const auto skip = [&lines] { lines.emplace_back("<skipped>"); };
    for (std::size_t at = 0; at < text.size(); at += piece)
        cutter.Feed(text.substr(at, piece), take, skip);
    // Finish hands over the text after the last line end; without it "ef" in the first case would
    // be lost.
    cutter.Finish(take, skip);
    return lines;
}

TEST(LineCutter, PiecesOfAnySizeCutTheSameLines) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        LineCutter::Ends ends;
        V lines;
    };
    const auto LF = LineCutter::Ends::LineFeed;
    // In this mode a CR at the end of a piece is undecided until the next byte shows whether an LF
    // belongs to it: "\r\r\n\n" is three lines, not four.
    const auto ANY = LineCutter::Ends::AnyOfCrLf;
    const Case cases[] = {
        {"ab\ncd\r\nef", LF, V{"ab\n", "cd\r\n", "ef"}},
        {"ab\rcd\n", LF, V{"ab\rcd\n"}},
        {"ab\rcd\r\nef\n\ngh", ANY, V{"ab\r", "cd\r\n", "ef\n", "\n", "gh"}},
        {"\r\r\n\n", ANY, V{"\r", "\r\n", "\n"}},
        // Eight bytes with the line end at most: the longer lines go, the next ones stay.
        {"1234567\n123456789\nab\n12345678901234", LF,
         V{"1234567\n", "<skipped>", "ab\n", "<skipped>"}},
        {"12345678\r\n12\r", ANY, V{"<skipped>", "12\r"}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece = 1; piece <= std::string_view(c.text).size(); ++piece)
            EXPECT_EQ(Cut(c.text, piece, 8, c.ends), c.lines)
                << c.text << " in pieces of " << piece;
    }
}

}  // namespace
