// Memory of the file readers on files built to make it grow: a long text without a line break
// (as an IGC file for the seal check and the flight reader, as a CUP file for the import) and a
// CUP file of 100,000 tasks. Each reader runs in a child process whose peak resident size is
// reported (peak_MB). Goal: a reader holds no more than a bounded line and what it keeps, so
// the peak stays under 64 MB beyond the tasks stored, however large the file.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/flights/igc_flight.h"
#include "core/flights/seal.h"
#include "core/records/cup_import.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t LINE_FILE_BYTES = 256u << 20;
constexpr int CUP_TASKS = 100000;
constexpr double PEAK_LIMIT_MB = 64;

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path f =
            fs::temp_directory_path() / ("vtm_reader_memory_" + std::to_string(getpid()));
        fs::create_directories(f);
        std::atexit([] { fs::remove_all(Folder()); });
        return f;
    }();
    return folder;
}

// LINE_FILE_BYTES of text without a line break, after a first line of the file's kind.
const fs::path& OneLineFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "one_line.txt";
        std::ofstream out(p, std::ios::binary);
        out << "AVTM001\r\n";
        const std::string block(1 << 20, 'x');
        for (std::size_t done = 0; done < LINE_FILE_BYTES; done += block.size()) out << block;
        return p;
    }();
    return path;
}

// Ten waypoints, then CUP_TASKS tasks over them, each with its option and zone lines.
const fs::path& ManyTasksFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "tasks.cup";
        std::ofstream out(p, std::ios::binary);
        out << "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
        for (int i = 0; i < 10; ++i)
            out << "\"P" << i << "\",P" << i << ",PL,49" << 10 + i << ".000N,022" << 10 + i
                << ".000E,500m,1,,,,\r\n";
        out << "-----Related Tasks-----\r\n";
        for (int t = 0; t < CUP_TASKS; ++t) {
            out << "\"Task " << t << "\",\"P0\",\"P1\",\"P2\",\"P3\",\"P4\",\"P1\",\"P0\"\r\n"
                << "Options,NoStart=12:00:00,TaskTime=03:00:00,WpDis=True\r\n"
                << "ObsZone=0,Style=2,R1=3km,A1=180,Line=1\r\n"
                << "ObsZone=1,Style=1,R1=500m,A1=45,A12=90\r\n";
        }
        return p;
    }();
    return path;
}

// The peak resident size in MB of a child process that runs `work`.
double ChildPeakMb(const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Report(benchmark::State& state, double peakMb, double keptMb) {
    state.counters["peak_MB"] = peakMb;
    state.counters["kept_MB"] = keptMb;
    if (peakMb < 0) state.SkipWithError("the reader's process failed");
    if (peakMb > keptMb + PEAK_LIMIT_MB) state.SkipWithError("memory grows with the file");
}

void BM_ValidateOneLine(benchmark::State& state) {
    const fs::path& file = OneLineFile();
    for (auto _ : state) Report(state, ChildPeakMb([&] { ValidateIgcFile(file); }), 0);
}
BENCHMARK(BM_ValidateOneLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IgcInfoOneLine(benchmark::State& state) {
    const fs::path& file = OneLineFile();
    for (auto _ : state) Report(state, ChildPeakMb([&] { ReadIgcFile(file); }), 0);
}
BENCHMARK(BM_IgcInfoOneLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportCupOneLine(benchmark::State& state) {
    const fs::path& file = OneLineFile();
    for (auto _ : state) {
        Report(state, ChildPeakMb([&] {
                   WaypointStore store;
                   TaskList tasks;
                   ImportCupFile(file, store, tasks);
               }),
               0);
    }
}
BENCHMARK(BM_ImportCupOneLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportCupManyTasks(benchmark::State& state) {
    const fs::path& file = ManyTasksFile();
    const double keptMb = CUP_TASKS * (sizeof(sDecl) + 2 * sizeof(void*)) / 1048576.0;
    for (auto _ : state) {
        Report(state, ChildPeakMb([&] {
                   WaypointStore store;
                   TaskList tasks;
                   if (ImportCupFile(file, store, tasks) != 10 || tasks.size() != CUP_TASKS)
                       _exit(1);
               }),
               keptMb);
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1048576.0;
}
BENCHMARK(BM_ImportCupManyTasks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
