/*
 * Reads text as one number and tests it against a field's range. CheckNumber relies on
 * NumberInRange, which trims, converts and then asks ValueRange::Holds; a refusal becomes a
 * FieldProblem carrying the range's own wording.
 */
#include "core/records/value_range.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/common/format_text.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The whole of `text` as a number of type T, or nothing.
template <typename T>
std::optional<T> WholeText(std::string_view text) {
    // from_chars knows no leading '+', so one is dropped. "+-5" keeps its plus and is refused, as
    // is a lone "+".
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

bool ValueRange::Holds(double value) const {
    // Both bounds belong to the range. from_chars reads "nan" and "inf" as doubles, so it is
    // isfinite that refuses them.
    return std::isfinite(value) && value >= low && value <= high &&
           (!whole || value == std::floor(value));
}

std::string ValueRange::Text() const {
    // %.0f writes 2147483647 in full, where %g would give 2.14748e+09.
    std::string text = whole ? FormatText("a whole number from %.0f to %.0f", low, high)
                             : FormatText("a number from %g to %g", low, high);
    if (*unit != '\0') text += std::string(" ") + unit;
    return text;
}

std::optional<double> NumberInRange(std::string_view text, const ValueRange& range) {
    text = Trimmed(text);
    // Whole numbers are read as integers, so that "5.0" or "1e3" is no whole number and a long
    // run of digits is not rounded into range.
    std::optional<double> value;
    if (range.whole) {
        if (const auto number = WholeText<std::int64_t>(text)) value = static_cast<double>(*number);
    } else {
        value = WholeText<double>(text);
    }
    // Unreadable and out-of-range text give the same empty answer; the caller cannot tell them
    // apart.
    if (!value || !range.Holds(*value)) return std::nullopt;
    return value;
}

std::string FieldProblem::Text() const {
    return field + " must be " + expected + ", not \"" + value + "\"";
}

std::optional<FieldProblem> CheckNumber(std::string_view field, std::string_view text,
                                        const ValueRange& range) {
    if (NumberInRange(text, range)) return std::nullopt;
    // Quotes the text as given, blanks included, not the trimmed form.
    return FieldProblem{std::string(field), std::string(text), range.Text()};
}
