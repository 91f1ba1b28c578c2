#pragma once
// Options of one `vtm` command: "--name value" pairs and bare flags.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CliOptions {
public:
    // Parses `args` against the options the command takes. An unknown option, a missing value or
    // a stray argument gives false and a one-line reason in `error`.
    bool Parse(const std::vector<std::string>& args,
               std::initializer_list<std::string_view> valueOptions,
               std::initializer_list<std::string_view> flagOptions, std::string& error);

    // Lets Parse keep arguments that are not options (files, indexes), in order.
    void AllowPositionals() { allowPositionals_ = true; }
    const std::vector<std::string>& Positionals() const { return positionals_; }

    bool Has(std::string_view option) const;
    std::optional<std::string> Value(std::string_view option) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
    std::set<std::string, std::less<>> flags_;
    std::vector<std::string> positionals_;
    bool allowPositionals_ = false;
};

// True when the arguments ask for the command's help.
bool AsksForHelp(const std::vector<std::string>& args);

// A whole decimal number that fits 32 bits, or none.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);
// A decimal number above zero ("100", "0.5"), or none.
std::optional<double> ParsePositive(std::string_view text);
