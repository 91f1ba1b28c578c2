// vtm-recorder-sim: a simulated recorder on a pseudo-terminal. Prints the terminal's path, then
// answers the program on it until interrupted.
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "sim/flight_generator.h"
#include "sim/flight_source.h"
#include "sim/pty_server.h"
#include "sim/sim_recorder.h"

namespace {

// Set by the signal handler and polled by PtyServer::Serve, the only link between the two.
std::atomic<bool> stopRequested{false};

// Does no more than set the flag, because little else may be done inside a signal handler; the
// cleanup happens in main once Serve has returned.
void OnSignal(int) {
    stopRequested = true;
}

constexpr const char* USAGE =
    "Usage: vtm-recorder-sim [options]\n"
    "Simulates a KX-5 recorder on a pseudo-terminal and prints the terminal's path.\n\n"
    "  --link PATH              also make a symbolic link PATH to the terminal (removed at exit)\n"
    "  --serial N               recorder serial number (default 123)\n"
    "  --igc-dir DIR            serve the *.igc files of DIR (sealed with this recorder's key)\n"
    "                           instead of generated flights\n"
    "  --baud B                 emulate the line speed B: every byte takes 10/B seconds\n"
    "  --flights N              serve N generated flights instead of the default three\n"
    "  --flight-size BYTES      also serve a generated flight of at least BYTES bytes\n"
    "Faults:\n"
    "  --crc-error-at K         corrupt the CRC of the K-th frame sent, once: the program's\n"
    "                           request for that list or file again is answered whole\n"
    "  --crc-error-each-answer K  corrupt the CRC of the K-th frame of every list and every\n"
    "                           file answer (1 is its start), however often it is asked for\n"
    "  --foreign-sn-frames      send every frame with another recorder's serial number\n"
    "  --silent                 never answer\n"
    "  --answer-connect-from N  ignore the first N-1 CONNECT requests\n"
    "  --garbage                send noise bytes between frames\n"
    "  --hangup-after K         hang up after K data frames of a transfer\n"
    "  --hostile-names          also serve files named ../x.igc, /tmp/x.igc, an empty name\n"
    "                           and a 63-character name\n"
    "  --alter-stored           store uploaded settings and declarations with one byte changed\n"
    "                           (the sampling rate, the pilot name's first letter)\n"
    "  --mute-after-upload      after an upload, answer no request for a record\n";

// The limit also keeps the cast of the count to int in main within range.
constexpr std::uint32_t MAX_FLIGHTS = 65535;

// The defaults stand for options not given: baud 0 means no pacing, flightSize 0 means no extra
// flight, and an empty igcDir means generated flights.
struct Options {
    std::string link;
    std::string igcDir;
    std::uint32_t serial = SIM_DEFAULT_SERIAL;
    std::uint32_t baud = 0;
    std::uint32_t flightSize = 0;
    // Optional so that "--flights 0", which serves no generated flights, differs from leaving the
    // option out, which serves the default ones.
    std::optional<std::uint32_t> flights;
    SimFaults faults;
};

// Takes plain decimal digits that fill the whole text. "12x" fails because parsing stops before
// the end, "-1" because an unsigned target accepts no sign, and "4294967296" because it does not
// fit 32 bits. The target may have been written even when the result is false.
bool ParseNumber(std::string_view text, std::uint32_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

// False with a reason in `error`; true with `help` set when only the usage is wanted.
bool ParseOptions(int argc, char** argv, Options& o, bool& help, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The argument after the current one, or null at the end of the list; only the two lambdas
        // below consume it.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto number = [&](std::uint32_t& target) {
            if (!value || !ParseNumber(value, target)) {
                error = std::string(arg) + " needs a whole number";
                return false;
            }
            // Steps over the value just used, so that with "--serial 42" the loop goes on at the
            // argument after 42.
            ++i;
            return true;
        };
        // Takes the next argument whatever it looks like, even one that begins with dashes.
        auto text = [&](std::string& target) {
            if (!value) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            target = value;
            ++i;
            return true;
        };
        bool ok = true;
        // Asking for help does not end the loop, so a bad option further on is still reported as
        // an error.
        if (arg == "--help" || arg == "-h")
            help = true;
        else if (arg == "--link")
            ok = text(o.link);
        else if (arg == "--igc-dir")
            ok = text(o.igcDir);
        else if (arg == "--serial")
            ok = number(o.serial);
        else if (arg == "--baud")
            ok = number(o.baud);
        else if (arg == "--flights")
            ok = number(o.flights.emplace());
        else if (arg == "--flight-size")
            ok = number(o.flightSize);
        else if (arg == "--crc-error-at")
            ok = number(o.faults.crcErrorAt);
        else if (arg == "--crc-error-each-answer")
            ok = number(o.faults.crcErrorEachAnswer);
        else if (arg == "--answer-connect-from")
            ok = number(o.faults.answerConnectFrom);
        else if (arg == "--hangup-after")
            ok = number(o.faults.hangupAfter);
        else if (arg == "--foreign-sn-frames")
            o.faults.foreignSerialFrames = true;
        else if (arg == "--silent")
            o.faults.silent = true;
        else if (arg == "--garbage")
            o.faults.garbage = true;
        else if (arg == "--hostile-names")
            o.faults.hostileNames = true;
        else if (arg == "--alter-stored")
            o.faults.alterStored = true;
        else if (arg == "--mute-after-upload")
            o.faults.muteAfterUpload = true;
        else {
            error = "unknown option " + std::string(arg);
            ok = false;
        }
        // Stops at the first bad option; the branch that failed has already filled in the error.
        if (!ok) return false;
    }
    // Checked after the loop so that the order of the two options does not matter. It is the
    // presence of --flights that counts, not its value.
    if (o.flights && !o.igcDir.empty()) {
        error = "--flights and --igc-dir exclude each other";
        return false;
    }
    // The recorder's information record counts its files in 16 bits.
    if (o.flights && *o.flights > MAX_FLIGHTS) {
        error = "--flights allows at most " + std::to_string(MAX_FLIGHTS);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    std::string error;
    // Exit status 2 means a wrong command line, 1 that the folder or the terminal could not be set
    // up, and 0 a normal end.
    if (!ParseOptions(argc, argv, options, help, error)) {
        std::fprintf(stderr, "vtm-recorder-sim: %s\n%s", error.c_str(), USAGE);
        return 2;
    }
    if (help) {
        std::fputs(USAGE, stdout);
        return 0;
    }

    std::vector<SimFlight> flights;
    if (options.flights) {
        flights = GeneratedFlights(options.serial, static_cast<int>(*options.flights));
    } else if (options.igcDir.empty()) {
        flights = DefaultFlights(options.serial);
    } else if (!LoadFlightFolder(options.igcDir, flights, error)) {
        std::fprintf(stderr, "vtm-recorder-sim: %s\n", error.c_str());
        return 1;
    }
    // The recorder seals every file it serves with its own key; generated flights already are.
    if (!options.igcDir.empty()) {
        for (SimFlight& flight : flights) SealSimFlight(flight, options.serial);
    }
    if (options.flightSize > 0) {
        // Continues the count, so after three default flights this one is number 4. As the number
        // seeds the weather, it does not repeat the conditions of a generated flight before it.
        const int number = static_cast<int>(flights.size()) + 1;
        flights.push_back(SealedSimFlight({options.serial, number, options.flightSize}));
    }
    // The list is moved into the recorder, so flights has to be complete here and must not be used
    // afterwards.
    SimRecorder recorder(options.serial, options.faults, std::move(flights));

    PtyServer server;
    // Open has to come first, because the link points at the path it finds; when it fails,
    // MakeLink is not tried.
    if (!server.Open(error) || (!options.link.empty() && !server.MakeLink(options.link, error))) {
        std::fprintf(stderr, "vtm-recorder-sim: %s\n", error.c_str());
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;  // no SA_RESTART: the wait returns and sees the flag
    // By default these three signals would end the process without running destructors, and the
    // link made for --link would stay behind.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    // Printed only once the terminal and its link exist, so whoever reads the path can open it at
    // once.
    std::printf("%s\n", server.Path().c_str());
    // Output to a pipe is buffered in full, so without the flush a script waiting for the path
    // would get nothing while the simulator runs.
    std::fflush(stdout);
    // Blocks until a signal arrives, the recorder hangs up or the terminal fails. On return from
    // main the server is destroyed, which closes the terminal and removes the link.
    server.Serve(recorder, options.baud, stopRequested);
    if (recorder.HungUp()) std::fprintf(stderr, "vtm-recorder-sim: hung up as asked\n");
    return 0;
}
