#pragma once
// Realistic IGC flights of a simulated recorder: an aerotow, thermals and glides round a
// declared triangle, and the landing back at the home field.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/flight_source.h"

struct FlightPlan {
    std::uint32_t serial = 1;
    int number = 1;  // flight of the recorder, counted from 1; it also seeds the weather
    // When not 0 the pilot flies further laps of the triangle until the file holds at least this
    // many bytes (for benchmarks); the clock of the B records then runs past midnight.
    std::size_t minimumBytes = 0;
};

struct GeneratedIgc {
    std::string name;  // "YYYY-MM-DD-VTM-SSS-NN.IGC"
    std::string text;  // without G records
    int year = 0, month = 0, day = 0;
    int takeOffSeconds = 0;  // since midnight of the flight's date
    int landingSeconds = 0;  // since that midnight; beyond one day for very long flights
    std::string pilot;
    std::string taskName;
    int waypointCount = 0;
    std::uint32_t distanceMetres = 0;
};

// The same plan always gives the same flight.
GeneratedIgc GenerateIgcFlight(const FlightPlan& plan);

// The flight with its seal, signed with the test key of the plan's serial (left unsealed for a
// serial without a test key).
GeneratedIgc GenerateSealedFlight(const FlightPlan& plan);

// The sealed flight as the simulated recorder serves and lists it.
SimFlight SealedSimFlight(const FlightPlan& plan);

// Seals a flight read from a folder with the test key of the simulated recorder's serial, as the
// recorder would have; a serial without a test key leaves it as it is.
void SealSimFlight(SimFlight& flight, std::uint32_t serial);
