/*
 * Builds the list of flights the simulator serves, either generated or read from a folder of IGC
 * files. Generated flights come from SealedSimFlight already sealed. LoadFlightFolder turns each
 * file into a SimFlight through FlightFromIgc, which scans the text line by line and keeps the
 * bytes as they are, so sealing those is left to the caller.
 */
#include "sim/flight_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "sim/flight_generator.h"

namespace {

constexpr int DEFAULT_FLIGHT_COUNT = 3;

// Tests the length first, so a line cut short gives false instead of a read past its end.
bool Digits(std::string_view text, std::size_t from, std::size_t count) {
    if (text.size() < from + count) return false;
    return std::all_of(text.begin() + from, text.begin() + from + count,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Checks nothing itself: callers first confirm with Digits that both characters exist and are
// digits. "47" gives 4 * 10 + 7 = 47.
int TwoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The carriage return is in the set because FlightFromIgc splits lines at '\n' alone.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

SimFlight GeneratedFlight(std::uint32_t serial, int number) {
    return SealedSimFlight({serial, number, 0});
}

std::vector<SimFlight> DefaultFlights(std::uint32_t serial) {
    return GeneratedFlights(serial, DEFAULT_FLIGHT_COUNT);
}

std::vector<SimFlight> GeneratedFlights(std::uint32_t serial, int count) {
    std::vector<SimFlight> flights;
    // A negative count is taken as 0, since cast to size_t it would ask for a huge reservation;
    // the loop below then adds nothing.
    flights.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int number = 1; number <= count; ++number)
        flights.push_back(GeneratedFlight(serial, number));
    return flights;
}

// Fields without a matching record keep the defaults of SimFlight; task name, waypoint count and
// distance are not looked for.
SimFlight FlightFromIgc(const std::string& name, std::vector<std::uint8_t> bytes) {
    SimFlight flight;
    flight.name = name.substr(0, SIM_FLIGHT_NAME_MAX);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool haveTakeOff = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("HFDTE")) {
            // "HFDTEDDMMYY" or "HFDTEDATE:DDMMYY,NN"
            const std::size_t at = line.find_first_of("0123456789");
            if (at != std::string_view::npos && Digits(line, at, 6)) {
                // "HFDTE150726" has its first digit at 5 and gives day 15, month 7, year 2026; in
                // "HFDTEDATE:150726,01" it is at 10.
                flight.day = TwoDigits(line, at);
                flight.month = TwoDigits(line, at + 2);
                flight.year = 2000 + TwoDigits(line, at + 4);
            }
        } else if (line.starts_with("HFPLT")) {
            const std::size_t colon = line.find(':');
            // Without a colon the name starts right after the five letters HFPLT.
            flight.pilot = Trim(line.substr(colon == std::string_view::npos ? 5 : colon + 1));
        } else if (line.starts_with("B") && Digits(line, 1, 6)) {
            const int hour = TwoDigits(line, 1), minute = TwoDigits(line, 3),
                      second = TwoDigits(line, 5);
            // The first B record gives the take-off; each one overwrites the landing, so the last
            // in the file stands.
            if (!haveTakeOff) {
                flight.takeOffHour = hour;
                flight.takeOffMinute = minute;
                flight.takeOffSecond = second;
                haveTakeOff = true;
            }
            flight.landingHour = hour;
            flight.landingMinute = minute;
            flight.landingSecond = second;
        }
    }
    // Moved last, since the loop above reads through a view of this buffer.
    flight.bytes = std::move(bytes);
    return flight;
}

bool LoadFlightFolder(const std::string& folder, std::vector<SimFlight>& flights,
                      std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> paths;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (extension == ".igc" && it->is_regular_file(ec)) paths.push_back(it->path());
    }
    if (ec) {
        error = "cannot read the folder " + folder + ": " + ec.message();
        return false;
    }
    // Directory iteration has no defined order.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // Catches a file that could not be opened: its stream has the fail bit set without end of
        // file.
        if (!in.good() && !in.eof()) {
            error = "cannot read " + path.string();
            return false;
        }
        flights.push_back(FlightFromIgc(path.filename().string(), std::move(bytes)));
    }
    return true;
}
