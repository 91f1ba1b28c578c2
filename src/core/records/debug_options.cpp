#include "core/records/debug_options.h"

#include "core/common/field_text.h"
#include "core/files/atomic_file.h"

namespace {

constexpr std::string_view TOKEN_SEPARATORS = "\t ";
constexpr int MASK_BITS = 32;

// The next token of `line` from `from` on; `from` moves past it. Empty when none is left.
std::string_view NextToken(std::string_view line, std::size_t& from) {
    const std::size_t start = line.find_first_not_of(TOKEN_SEPARATORS, from);
    if (start == std::string_view::npos) {
        from = line.size();
        return {};
    }
    const std::size_t end = std::min(line.find_first_of(TOKEN_SEPARATORS, start), line.size());
    from = end;
    return line.substr(start, end - start);
}

}  // namespace

std::string DebugOptionsText(std::uint32_t mask) {
    std::string text;
    for (const DebugOption& option : DEBUG_OPTIONS) {
        if ((mask & (1u << option.bit)) == 0) text += "//";
        text += option.name;
        text += "\t\t";
        text += std::to_string(option.bit);
        text += '\n';
    }
    return text;
}

std::uint32_t ParseDebugOptions(std::string_view text) {
    std::uint32_t mask = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // A file written with CR LF line ends reads the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::size_t from = 0;
        const std::string_view name = NextToken(line, from);
        const std::string_view bit = NextToken(line, from);
        if (name.empty() || bit.empty() || name.front() == '/') continue;
        // A negative number wraps as an unsigned value, so its bit stays within the mask.
        const auto n = static_cast<std::uint32_t>(ParseDecimalInteger(bit));
        mask |= 1u << (n % MASK_BITS);
    }
    return mask;
}

int ReadDebugOptionsFile(const std::filesystem::path& path, std::uint32_t& mask) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return -1;
    mask = ParseDebugOptions(*text);
    return 1;
}

FileResult WriteDebugOptionsFile(const std::filesystem::path& path, std::uint32_t mask) {
    return FileResultOf(WriteFileAtomically(path, DebugOptionsText(mask)));
}
