/*
 * Starts from the built-in keys, then hands them to the loader when --key-table names a file; a
 * failed load is printed and returns false.
 */
#include "seal_options.h"

#include <cstdio>
#include <string>

#include "cli_options.h"

bool TakeSealKeys(const char* command, const CliOptions& options, SealKeys& keys) {
    keys = BuiltInSealKeys();
    const auto table = options.Value("--key-table");
    std::string error;
    if (table && !LoadKeyTableFile(*table, keys, error)) {
        std::fprintf(stderr, "vtm %s: key table %s: %s\n", command, table->c_str(), error.c_str());
        return false;
    }
    return true;
}
