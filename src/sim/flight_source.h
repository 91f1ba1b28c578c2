#pragma once
// The flights the simulated recorder holds: the file bytes and what its file list tells of them.

#include <cstdint>
#include <string>
#include <vector>

struct SimFlight {
    std::string name;  // at most 63 characters, as the file list holds it
    std::vector<std::uint8_t> bytes;
    int year = 2026;  // full year
    int month = 1;
    int day = 1;
    int takeOffHour = 0, takeOffMinute = 0, takeOffSecond = 0;
    int landingHour = 0, landingMinute = 0, landingSecond = 0;
    std::string pilot;
    std::string taskName;
    std::uint8_t waypointCount = 0;
    std::uint32_t distanceMetres = 0;
};

inline constexpr std::size_t SIM_FLIGHT_NAME_MAX = 63;

// The recorder's flights when no folder is given.
std::vector<SimFlight> DefaultFlights(std::uint32_t serial);

// Flights 1 to `count`, as GENERATE_IGC records them.
std::vector<SimFlight> GeneratedFlights(std::uint32_t serial, int count);

// One more flight, as GENERATE_IGC records it; `number` counts from 1.
SimFlight GeneratedFlight(std::uint32_t serial, int number);

// A flight from IGC bytes: date, pilot and take-off / landing times come from its H and B records.
SimFlight FlightFromIgc(const std::string& name, std::vector<std::uint8_t> bytes);

// The *.igc files of `folder`, sorted by name. False with a reason when the folder cannot be read.
bool LoadFlightFolder(const std::string& folder, std::vector<SimFlight>& flights,
                      std::string& error);
