#pragma once
// A `vtm` command: its name, what `vtm --help` says of it, its own help and its entry function.

#include <string>
#include <string_view>
#include <vector>

struct CliCommand {
    std::string_view name;
    std::string_view summary;  // one line for `vtm --help`
    std::string_view usage;    // the text of `vtm <name> --help`
    // Runs with the arguments that follow the command name; the process exit code.
    int (*run)(const std::vector<std::string>& args);
};

// The exit status of every command used wrongly: an unknown option, a missing or refused value,
// a wrong number of arguments. What other statuses mean is each command's own.
inline constexpr int EXIT_BAD_USE = 2;

// Every command, in the order `vtm --help` lists them (command_table.cpp).
const std::vector<const CliCommand*>& CommandTable();
