// `vtm igc-info` of a 10 MB simulated flight as a whole process, against Debian's gpsbabel
// reading the same file into nothing. Goal: at most a quarter of gpsbabel's time. `vtm validate`
// of it against `sha256sum`, both whole processes too: at most 1.05 times as long, as the seal
// is one pass of SHA-256 over the bytes. Wall-clock times, since all run as child processes.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "flight_file.h"

namespace {

void RunCommand(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(FlightFile()));
}

void BM_VtmIgcInfo(benchmark::State& state) {
    RunCommand(state, std::string(VTM_CLI_PROGRAM) + " igc-info '" + FlightFile().string() +
                          "' > /dev/null");
}
BENCHMARK(BM_VtmIgcInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VtmValidate(benchmark::State& state) {
    RunCommand(state, std::string(VTM_CLI_PROGRAM) + " validate '" + FlightFile().string() +
                          "' > /dev/null");
}
BENCHMARK(BM_VtmValidate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sum(benchmark::State& state) {
    RunCommand(state, "sha256sum '" + FlightFile().string() + "' > /dev/null");
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gpsbabel(benchmark::State& state) {
    if (std::system("command -v gpsbabel > /dev/null") != 0) {
        state.SkipWithError("gpsbabel is not installed (apt-get install gpsbabel)");
        return;
    }
    RunCommand(state, "gpsbabel -i igc -f '" + FlightFile().string() + "' -o unicsv -F /dev/null");
}
BENCHMARK(BM_Gpsbabel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
