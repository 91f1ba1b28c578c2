#pragma once
// The figures of a flight that tell at a glance whether a file is the right flight and whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/flights/igc_flight.h"

// The best climb and worst sink are over this window.
inline constexpr std::int32_t FIGURES_WINDOW_S = 30;

struct FlightFigures {
    std::size_t fixes = 0;
    std::size_t validFixes = 0;
    std::optional<std::int32_t> firstFix;  // seconds as in IgcFix::time
    std::optional<std::int32_t> lastFix;
    // As FindTakeOffAndLanding (take_off_landing.h) finds them.
    std::optional<std::int32_t> takeOff;
    std::optional<std::int32_t> landing;
    std::int32_t flightTimeS = 0;
    std::optional<std::int32_t> maxPressureAltitude, minPressureAltitude;
    std::optional<std::int32_t> maxGnssAltitude, minGnssAltitude;
    std::optional<double> bestClimb30s;  // m/s
    std::optional<double> worstSink30s;  // m/s, negative when the glider sank
    double trackKm = 0;
    std::vector<std::string> taskNames;  // start, turn points, finish
    double taskKm = 0;
};

FlightFigures ComputeFigures(const IgcFlight& flight);

// The declared points from the start to the finish: take-off and landing left out.
std::vector<IgcTaskPoint> DeclaredCourse(const IgcFlight& flight);

// Great-circle distance in metres between two fixes, in double precision: a track sums
// hundreds of thousands of short legs.
double FixDistanceMetres(const IgcFix& from, const IgcFix& to);

// Altitude change in m/s over the 30 s window that starts at each fix (0 where none fits), the
// altitude being the pressure altitude unless the file has none.
std::vector<float> ClimbRates(const IgcFlight& flight);

struct FigureRow {
    std::string label;
    std::string value;  // UTF-8
    std::string tip;    // what the figure is measured from, where another figure may differ
};

// The figures as labelled texts, as `vtm igc-info` prints them and the flight view lists them.
std::vector<FigureRow> FigureRows(const IgcFile& file, const FlightFigures& figures);

// "validated", or "FAILED: " and the reason.
std::string SealStateText(const SealVerdict& seal);

// "YYYY-MM-DD".
std::string IgcDateText(const IgcDate& date);

// "HH:MM:SS" of the time of day of a fix time.
std::string TimeOfDayText(std::int32_t seconds);

// A text of the file as UTF-8: kept when it already is, else read as Latin-1 as recorders write.
std::string IgcTextUtf8(std::string_view text);
