// The waypoints dialog over a national database of 100k waypoints, offscreen. Goals: opening
// (built, laid out and painted) in at most 200 ms; each keystroke in Search refiltered and
// repainted in at most 30 ms; the dialog's memory beyond the store at most the store's own size
// (the counters dialog_bytes and store_bytes, from the allocator's figures).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <array>
#include <filesystem>
#include <random>
#include <string>

#include "core/common/field_text.h"
#include "gui/app/dialogs.h"
#include "gui/editing/waypoint_list_model.h"
#include "gui/editing/waypoints_dlg.h"

namespace {

constexpr int WAYPOINTS = 100000;
// Every text of BM_SearchKeystroke once per run.
constexpr int TEXTS_PER_RUN = 14;

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Names as a club's list has them: a place word, a kind, a number that makes them unique.
WaypointStore MakeStore(std::size_t& bytes) {
    static constexpr std::array PLACES = {"Hill", "Berg", "Lake", "Tal",   "Ridge", "Kopf",
                                          "Wald", "Moor", "Hof",  "Bruck", "Stein", "Feld"};
    static constexpr std::array KINDS = {" Airfield ", " Church ", " Bridge ", " Mast ",
                                         " ",          " Castle ", " Dam "};
    const std::size_t before = HeapInUse();
    WaypointStore store;
    std::mt19937 random(5);
    for (int i = 0; i < WAYPOINTS; ++i) {
        auto w = std::make_unique<CUPWaypoint>();
        *w = {};
        SetFieldText(w->name, std::string(PLACES[random() % PLACES.size()]) +
                                  KINDS[random() % KINDS.size()] + std::to_string(i));
        w->latitude = 40.0f + static_cast<float>(random() % 2000000) / 100000.0f;
        w->longitude = static_cast<float>(random() % 3000000) / 100000.0f;
        SetFieldText(w->code, "C" + std::to_string(i));
        SetFieldText(w->country, "DE");
        store.waypoints.push_back(std::move(w));
    }
    bytes = HeapInUse() - before;
    return store;
}

WaypointStore& Store(std::size_t* bytes = nullptr) {
    static std::size_t storeBytes = 0;
    static WaypointStore store = MakeStore(storeBytes);
    if (bytes) *bytes = storeBytes;
    return store;
}

// The dialog never saves here: nothing imports or deletes.
SyncedFile& UnusedStoreFile() {
    static SyncedFile file(std::filesystem::temp_directory_path() /
                           "vtm_waypoints_bench_unused.xml");
    return file;
}

void BM_OpenWaypointsDialog(benchmark::State& state) {
    std::size_t storeBytes = 0;
    WaypointStore& store = Store(&storeBytes);
    QtDialogs dialogs(UnusedStoreFile());
    std::size_t dialogBytes = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        CWaypointsDlg dialog(nullptr, store, UnusedStoreFile(), dialogs);
        dialog.show();
        QApplication::processEvents();
        dialogBytes = std::max(dialogBytes, HeapInUse() - before);
        if (dialog.Model().rowCount() != WAYPOINTS) state.SkipWithError("rows missing");
    }
    state.counters["dialog_bytes"] = double(dialogBytes);
    state.counters["store_bytes"] = double(storeBytes);
}
BENCHMARK(BM_OpenWaypointsDialog)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke: the texts a user types and erases in turn, from the whole list to a few rows
// and back; each step refilters, refits the columns and repaints.
void BM_SearchKeystroke(benchmark::State& state) {
    static constexpr std::array<const char*, TEXTS_PER_RUN> TEXTS = {
        "H",      "Hi",    "Hil",  "Hill", "Hill ", "Hill A", "Hill Ai",
        "Hill A", "Hill ", "Hill", "Hil",  "Hi",    "H",      ""};
    std::size_t storeBytes = 0;
    WaypointStore& store = Store(&storeBytes);
    QtDialogs dialogs(UnusedStoreFile());
    const std::size_t before = HeapInUse();
    CWaypointsDlg dialog(nullptr, store, UnusedStoreFile(), dialogs);
    dialog.show();
    QApplication::processEvents();
    std::size_t step = 0;
    std::size_t dialogBytes = 0;
    for (auto _ : state) {
        dialog.Search()->setText(QString::fromLatin1(TEXTS[step++ % TEXTS.size()]));
        QApplication::processEvents();
        dialogBytes = std::max(dialogBytes, HeapInUse() - before);
    }
    state.counters["dialog_bytes"] = double(dialogBytes);
    state.counters["store_bytes"] = double(storeBytes);
}
BENCHMARK(BM_SearchKeystroke)
    ->Iterations(TEXTS_PER_RUN)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
