// The window receiving from the simulated recorder on a pseudo-terminal, offscreen: the CPU time
// the window's thread spends per MB of a flight coming in at full speed, the payload rate at an
// emulated 256000 baud as a ratio of the protocol ceiling (goal: at least 99 %, as the command
// line reaches), and the time to fill the Flights list with 1000 entries (goal: 50 ms at most).
// The simulator serves from a thread of its own, so the window's thread measures the window.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/common/format_text.h"
#include "gui/app/main_dlg.h"
#include "gui/app/my_toolbar.h"
#include "gui/app/options_dlg.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/gui_fakes.h"
#include "gui/pages/flight_list_model.h"
#include "gui/pages/opt_page_flight_list.h"
#include "gui/pages/opt_page_fr_status.h"
#include "sim/flight_generator.h"
#include "sim/pty_server.h"
#include "sim/sim_recorder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t FULL_SPEED_FLIGHT_BYTES = 4 * 1024 * 1024;
constexpr std::size_t RATE_FLIGHT_BYTES = 128 * 1024;  // as the command line's benchmark
constexpr int LIST_ENTRIES = 1000;
constexpr std::uint32_t FULL_SPEED = 0;
constexpr std::uint32_t RATE_BAUD = 256000;
constexpr double WIRE_BYTES_PER_FRAME = MAX_FRAME_SIZE + FRAME_OVERHEAD;  // frame + its ACK
constexpr double BITS_PER_BYTE = 10;
constexpr int POLL_MS = 50;
constexpr int GIVE_UP_MS = 120000;
constexpr double BYTES_PER_MB = 1024.0 * 1024.0;
constexpr int FIRST_STATUS_VALUE = 1016;  // "not connected" until the device information

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Calls `onHide` when `watched` is hidden: the progress bar hides as a list or file has come in.
class HideWatch : public QObject {
public:
    HideWatch(QObject* watched, std::function<void()> onHide) : onHide_(std::move(onHide)) {
        if (watched != nullptr) watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) onHide_();
        return false;
    }

private:
    std::function<void()> onHide_;
};

// Runs the window's event loop until `done` or the time limit; false at the limit. `done` is
// checked once the handler that hid `watched` has returned and, seldom so as not to disturb the
// window, on a timer.
template <typename Done>
bool RunUntil(Done done, QObject* watched = nullptr) {
    QEventLoop loop;
    const auto check = [&] {
        if (done()) loop.quit();
    };
    HideWatch watch(watched, [&] { QTimer::singleShot(0, &loop, check); });
    QTimer poll;
    const auto limit = Clock::now() + std::chrono::milliseconds(GIVE_UP_MS);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() > limit) loop.quit();
    });
    poll.start(POLL_MS);
    if (!done()) loop.exec();
    return done();
}

// The simulator on a pseudo-terminal, the data folder and profile in a folder of their own, and
// the window connected to the recorder.
class WindowOnSimulator {
public:
    WindowOnSimulator(std::vector<SimFlight> flights, std::uint32_t baud)
        : recorder_(SIM_DEFAULT_SERIAL, SimFaults{}, std::move(flights)) {
        char pattern[] = "/tmp/flights_window_bench_XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        std::string error;
        if (!server_.Open(error)) {
            error_ = error;
            return;
        }
        serving_ = std::thread([this, baud] { server_.Serve(recorder_, baud, stop_); });
        const QString port = QString::fromStdString(server_.Path());
        app_ = std::make_unique<CVtmConnectApp>(
            QStringList{QStringLiteral("vtmconnect"), QStringLiteral("--port"), port},
            QString::fromStdString((folder_ / "data").string()));
        window_ = std::make_unique<CMainDlg>(*app_, dialogs_);
        window_->show();
        QComboBox* ports = window_->Toolbar()->ComBox();
        ports->setCurrentIndex(ports->findText(port));
        QComboBox* rates = window_->Toolbar()->BaudBox();
        rates->setCurrentIndex(rates->findText(QString::number(baud == 0 ? RATE_BAUD : baud)));
        if (!Connect()) error_ = "the window did not connect";
    }

    ~WindowOnSimulator() {
        if (window_) window_->OnCommand(ID_DISCONNECT);
        window_.reset();
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        fs::remove_all(folder_);
    }

    const std::string& Error() const { return error_; }
    CMainDlg& Window() { return *window_; }
    COptPage_FlightList& Page() { return *window_->Sheet()->FlightsPage(); }

    // Connected, and the device information that follows is shown.
    bool Connect() {
        const QString before = window_->Sheet()->StatusPage()->ValueText(FIRST_STATUS_VALUE);
        window_->OnCommand(ID_CONNECT);
        return RunUntil([this, &before] {
            return window_->MenuAction(ID_DISCONNECT)->isEnabled() &&
                   window_->Sheet()->StatusPage()->ValueText(FIRST_STATUS_VALUE) != before;
        });
    }
    void Disconnect() {
        window_->OnCommand(ID_DISCONNECT);
        QCoreApplication::processEvents();
    }

    // The Flights page shown and its list in; the list painted.
    bool ShowFlights(int rows) {
        window_->Sheet()->SetActivePage(PAGE_FLIGHTS);
        const bool ok = RunUntil(
            [&] {
                return Page().Model()->rowCount() == rows && Page().DownloadButton()->isEnabled();
            },
            Page().Progress());
        Page().List()->viewport()->repaint();
        return ok;
    }

    // Downloads the top row; true when it ended validated.
    bool DownloadTopRow() {
        window_->SetPaneText(StatusTopic::LastOperation, QString());
        Page().List()->selectRow(0);
        Page().DownloadButton()->click();
        const auto ended = [this] {
            const QString text = window_->PaneText(StatusTopic::LastOperation);
            return text.contains(QStringLiteral("SUCCESFULLY")) ||
                   text.contains(QStringLiteral("FAILED"));
        };
        return RunUntil(ended, Page().Progress()) &&
               window_->PaneText(StatusTopic::LastOperation).contains(QStringLiteral("SUCCESFULLY"));
    }

private:
    SimRecorder recorder_;
    PtyServer server_;
    std::atomic<bool> stop_{false};
    std::thread serving_;
    fs::path folder_;
    std::string error_;
    FakeDialogs dialogs_;
    std::unique_ptr<CVtmConnectApp> app_;
    std::unique_ptr<CMainDlg> window_;
};

std::vector<SimFlight> OneFlight(std::size_t minimumBytes) {
    return {SealedSimFlight({SIM_DEFAULT_SERIAL, 1, minimumBytes})};
}

void BM_WindowCpuPerMegabyte(benchmark::State& state) {
    const std::vector<SimFlight> flights = OneFlight(FULL_SPEED_FLIGHT_BYTES);
    const double megabytes = double(flights[0].bytes.size()) / BYTES_PER_MB;
    WindowOnSimulator sim(flights, FULL_SPEED);
    if (!sim.Error().empty()) return state.SkipWithError(sim.Error().c_str());
    if (!sim.ShowFlights(1)) return state.SkipWithError("no flight list");
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = Clock::now();
        if (!sim.DownloadTopRow()) return state.SkipWithError("the download did not validate");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += ThreadCpuSeconds() - cpuStart;
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = megabytes;
    state.counters["window_cpu_ms_per_MB"] = cpu / n / megabytes * 1e3;
    state.counters["window_cpu_share"] = cpu / wall;
    state.counters["MB_per_s"] = megabytes * n / wall;
}
BENCHMARK(BM_WindowCpuPerMegabyte)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowRateAt256000(benchmark::State& state) {
    const std::vector<SimFlight> flights = OneFlight(RATE_FLIGHT_BYTES);
    const std::size_t size = flights[0].bytes.size();
    WindowOnSimulator sim(flights, RATE_BAUD);
    if (!sim.Error().empty()) return state.SkipWithError(sim.Error().c_str());
    if (!sim.ShowFlights(1)) return state.SkipWithError("no flight list");
    // The progress bar moves once a data frame: its first and last moves time the data.
    Clock::time_point first{}, last{};
    int firstFrames = 0, lastFrames = 0;
    QObject::connect(sim.Page().Progress(), &QProgressBar::valueChanged, [&](int frames) {
        if (frames <= lastFrames) return;
        if (firstFrames == 0) {
            first = Clock::now();
            firstFrames = frames;
        }
        last = Clock::now();
        lastFrames = frames;
    });
    double dataRate = 0;
    for (auto _ : state) {
        firstFrames = lastFrames = 0;
        if (!sim.DownloadTopRow()) return state.SkipWithError("the download did not validate");
        const double seconds = std::chrono::duration<double>(last - first).count();
        const std::size_t bytes =
            std::min<std::size_t>(std::size_t(lastFrames) * MAX_PAYLOAD, size) -
            std::size_t(firstFrames) * MAX_PAYLOAD;
        dataRate = double(bytes) / seconds;
        state.SetIterationTime(seconds);
    }
    const double ceiling = RATE_BAUD / BITS_PER_BYTE * MAX_PAYLOAD / WIRE_BYTES_PER_FRAME;
    state.counters["file_bytes"] = double(size);
    state.counters["ceiling_Bps"] = ceiling;
    state.counters["data_Bps"] = dataRate;
    state.counters["data_ratio"] = dataRate / ceiling;
}
BENCHMARK(BM_WindowRateAt256000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1000 flights that differ in name and date; their bytes are one small flight's, since only the
// list is asked for.
std::vector<SimFlight> ManyFlights() {
    const SimFlight model = SealedSimFlight({SIM_DEFAULT_SERIAL, 1, 0});
    std::vector<SimFlight> flights(LIST_ENTRIES, model);
    for (int i = 0; i < LIST_ENTRIES; ++i) {
        flights[i].day = 1 + i % 28;
        flights[i].name = FormatText("2026-07-%02d-VTM-123-%04d.IGC", flights[i].day, i + 1);
    }
    return flights;
}

void BM_WindowFillsListOf1000(benchmark::State& state) {
    WindowOnSimulator sim(ManyFlights(), FULL_SPEED);
    if (!sim.Error().empty()) return state.SkipWithError(sim.Error().c_str());
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = Clock::now();
        if (!sim.ShowFlights(LIST_ENTRIES)) return state.SkipWithError("the list did not fill");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpu += ThreadCpuSeconds() - cpuStart;
        // The list is asked for once a connection: the next round connects anew.
        state.PauseTiming();
        sim.Window().Sheet()->SetActivePage(PAGE_STATUS);
        sim.Disconnect();
        const bool connected = sim.Connect();
        state.ResumeTiming();
        if (!connected) return state.SkipWithError("the window did not connect again");
    }
    state.counters["window_cpu_ms"] = cpu / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_WindowFillsListOf1000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
