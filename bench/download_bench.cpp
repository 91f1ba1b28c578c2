// Download throughput against the simulated recorder on a pseudo-terminal whose line speed is
// emulated, as a ratio of the protocol ceiling: every 1024 payload bytes cost a 1048-byte frame
// and a 24-byte ACK on the line. Goal: at least 99 % of the ceiling.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/flights/flight_transfer.h"
#include "core/flights/seal.h"
#include "core/link/connection_controller.h"
#include "core/link/fakes.h"
#include "serial/qt_serial_port.h"
#include "serial/vtm_serial_connection.h"
#include "sim/flight_generator.h"
#include "sim/flight_source.h"
#include "sim/pty_server.h"
#include "sim/sim_recorder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the recorder's side on a thread of its own, while the benchmark's thread pumps the
// controller and so drives the transfer into a temporary folder. TimingList notes when progress
// arrives and how the file ended; the rates are computed from those notes after the loop. The
// connection must have delivered the device information before the file is requested, and the
// serving thread must be joined before the function returns.
constexpr std::size_t FLIGHT_BYTES = 128 * 1024;
constexpr std::uint16_t SERIAL = 42;
constexpr double WIRE_BYTES_PER_FRAME = MAX_FRAME_SIZE + FRAME_OVERHEAD;  // frame + its ACK
constexpr double BITS_PER_BYTE = 10;                                      // start, 8 data, stop
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(120);

// Times the data messages of the file: the first and the last progress text.
class TimingList : public FakeListener {
public:
    Clock::time_point firstData{}, lastData{};
    std::uint32_t firstBytes = 0, lastBytes = 0;
    bool ended = false;
    TransferOutcome outcome = TransferOutcome::NotStored;

    void Advance(std::uint32_t, const std::string& text) override {
        const auto now = Clock::now();
        const auto bytes = static_cast<std::uint32_t>(std::stoul(text));  // bytes written so far
        // Zero means that no data has been seen yet, so a progress text of 0 leaves the start open
        // for the next one.
        if (firstBytes == 0) {
            firstData = now;
            firstBytes = bytes;
        }
        lastData = now;
        lastBytes = bytes;
    }
    void FileEnded(const std::string&, const std::string&, TransferOutcome result) override {
        ended = true;
        outcome = result;
    }
};

// Hands arrived bytes to the controller until `done` or the time limit.
template <typename Done>
bool Pump(ConnectionController& controller, QtSerialPort& port, Done done) {
    const auto limit = Clock::now() + GIVE_UP_AFTER;
    while (!done()) {
        if (Clock::now() > limit) return false;
        // Waits on the port only when the controller had nothing to handle; the loop then looks at
        // `done` before the time limit.
        if (!controller.OnDataArrived()) port.WaitForBytes(100);
    }
    return true;
}

void BM_Download(benchmark::State& state) {
    const auto baud = static_cast<std::uint32_t>(state.range(0));
    FlightPlan plan;
    plan.serial = SERIAL;
    plan.minimumBytes = FLIGHT_BYTES;
    const GeneratedIgc igc = GenerateSealedFlight(plan);
    SimRecorder recorder(
        SERIAL, SimFaults{},
        {FlightFromIgc(igc.name, std::vector<std::uint8_t>(igc.text.begin(), igc.text.end()))});

    PtyServer server;
    std::string error;
    if (!server.Open(error)) return state.SkipWithError(error.c_str());
    std::atomic<bool> stop{false};
    // The thread uses these locals by reference, so they must outlive it. From here on no path may
    // return before the join: destroying a joinable thread ends the program.
    std::thread serving([&] { server.Serve(recorder, baud, stop); });

    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/download_bench_XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    QtSerialPort port;
    CVtmSerialConnection link;
    link.SetPort(&port);
    TimingList list;
    ConnectionController controller(link, port, list, list);
    UartFlightLink flightLink(link);
    FlightTransfer transfer(flightLink, list, list, folder, [](const fs::path& path) {
        return CheckIgcSeal(path, BuiltInSealKeys());
    });
    controller.SetTransferHandler(&transfer);

    bool ok = controller.Connect(server.Path(), std::to_string(baud)) &&
              Pump(controller, port, [&] { return list.deviceInfo.has_value(); });
    double wholeSeconds = 0;
    for (auto _ : state) {
        if (!ok) break;
        // Assigned in place because the controller and the transfer were given this very object.
        // Clearing `ended` keeps an earlier result from ending the wait at once.
        list = TimingList{};
        const auto start = Clock::now();
        ok = transfer.RequestFile(0) && Pump(controller, port, [&] { return list.ended; });
        wholeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double dataSeconds =
            std::chrono::duration<double>(list.lastData - list.firstData).count();
        // Only the span from first to last progress counts as the iteration's time; the request
        // and the closing validation fall outside it.
        state.SetIterationTime(dataSeconds);
    }
    controller.Disconnect();
    stop = true;
    serving.join();
    fs::remove_all(folder);
    // Checked after the clean-up, so a failed run also stops the thread and removes the folder.
    // The outcome starts as NotStored, so a file that never ended cannot pass.
    if (!ok || list.outcome != TransferOutcome::Validated)
        return state.SkipWithError("the download did not end with a validated file");

    // At 256000 baud: 25600 bytes/s on the line, times 1024 / 1072, gives about 24454 payload
    // bytes/s.
    const double ceiling = baud / BITS_PER_BYTE * MAX_PAYLOAD / WIRE_BYTES_PER_FRAME;
    // The first progress's bytes arrived before its time was taken, so they are subtracted: 1024
    // at first and 132096 at last count as 131072.
    const double dataRate = (list.lastBytes - list.firstBytes) /
                            std::chrono::duration<double>(list.lastData - list.firstData).count();
    const double wholeRate = igc.text.size() / wholeSeconds;
    state.counters["file_bytes"] = static_cast<double>(igc.text.size());
    state.counters["ceiling_Bps"] = ceiling;
    state.counters["data_Bps"] = dataRate;
    state.counters["data_ratio"] = dataRate / ceiling;
    state.counters["whole_file_ratio"] = wholeRate / ceiling;
}
BENCHMARK(BM_Download)
    ->Arg(115200)
    ->Arg(256000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
