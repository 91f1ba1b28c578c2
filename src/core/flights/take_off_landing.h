#pragma once
// When the glider left the ground and when it came to rest on it again, found from the fixes:
// the one answer that the figures, the track's marks, the barogram and the scorer share.
//
// The take-off is the start of the movement that led to flight. Flight shows as 30 km/h over
// the ground, or 1 m/s up or down, over 30 s; the moving fixes before the first such window
// (the ground roll, the launch run) belong to it, a walk to the launch does not.
// The landing is the first fix after that from which the glider stays at rest for a minute, with
// fixes all the while, no higher than 100 m above the take-off: the next fixes show it on the
// ground. A gap in the fixes or slow flight at height is no landing, and a flight that never comes
// to rest lands at its last valid fix.

#include <cstdint>
#include <optional>

#include "core/flights/igc_flight.h"

struct FlightTimes {
    // Seconds as in IgcFix::time; both or neither (a file that never shows flight).
    std::optional<std::int32_t> takeOff;
    std::optional<std::int32_t> landing;
};

FlightTimes FindTakeOffAndLanding(const IgcFlight& flight);
