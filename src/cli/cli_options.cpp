/*
 * Sorts a command's arguments into flags, values and positionals, and turns text into numbers
 * under strict rules. Parse fills the three containers, which Has and Value then look up, so it
 * has to run first, and AllowPositionals before it. The number parsers keep no state and give
 * nothing unless the whole text is a number in range.
 */
#include "cli_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

bool CliOptions::Parse(const std::vector<std::string>& args,
                       std::initializer_list<std::string_view> valueOptions,
                       std::initializer_list<std::string_view> flagOptions, std::string& error) {
    auto contains = [](std::initializer_list<std::string_view> list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Names have to match in full, so --baud=9600 is an unknown option.
        if (contains(flagOptions, arg)) {
            flags_.insert(arg);
        } else if (contains(valueOptions, arg)) {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even when it begins with a dash; a repeated
            // option keeps its last value.
            values_[arg] = args[++i];
        } else if (allowPositionals_ && !arg.starts_with("-")) {
            positionals_.push_back(arg);
        } else {
            error = (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + arg;
            return false;
        }
    }
    return true;
}

bool CliOptions::Has(std::string_view option) const {
    return flags_.contains(option) || values_.contains(option);
}

std::optional<std::string> CliOptions::Value(std::string_view option) const {
    const auto it = values_.find(option);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool AsksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so 12x leaves end short of the
    // text's end; 4294967296 sets ec.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> ParsePositive(std::string_view text) {
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    // from_chars also reads inf and nan, which are no usable quantity. In fixed format 1e3 stops
    // at the e and was refused above.
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}
