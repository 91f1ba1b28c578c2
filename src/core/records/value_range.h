#pragma once
// The values a record field may hold and mean, and the check of a typed or stored value against
// them: a value outside its field's range is refused with the field's name and range, never
// sent on as some other value.

#include <optional>
#include <string>
#include <string_view>

struct ValueRange {
    double low;
    double high;
    bool whole = true;      // whole numbers only
    const char* unit = "";  // shown after the range

    // Finite, within [low, high], and whole where the field takes whole numbers only.
    bool Holds(double value) const;
    // "a whole number from 0 to 65535 m", "a number from -90 to 90 degrees".
    std::string Text() const;
};

// The number `text` is, when it is nothing but one number (blanks around it allowed) and
// `range` holds it. "0abc", an empty text, "nan" and "inf" are no numbers.
std::optional<double> NumberInRange(std::string_view text, const ValueRange& range);

// A value refused for its field.
struct FieldProblem {
    std::string field;     // as the file or the page names the field
    std::string value;     // as given
    std::string expected;  // what the field takes

    // "MinimumHeight must be a whole number from 0 to 65535 m, not 70000".
    std::string Text() const;
};

// The problem with `text` as the value of `field`, if it has one.
std::optional<FieldProblem> CheckNumber(std::string_view field, std::string_view text,
                                        const ValueRange& range);
