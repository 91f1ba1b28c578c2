#include "sim/flight_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "link/messages.h"

namespace {

constexpr std::array<const char*, 3> PILOTS = {"Anna Example", "Ben Sample", "Carla Trial"};
constexpr int FIX_INTERVAL_S = 20;

std::string Printf(const char* pattern, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

bool Digits(std::string_view text, std::size_t from, std::size_t count) {
    if (text.size() < from + count) return false;
    return std::all_of(text.begin() + from, text.begin() + from + count,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

int TwoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

SimFlight GeneratedFlight(std::uint32_t serial, int number) {
    SimFlight flight;
    flight.month = 7;
    flight.day = 1 + (number - 1) % 28;
    const int takeOff = 10 * 3600 + 15 * 60 + (number - 1) * 7 * 60;
    const int duration = 65 * 60 + 30 + (number - 1) * 20 * 60;
    const int landing = takeOff + duration;
    flight.takeOffHour = takeOff / 3600;
    flight.takeOffMinute = takeOff / 60 % 60;
    flight.takeOffSecond = takeOff % 60;
    flight.landingHour = landing / 3600;
    flight.landingMinute = landing / 60 % 60;
    flight.landingSecond = landing % 60;
    flight.pilot = PILOTS[(number - 1) % PILOTS.size()];
    const std::string serialText = SerialNumberText(serial);
    flight.name = Printf("%04d-%02d-%02d-VTM-%s-%02d.IGC", flight.year, flight.month, flight.day,
                         serialText.c_str(), number);

    std::string text = "AVTM" + serialText + "FLIGHT:" + std::to_string(number) + "\r\n";
    text += Printf("HFDTEDATE:%02d%02d%02d,%02d\r\n", flight.day, flight.month, flight.year % 100,
                   number);
    text += "HFPLTPILOTINCHARGE:" + flight.pilot + "\r\n";
    text += "HFGTYGLIDERTYPE:Club Glider\r\nHFFTYFRTYPE:VENTAMIRA,KX-5\r\n";
    for (int t = takeOff, i = 0; t <= landing; t += FIX_INTERVAL_S, ++i) {
        const int altitude = 400 + (i * 37) % 1500;
        text += Printf("B%02d%02d%02d%02d%05dN%03d%05dEA%05d%05d\r\n", t / 3600, t / 60 % 60,
                       t % 60, 46, (12000 + i * 7) % 60000, 14, (30000 + i * 11) % 60000, altitude,
                       altitude + 45);
    }
    if (duration % FIX_INTERVAL_S != 0) {
        text += Printf("B%02d%02d%02d4612345N01412345EA0040000445\r\n", flight.landingHour,
                       flight.landingMinute, flight.landingSecond);
    }
    flight.bytes.assign(text.begin(), text.end());
    return flight;
}

std::vector<SimFlight> DefaultFlights(std::uint32_t serial) {
    std::vector<SimFlight> flights;
    for (int number = 1; number <= 3; ++number) flights.push_back(GeneratedFlight(serial, number));
    return flights;
}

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
                flight.day = TwoDigits(line, at);
                flight.month = TwoDigits(line, at + 2);
                flight.year = 2000 + TwoDigits(line, at + 4);
            }
        } else if (line.starts_with("HFPLT")) {
            const std::size_t colon = line.find(':');
            flight.pilot = Trim(line.substr(colon == std::string_view::npos ? 5 : colon + 1));
        } else if (line.starts_with("B") && Digits(line, 1, 6)) {
            const int hour = TwoDigits(line, 1), minute = TwoDigits(line, 3),
                      second = TwoDigits(line, 5);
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
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        if (!in.good() && !in.eof()) {
            error = "cannot read " + path.string();
            return false;
        }
        flights.push_back(FlightFromIgc(path.filename().string(), std::move(bytes)));
    }
    return true;
}
