#pragma once
// Engine runs read from the noise (ENL) and propulsion (MOP) levels the I record announces.
// A run is a sustained high level: a motor glider's engine or a jet is loud for minutes, while
// a landing roll, a side-slip or an open vent in a loud thermal is loud for seconds.

#include <cstdint>
#include <vector>

#include "core/flights/igc_flight.h"

// Levels run from 000 to 999. A running two-stroke engine reads 800 and more near the sensor,
// a quiet electric one 300 to 500; a glider in flight stays under 250, a loud thermal with an
// open vent or a rough landing roll peaks near 400. 500 lies between them.
inline constexpr std::int32_t ENGINE_LEVEL = 500;
// A run lasts at least this long; louder moments shorter than that are not counted.
inline constexpr std::int32_t ENGINE_MIN_RUN_S = 60;
// A dip under the level this short does not end a run (an engine at low throttle, a lost fix).
inline constexpr std::int32_t ENGINE_DIP_S = 20;

struct EngineRun {
    std::int32_t from = 0;  // seconds as in IgcFix::time: the first and last loud fix
    std::int32_t to = 0;
    std::size_t firstFix = 0;  // index in IgcFlight::fixes
    std::size_t lastFix = 0;
    std::int32_t heightChange = 0;  // metres from the first to the last loud fix; gained > 0
};

// Every run of the flight in time order; none when the file records neither ENL nor MOP.
std::vector<EngineRun> FindEngineRuns(const IgcFlight& flight);

// Whether the flight records an engine sensor at all.
bool HasEngineSensor(const IgcFlight& flight);
