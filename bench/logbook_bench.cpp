// The pilot's logbook at scale. Goals: adding 1,000 IGC files of 300 KB each in under 10 s on one
// core (read, take-off and landing, a first score: one pass), a second add of the same folder in
// under 0.5 s (no file read again), the first score within a fraction of a percent of the full; with 10,000 flights the Logbook window opens in under 100 ms,
// its totals and currency come in under 50 ms and the flights take under 100 MB.
// Each row is one run: the figures are of the first, cold pass, as the pilot meets them. The goals
// are judged on the thread's CPU time ("_cpu" counters): on a shared machine the wall clock also
// counts the other programs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/logbook/logbook.h"
#include "sim/flight_generator.h"

#ifdef VTM_BENCH_WIDGETS
#include <QSortFilterProxyModel>

#include "core/files/data_folders.h"
#include "gui/gui_fakes.h"
#include "gui/logbook/logbook_dlg.h"
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ADD_FILES = 1000;
constexpr std::size_t ADD_FILE_BYTES = 300 * 1024;
constexpr int LIST_FLIGHTS = 10000;
constexpr double BYTES_PER_MB = 1024.0 * 1024.0;

fs::path WorkFolder() {
    static const fs::path folder = [] {
        const fs::path path =
            fs::temp_directory_path() / ("vtm_logbook_bench_" + std::to_string(getpid()));
        fs::create_directories(path);
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() /
                           ("vtm_logbook_bench_" + std::to_string(getpid())));
        });
        return path;
    }();
    return folder;
}

// 1,000 different sealed flights of 300 KB, written once per run.
const fs::path& IgcFolder() {
    static const fs::path folder = [] {
        const fs::path path = WorkFolder() / "igc";
        fs::create_directories(path);
        for (int i = 1; i <= ADD_FILES; ++i) {
            const GeneratedIgc flight = GenerateSealedFlight({7, i, ADD_FILE_BYTES});
            std::ofstream(path / (std::to_string(i) + "-" + flight.name), std::ios::binary)
                << flight.text;
        }
        return path;
    }();
    return folder;
}

// The wall clock and this thread's CPU time since it was made.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = ThreadCpuSeconds();

    static double ThreadCpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double WallS() const { return std::chrono::duration<double>(Clock::now() - wall).count(); }
    double CpuS() const { return ThreadCpuSeconds() - cpu; }
    // "<name>_s" and "<name>_cpu_s" (in ms with `ms`); the CPU time in seconds.
    double Report(benchmark::State& state, const std::string& name, bool ms = false) const {
        const double scale = ms ? 1000 : 1, cpuS = CpuS();
        const std::string unit = ms ? "_ms" : "_s";
        state.counters[name + unit] = WallS() * scale;
        state.counters[name + "_cpu" + unit] = cpuS * scale;
        return cpuS;
    }
};

// Resident memory now, from the kernel's own count.
double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / BYTES_PER_MB;
}

std::unique_ptr<Logbook> OpenLogbook(const fs::path& path) {
    LogbookRescue rescue;
    std::string error;
    auto logbook = Logbook::Open(path, std::time(nullptr), rescue, error);
    if (!logbook) std::fprintf(stderr, "%s\n", error.c_str());
    return logbook;
}

// The first add of the folder into a new logbook, then the second of the same folder.
void BM_AddFolder(benchmark::State& state) {
    const fs::path& folder = IgcFolder();
    for (auto _ : state) {
        const fs::path database = WorkFolder() / "add" / LOGBOOK_FILE_NAME;
        fs::remove_all(database.parent_path());
        fs::create_directories(database.parent_path());
        const auto logbook = OpenLogbook(database);
        if (!logbook) return state.SkipWithError("cannot open the logbook");
        const FlightReadOptions reading;
        Stopwatch watch;
        const AddSummary first = logbook->Add({folder}, reading);
        const double firstS = watch.Report(state, "first_add");
        watch = {};
        const AddSummary second = logbook->Add({folder}, reading);
        const double secondS = watch.Report(state, "second_add");
        if (first.added != ADD_FILES || second.known != ADD_FILES || second.read != 0)
            return state.SkipWithError("the adds did not keep every flight once");
        state.counters["first_goal_met"] = firstS < 10 ? 1 : 0;
        state.counters["second_goal_met"] = secondS < 0.5 ? 1 : 0;
        state.counters["MB_read_per_s"] =
            double(ADD_FILES * ADD_FILE_BYTES) / BYTES_PER_MB / firstS;
    }
}
BENCHMARK(BM_AddFolder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// How far the quick first score of the add falls short of the full score, on a few of the same
// long flights: the full search takes seconds a flight.
void BM_FirstScoreError(benchmark::State& state) {
    constexpr int FLIGHTS = 5;
    const fs::path& folder = IgcFolder();
    for (auto _ : state) {
        double worst = 0, sum = 0;
        int scored = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (scored == FLIGHTS) break;
            std::string error;
            const auto quick = ReadLogbookFlight(entry.path(), {}, error);
            if (!quick) return state.SkipWithError(error.c_str());
            const FlightScore full = ScoreFlight(ReadIgcFile(entry.path()).flight, {});
            const double shortPct = 100 * (full.best.score - quick->score) / full.best.score;
            worst = std::max(worst, shortPct);
            sum += shortPct;
            ++scored;
        }
        state.counters["first_score_short_max_pct"] = worst;
        state.counters["first_score_short_mean_pct"] = sum / scored;
    }
}
BENCHMARK(BM_FirstScoreError)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A logbook of 10,000 flights over ten years, five gliders and three pilots, written straight
// into the database: the list does not care where the rows came from.
const fs::path& LargeLogbook() {
    static const fs::path database = [] {
        const fs::path path = WorkFolder() / "large" / "data" / LOGBOOK_FILE_NAME;
        fs::create_directories(path.parent_path());
        OpenLogbook(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(LIST_FLIGHTS) +
            ") INSERT INTO flights(hash, path, date, pilot, copilot, glider_type, registration,"
            " competition_id, take_off, landing, take_off_place, landing_place, duration_s, launch,"
            " score_rules, score, score_km, score_optimal, task_name, task_km, seal)"
            " SELECT printf('%064x', i), printf('/home/pilot/igc/%05d.IGC', i),"
            " date('2026-12-01', printf('-%d days', i * 3 / 8)), 'Pilot ' || (i % 3), '',"
            " 'Discus 2b', 'D-KX5' || (i % 5), 'K' || (i % 5), 36000 + i % 7200,"
            " 36000 + i % 7200 + 3600 + i % 14400, 'Home field', '47.12345N 013.00000E',"
            " 3600 + i % 14400, CASE i % 3 WHEN 0 THEN 'winch' WHEN 1 THEN 'aerotow'"
            " ELSE 'self-launch' END, 'xcontest', i % 500, i % 400, 1, 'Triangle', 300,"
            " 'valid' FROM n;"
            "INSERT INTO notes(hash, remarks, launch, training, passenger) SELECT hash,"
            " 'Cloud base 1800 m, a weak day', '', 0, '' FROM flights WHERE rowid % 4 = 0;";
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            std::fprintf(stderr, "%s\n", message);
        sqlite3_free(message);
        sqlite3_close(db);
        return path;
    }();
    return database;
}

void BM_TotalsOfTenThousand(benchmark::State& state) {
    const auto logbook = OpenLogbook(LargeLogbook());
    if (!logbook) return state.SkipWithError("cannot open the logbook");
    std::string error;
    const double before = ResidentMb();
    const std::vector<LogbookFlight> flights = logbook->Flights(error);
    state.counters["flights_MB"] = ResidentMb() - before;
    if (flights.size() != LIST_FLIGHTS) return state.SkipWithError("the flights are missing");
    const IgcDate today{2026, 12, 18};
    for (auto _ : state) {
        const Stopwatch watch;
        std::size_t rows = 0;
        for (const TotalsBy by : {TotalsBy::All, TotalsBy::Year, TotalsBy::Glider, TotalsBy::Pilot})
            rows += LogbookTotals(flights, by).size();
        rows += CheckCurrency(flights, today).size();
        benchmark::DoNotOptimize(rows);
        state.counters["totals_goal_met"] = watch.Report(state, "totals", true) < 0.05 ? 1 : 0;
    }
}
BENCHMARK(BM_TotalsOfTenThousand)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VTM_BENCH_WIDGETS
// The Logbook window made, filled and shown, as File > Logbook does: the database opened, its
// folders looked through, the list, the filters, the totals and the currency line, the first paint.
void BM_OpenPageOfTenThousand(benchmark::State& state) {
    const fs::path database = LargeLogbook();
    DataFolders folders = MakeDataFolders(database.parent_path().parent_path());
    folders.data = database.parent_path();
    folders.igc = database.parent_path() / "IGC";
    const WaypointList waypoints;
    FakeDialogs dialogs;
    for (auto _ : state) {
        // The share of the database: opening it and reading the flights.
        Stopwatch watch;
        {
            const auto logbook = OpenLogbook(database);
            watch.Report(state, "db_open", true);
            std::string error;
            watch = {};
            benchmark::DoNotOptimize(logbook->Flights(error));
            watch.Report(state, "db_flights", true);
        }
        const double before = ResidentMb();
        watch = {};
        LogbookDlg page(nullptr, folders, waypoints, dialogs, IgcDate{2026, 12, 18});
        page.resize(1024, 600);
        page.show();
        page.repaint();  // the columns fitted and every pane painted, as the first expose would
        const double openS = watch.Report(state, "open", true);
        state.counters["page_MB"] = ResidentMb() - before;
        state.counters["open_goal_met"] = openS < 0.1 ? 1 : 0;
        if (page.Shown().rowCount() != LIST_FLIGHTS)
            return state.SkipWithError("the page does not list every flight");
    }
}
BENCHMARK(BM_OpenPageOfTenThousand)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
