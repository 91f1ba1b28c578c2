#pragma once
// Texts read in pieces of any size are cut into lines here. A line longer than the limit is
// never gathered: its bytes are dropped as they come and it is reported once, so the memory a
// reader holds stays within the limit whatever the file holds.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

class LineCutter {
public:
    enum class Ends {
        LineFeed,  // only LF ends a line; a CR is a character of it
        AnyOfCrLf  // CR, LF and CR LF each end a line
    };

    // `limit`: the longest line taken, its line end included.
    LineCutter(std::size_t limit, Ends ends) : limit_(limit), ends_(ends) {}

    // Calls take(line, inPiece) for every line that ends in `bytes`, with its line end as read.
    // A line lying wholly in `bytes` is a view of it (inPiece true); one begun in an earlier
    // piece is gathered (inPiece false). Calls skipped() for every line longer than the limit.
    template <typename Take, typename Skip>
    void Feed(std::string_view bytes, Take take, Skip skipped) {
        std::size_t pos = 0;
        crAt_ = lfAt_ = NOT_SEARCHED;
        if (pendingCr_ && !bytes.empty()) {
            // The piece before ended in a CR: its line ends here, with an LF that follows.
            pendingCr_ = false;
            const bool lineFeed = bytes[0] == '\n';
            pos = lineFeed ? 1 : 0;
            EndCarriedLine(lineFeed ? "\n" : "", take, skipped);
        }
        while (pos < bytes.size()) {
            std::size_t end = LineEnd(bytes, pos);
            const bool complete = end != std::string_view::npos;
            if (!complete) end = bytes.size();
            const std::string_view part = bytes.substr(pos, end - pos);
            pos = end;
            if (dropping_ || carry_.size() + part.size() > limit_) {
                carry_.clear();
                dropping_ = !complete;
                if (complete) skipped();
            } else if (!complete) {
                carry_.append(part);
            } else if (carry_.empty()) {
                take(part, true);
            } else {
                carry_.append(part);
                take(std::string_view(carry_), false);
                carry_.clear();
            }
        }
    }

    // The last line, when it has no line end.
    template <typename Take, typename Skip>
    void Finish(Take take, Skip skipped) {
        if (dropping_) {
            skipped();
        } else if (!carry_.empty()) {
            take(std::string_view(carry_), false);
        }
        carry_.clear();
        dropping_ = pendingCr_ = false;
    }

private:
    template <typename Take, typename Skip>
    void EndCarriedLine(std::string_view lineEnd, Take take, Skip skipped) {
        if (dropping_ || carry_.size() + lineEnd.size() > limit_) {
            dropping_ = false;
            carry_.clear();
            skipped();
            return;
        }
        carry_.append(lineEnd);
        take(std::string_view(carry_), false);
        carry_.clear();
    }

    // Just after the line end that starts at `from` or later; npos when the piece holds none,
    // or when it ends in a CR that an LF in the next piece may belong to.
    std::size_t LineEnd(std::string_view bytes, std::size_t from) {
        if (ends_ == Ends::LineFeed) {
            const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
            return found ? static_cast<const char*>(found) - bytes.data() + 1
                         : std::string_view::npos;
        }
        const std::size_t end =
            std::min(Next(bytes, from, '\r', crAt_), Next(bytes, from, '\n', lfAt_));
        if (end == std::string_view::npos || bytes[end] == '\n') {
            return end == std::string_view::npos ? end : end + 1;
        }
        if (end + 1 == bytes.size()) {
            pendingCr_ = true;
            return std::string_view::npos;
        }
        return bytes[end + 1] == '\n' ? end + 2 : end + 1;
    }

    // The first `c` at `from` or later; each byte of a piece is searched once for each of CR
    // and LF, however many lines it holds.
    static std::size_t Next(std::string_view bytes, std::size_t from, char c, std::size_t& at) {
        if (at == NOT_SEARCHED || (at != std::string_view::npos && at < from)) {
            const void* found = std::memchr(bytes.data() + from, c, bytes.size() - from);
            at = found ? static_cast<const char*>(found) - bytes.data() : std::string_view::npos;
        }
        return at;
    }
    static constexpr std::size_t NOT_SEARCHED = std::string_view::npos - 1;

    std::size_t limit_;
    Ends ends_;
    std::string carry_;                // the start of a line whose end has not come yet
    bool dropping_ = false;            // the line under way is over-long
    std::size_t crAt_ = NOT_SEARCHED;  // where the current piece holds its next CR and LF
    std::size_t lfAt_ = NOT_SEARCHED;
    bool pendingCr_ = false;  // the carried line ends in a CR; an LF may follow in the next piece
};
