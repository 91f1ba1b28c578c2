// Opening the flight view on a 10 MB simulated flight, from reading the file to the first paint
// of the whole dialog. Goal: at most 300 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/dialogs.h"
#include "flightview/flight_view_dlg.h"
#include "sim/flight_generator.h"

namespace {

constexpr std::size_t FLIGHT_BYTES = 10'000'000;

const std::filesystem::path& FlightFile() {
    struct File {
        std::filesystem::path path;
        File() {
            path = std::filesystem::temp_directory_path() /
                   ("flight_view_bench_" + std::to_string(getpid()) + ".igc");
            std::ofstream(path, std::ios::binary) << GenerateSealedFlight({7, 1, FLIGHT_BYTES}).text;
        }
        ~File() { std::filesystem::remove(path); }
    };
    static const File file;
    return file.path;
}

void BM_OpenFlightViewToFirstPaint(benchmark::State& state) {
    const QString path = QString::fromStdString(FlightFile().string());
    QtDialogs dialogs;
    const SealKeys keys = BuiltInSealKeys();
    for (auto _ : state) {
        CFlightViewDlg* view = OpenFlightView(nullptr, path, keys, dialogs);
        if (!view) {
            state.SkipWithError("the flight could not be opened");
            break;
        }
        view->repaint();  // paints every pane now, as the first expose would
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(FlightFile()));
}
BENCHMARK(BM_OpenFlightViewToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
