// Opening the flight view on a 10 MB simulated flight, from reading the file to the first paint
// of the whole dialog. Goal: at most 300 ms.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "flight_file.h"
#include "gui/app/dialogs.h"
#include "gui/flightview/flight_view_dlg.h"

namespace {

void BM_OpenFlightViewToFirstPaint(benchmark::State& state) {
    const QString path = QString::fromStdString(FlightFile().string());
    SyncedFile noStore;
    QtDialogs dialogs(noStore);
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
