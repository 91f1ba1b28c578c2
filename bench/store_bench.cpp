// The waypoint and task store at scale. Goals: a CUP import of 100k waypoints with 1000 tasks
// in at most a quarter of gpsbabel's time for reading the same file; saving and loading a store
// of 100k waypoints and 1000 tasks in under a second, and 200k in at most 2.2 times that.
// Every row is one run; the first repetition of each is the cold one (fresh memory, as at
// start-up), the median shows the steady state of a running program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/common/field_text.h"
#include "core/records/cup_import.h"
#include "core/records/store.h"

namespace fs = std::filesystem;

namespace {

// Also the count the import must return and the bound for the random picks in the task lines, so
// the file and its check change together.
constexpr int CUP_WAYPOINTS = 100000;
constexpr int TASKS = 1000;
constexpr int TURN_POINTS = 5;

// The folder is made on the first call and reused after that. The process id in its name keeps two
// runs at the same time apart.
fs::path WorkFolder() {
    static const fs::path folder = [] {
        const fs::path path =
            fs::temp_directory_path() / ("vtm_store_bench_" + std::to_string(getpid()));
        fs::create_directories(path);
        // The handler builds the path again instead of using `folder`: it is registered before
        // that static is fully constructed, so at exit the static is destroyed first.
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() /
                           ("vtm_store_bench_" + std::to_string(getpid())));
        });
        return path;
    }();
    return folder;
}

// Starting at 100000 keeps each name unique and equally long for i up to 899999: 0 gives WP100000,
// 99999 gives WP199999.
std::string WaypointName(int i) {
    return "WP" + std::to_string(100000 + i);
}

// A CUP file in the newer 14-column form: quoted texts, descriptions with commas, tasks with
// option and zone lines.
const fs::path& CupFile() {
    // Written once, on first use. `out` is closed when the lambda returns, so the whole file is on
    // disk before a reader opens it.
    static const fs::path path = [] {
        const fs::path file = WorkFolder() / "large.cup";
        std::ofstream out(file, std::ios::binary);
        out << "name,code,country,lat,lon,elev,style,rwdir,rwlen,rwwidth,freq,desc,userdata,"
               "pics\r\n";
        // A fixed seed repeats the same file from run to run of one build. C++ leaves the order of
        // the draws among the arguments below open, so another compiler may swap values between
        // fields.
        std::mt19937 random(7);
        char line[256];
        for (int i = 0; i < CUP_WAYPOINTS; ++i) {
            // Latitudes run from 40 to below 60 degrees and longitudes from 0 to below 30, as
            // degrees, minutes and thousandths: 4712.345N is 47 degrees 12.345 minutes. A row
            // takes about 110 characters, well inside `line`; a longer one would be cut and lose
            // its line break.
            std::snprintf(line, sizeof line,
                          "\"%s\",\"C%05d\",DE,%02d%02d.%03dN,%03d%02d.%03dE,%dm,%d,%d,%dm,30m,"
                          "\"123.500\",\"Field %d, grass, %d m\",,\r\n",
                          WaypointName(i).c_str(), i % 100000, 40 + static_cast<int>(random() % 20),
                          static_cast<int>(random() % 60), static_cast<int>(random() % 1000),
                          static_cast<int>(random() % 30), static_cast<int>(random() % 60),
                          static_cast<int>(random() % 1000), static_cast<int>(random() % 2000),
                          1 + static_cast<int>(random() % 5), static_cast<int>(random() % 360),
                          400 + static_cast<int>(random() % 800), i,
                          static_cast<int>(random() % 900));
            out << line;
        }
        out << "-----Related Tasks-----\r\n";
        for (int t = 0; t < TASKS; ++t) {
            out << "\"Task " << t << "\"";
            // Nine names for each task, any of which may repeat. All come from the rows above, so
            // each one can be found.
            for (int p = 0; p < TURN_POINTS + 4; ++p)
                out << ",\"" << WaypointName(static_cast<int>(random() % CUP_WAYPOINTS)) << "\"";
            out << "\r\nOptions,NoStart=12:00:00,TaskTime=03:00:00,WpDis=True\r\n";
            out << "ObsZone=0,Style=2,R1=3km,A1=180,Line=1\r\n";
            for (int z = 1; z <= TURN_POINTS; ++z)
                out << "ObsZone=" << z << ",Style=1,R1=500m,A1=45,A12=90\r\n";
        }
        return file;
    }();
    return path;
}

void BM_ImportCup(benchmark::State& state) {
    const fs::path& file = CupFile();
    for (auto _ : state) {
        // A new store for each pass, so every import starts empty. Freeing it at the end of the
        // pass is part of the measured time.
        WaypointStore store;
        TaskList tasks;
        const int imported = ImportCupFile(file, store, tasks);
        if (imported != CUP_WAYPOINTS || tasks.size() != TASKS) state.SkipWithError("bad import");
        benchmark::DoNotOptimize(store.waypoints.data());
    }
}
BENCHMARK(BM_ImportCup)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same file read by Debian's gpsbabel, for comparison.
void BM_GpsBabelReadCup(benchmark::State& state) {
    // Building the command also creates the CUP file, which keeps that work out of the timed loop.
    const std::string command =
        "gpsbabel -i cup -f '" + CupFile().string() + "' -o unicsv -F /dev/null";
    if (std::system("command -v gpsbabel > /dev/null") != 0) {
        state.SkipWithError("gpsbabel is not installed (scripts/setup.sh)");
        return;
    }
    for (auto _ : state) {
        // The time includes starting the shell and gpsbabel. Wall-clock time is needed here
        // because the work happens in a child process.
        if (std::system(command.c_str()) != 0) state.SkipWithError("gpsbabel failed");
    }
}
BENCHMARK(BM_GpsBabelReadCup)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// `waypoints` must be above zero, since the task points are picked with a remainder by it.
WaypointStore MakeStore(int waypoints) {
    WaypointStore store;
    std::mt19937 random(11);
    for (int i = 0; i < waypoints; ++i) {
        auto waypoint = std::make_unique<CUPWaypoint>();
        SetFieldText(waypoint->name, WaypointName(i));
        // Steps of 0.00001 degrees: a draw of 712345 gives 47.12345.
        waypoint->latitude = 40.0f + static_cast<float>(random() % 2000000) / 100000.0f;
        waypoint->longitude = static_cast<float>(random() % 3000000) / 100000.0f;
        SetFieldText(waypoint->code, "C" + std::to_string(i));
        SetFieldText(waypoint->country, "DE");
        SetFieldText(waypoint->elevation, std::to_string(random() % 2000) + "m");
        SetFieldText(waypoint->description, "Field " + std::to_string(i) + ", grass & <gravel>");
        store.waypoints.push_back(std::move(waypoint));
    }
    for (int t = 0; t < TASKS; ++t) {
        auto task = std::make_unique<sDecl>();
        SetFieldText(task->taskName, "Task " + std::to_string(t));
        for (int p = 0; p < TURN_POINTS + 4; ++p) {
            task->points[p] = TaskPointFrom(*store.waypoints[random() % waypoints]);
            task->points[p].zone.SetStyle(1);
            task->points[p].zone.SetR1(500);
            task->points[p].zone.SetA1(450);
        }
        // `count` is 5 although nine entries of `points` are filled: it leaves out the four extra
        // ones.
        task->count = TURN_POINTS;
        store.tasks.push_back(std::move(task));
    }
    return store;
}

void BM_SaveAndLoadStore(benchmark::State& state) {
    const int waypoints = static_cast<int>(state.range(0));
    // Built before the loop, so only saving, loading and freeing the loaded store are timed.
    const WaypointStore store = MakeStore(waypoints);
    const fs::path file = WorkFolder() / STORE_FILE_NAME;
    for (auto _ : state) {
        if (!SaveStore(store, file).ok()) state.SkipWithError("save failed");
        WaypointStore loaded;
        // LoadStore must return 1, and the numbers of waypoints and tasks must match; the contents
        // are not compared.
        if (LoadStore(loaded, file) != 1 || loaded.waypoints.size() != store.waypoints.size() ||
            loaded.tasks.size() != store.tasks.size())
            state.SkipWithError("load failed");
    }
}
// Both sizes carry the same 1000 tasks, so the difference between the two rows comes from the
// waypoints alone.
BENCHMARK(BM_SaveAndLoadStore)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

