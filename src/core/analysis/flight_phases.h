#pragma once
// The flight cut into circling and cruise, as flight-analysis programs do it: the turn rate over
// a short window, with hysteresis, so that a thermal entered or left, a change of the circling
// direction, or a wobble in a glide does not start a new phase.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/flights/igc_flight.h"

// Circling turns at 10 to 25 degrees a second; a glide's corrections stay well under 4.
inline constexpr double CIRCLING_TURN_RATE = 4.0;  // degrees a second
// The turn rate at a fix is measured over this window centred on it, so that a fix's noise in
// the headings of its two segments cancels out.
inline constexpr std::int32_t TURN_RATE_WINDOW_S = 10;
// Turning this long starts circling; turning less this long ends it.
inline constexpr std::int32_t CIRCLING_ENTRY_S = 15;
inline constexpr std::int32_t CIRCLING_EXIT_S = 10;

enum class PhaseKind { Cruise, Circling };
enum class TurnDirection { None, Left, Right, Both };

struct FlightPhase {
    PhaseKind kind = PhaseKind::Cruise;
    std::size_t firstFix = 0;  // index in IgcFlight::fixes; a phase's last fix is the next's first
    std::size_t lastFix = 0;
    std::int32_t from = 0;  // seconds as in IgcFix::time
    std::int32_t to = 0;
    std::int32_t heightChange = 0;  // metres, gained > 0
    double distanceM = 0;           // along the track from the first fix to the last
    TurnDirection direction = TurnDirection::None;
};

struct PhaseFigures {
    std::int32_t circlingS = 0;
    std::int32_t cruiseS = 0;
    std::int32_t thermals = 0;  // circling phases
    // The height gained over all the time circling, divided by it.
    std::optional<double> averageClimbMs;
    // What the circling phases that ended lower than they began lost together.
    std::int32_t heightLostCirclingM = 0;
    double cruiseDistanceM = 0;
    // Cruise distance over the height cruise lost; none when cruise lost no height.
    std::optional<double> glideRatio;
    std::optional<double> cruiseSpeedKmh;
};

struct FlightPhases {
    std::vector<FlightPhase> phases;  // from take-off to landing, in time order
    PhaseFigures figures;
};

// Heights are pressure altitudes unless the file has none.
FlightPhases FindFlightPhases(const IgcFlight& flight);
