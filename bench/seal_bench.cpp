// Seal check of a 10 MB simulated flight against `sha256sum` of the same file.
// Goal: the check takes at most 1.5 times as long as sha256sum. Wall-clock times throughout,
// since sha256sum runs in a child process.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/flights/seal.h"
#include "flight_file.h"

namespace {

void BM_ValidateIgcFile(benchmark::State& state) {
    const auto& path = FlightFile();
    for (auto _ : state) {
        if (!ValidateIgcFile(path)) state.SkipWithError("the simulated flight did not validate");
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_ValidateIgcFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sum(benchmark::State& state) {
    const auto& path = FlightFile();
    const std::string command = "sha256sum '" + path.string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: SHA-256 of the whole file in this process, without looking at lines.
void BM_Sha256OfFile(benchmark::State& state) {
    const auto& path = FlightFile();
    std::unique_ptr<char[]> piece(new char[64 * 1024]);
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(),
                                                                   EVP_MD_CTX_free);
        EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::size_t count;
        while ((count = std::fread(piece.get(), 1, 64 * 1024, file)) > 0) {
            EVP_DigestUpdate(md.get(), piece.get(), count);
        }
        std::fclose(file);
        unsigned int length = 0;
        EVP_DigestFinal_ex(md.get(), digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_Sha256OfFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

