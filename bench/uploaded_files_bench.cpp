// Marking a Flights list of 1000 downloaded flights (about 300 KB each, half of them in the record
// of uploads) as uploaded or not: the first marking reads and hashes the files whose size the
// record holds; every marking after it (each entry as the list comes in, each file that ends)
// only looks at sizes and times.
// Goal: a marking after the first takes at most 20 ms for the whole list.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/flights/uploaded_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int FLIGHTS = 1000;
constexpr std::size_t FLIGHT_BYTES = 300 * 1024;

// The flights and the record, written once for every benchmark of the program.
struct FlightFolder {
    FlightFolder() {
        char pattern[] = "/tmp/uploaded_files_bench_XXXXXX";
        folder = mkdtemp(pattern);
        record = folder / UPLOAD_RECORD_FILE_NAME;
        std::vector<UploadEntry> sent;
        for (int i = 0; i < FLIGHTS; ++i) {
            const std::string bytes =
                "AXXX" + std::to_string(i) + "\r\n" + std::string(FLIGHT_BYTES + i, 'B');
            const fs::path path = folder / ("flight" + std::to_string(i) + ".IGC");
            WriteFileAtomically(path, bytes);
            files.push_back(path);
            if (i % 2 == 0) sent.push_back(DescribeFile(path, bytes));
        }
        WriteFileAtomically(record, UploadRecordText(sent));
    }
    ~FlightFolder() { fs::remove_all(folder); }

    fs::path folder;
    fs::path record;
    std::vector<fs::path> files;
};

const FlightFolder& Folder() {
    static const FlightFolder folder;
    return folder;
}

int MarkAll(UploadedFiles& uploaded) {
    int marked = 0;
    for (const fs::path& path : Folder().files) marked += uploaded.Find(path) ? 1 : 0;
    return marked;
}

void BM_FirstMarking(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        UploadedFiles uploaded(Folder().record);
        if (MarkAll(uploaded) != FLIGHTS / 2) state.SkipWithError("wrong marks");
    }
}
BENCHMARK(BM_FirstMarking)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarkingAgain(benchmark::State& state) {
    UploadedFiles uploaded(Folder().record);
    MarkAll(uploaded);
    for (auto _ : state) {
        if (MarkAll(uploaded) != FLIGHTS / 2) state.SkipWithError("wrong marks");
    }
}
BENCHMARK(BM_MarkingAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
