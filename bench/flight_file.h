#pragma once
// A 10 MB simulated sealed flight in a temporary file: the input of the benchmarks that read a
// whole flight.

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/flight_generator.h"

constexpr std::size_t FLIGHT_BYTES = 10'000'000;

// The flight is written once per run and removed at exit.
inline const std::filesystem::path& FlightFile() {
    struct File {
        std::filesystem::path path;
        File() {
            path = std::filesystem::temp_directory_path() /
                   ("vtm_bench_flight_" + std::to_string(getpid()) + ".igc");
            std::ofstream(path, std::ios::binary)
                << GenerateSealedFlight({7, 1, FLIGHT_BYTES}).text;
        }
        ~File() { std::filesystem::remove(path); }
    };
    static const File file;
    return file.path;
}
