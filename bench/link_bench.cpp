// Link speed: frames through the receive parser per second, and request/reply round trips per
// second between the link on Qt SerialPort and the simulated recorder over a pseudo-terminal
// (no emulated line speed, so the figure is the software's own cost).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/link/frame.h"
#include "core/link/messages.h"
#include "serial/qt_serial_port.h"
#include "serial/vtm_serial_connection.h"
#include "sim/pty_server.h"
#include "sim/sim_recorder.h"

namespace {

constexpr std::uint16_t SERIAL = 42;

// A burst of frames as a recorder sends them: empty, settings, device information, full pieces.
std::vector<std::uint8_t> FrameStream(std::size_t& frames) {
    const std::size_t sizes[] = {0, DEVICE_CONFIG_SIZE, DEVICE_INFO_SIZE, MAX_PAYLOAD};
    std::vector<std::uint8_t> payload(MAX_PAYLOAD, 0x5A);
    std::vector<std::uint8_t> stream;
    frames = 0;
    for (int round = 0; round < 16; ++round) {
        for (std::size_t size : sizes) {
            sMessage m{};
            BuildFrame(m, SERIAL, GET_FILE, payload.data(), size, CMD_NORMAL, 0, 0);
            stream.insert(stream.end(), m.Bytes(), m.Bytes() + m.FrameLength());
            ++frames;
        }
    }
    return stream;
}

void BM_FrameParserFeed(benchmark::State& state) {
    std::size_t framesPerStream = 0;
    const std::vector<std::uint8_t> stream = FrameStream(framesPerStream);
    MessageQueue queue;
    FrameParser parser(queue);
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::size_t frames = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const std::size_t n = std::min(chunk, stream.size() - at);
            if (parser.Feed(stream.data() + at, n)) {
                while (!queue.IsEmpty()) benchmark::DoNotOptimize(queue.Pop().size);
            }
        }
        frames += framesPerStream;
    }
    if (frames != framesPerStream * state.iterations()) state.SkipWithError("frames lost");
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.size() * state.iterations()));
}
// Chunk sizes: byte by byte, and as the link reads (up to 1024 bytes at a time).
BENCHMARK(BM_FrameParserFeed)->Arg(1)->Arg(LINK_READ_CAPACITY);

void BM_RequestRoundTrip(benchmark::State& state) {
    const auto request = static_cast<std::uint8_t>(state.range(0));
    SimRecorder recorder(SERIAL, SimFaults{}, {});
    PtyServer server;
    std::string error;
    if (!server.Open(error)) return state.SkipWithError(error.c_str());
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.Serve(recorder, 0, stop); });

    QtSerialPort port;
    CVtmSerialConnection link;
    link.SetPort(&port);
    bool ok = port.Open(server.Path()) == PortOpenResult::Ok;
    std::size_t replyBytes = 0;
    for (auto _ : state) {
        if (!ok) break;
        const sMessage* reply = link.Request(request, SERIAL, 0, 0, request, ANY_P1);
        ok = reply != nullptr;
        if (ok) replyBytes += reply->FrameLength();
    }
    port.Close();
    stop = true;
    serving.join();
    if (!ok) return state.SkipWithError("a request went unanswered");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(replyBytes));
}
// Replies of 60 and 312 bytes.
BENCHMARK(BM_RequestRoundTrip)->Arg(GET_DEVICE_CONFIG)->Arg(GET_DEVICE_INFO)->UseRealTime();

}  // namespace
