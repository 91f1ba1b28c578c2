/*
 * Reduces a parsed flight to summary figures and turns those into labelled text rows.
 * ComputeFigures walks the fixes and the declared task and leaves its results in FlightFigures;
 * FigureRows then only formats them, beside texts taken from the file itself. ClimbRates and
 * DeclaredCourse are also called by the flight view's track, so that picture and figures rest on
 * the same windows and course. No state is kept between calls.
 */
#include "core/flights/flight_figures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/task_geometry.h"
#include "core/flights/take_off_landing.h"
#include "core/records/latin1.h"

namespace {

constexpr double DEGREES_TO_RADIANS = std::numbers::pi / 180.0;
constexpr std::size_t TASK_ENDS = 2;  // take-off and landing around the course
// The recorder's list gives a distance of its own for the same task.
constexpr char TASK_DISTANCE_TIP[] =
    "Measured between the declared points from the start to the finish, as the Task pages "
    "measure a task. The Flights list shows the distance the recorder logged, which may differ "
    "by a few hundred metres.";

// Calls `window(i, j)` for every fix i of `indices` that has a later fix j at least 30 s on, j
// being the first such fix. `indices` are in time order.
template <typename Window>
void ForEachWindow(const IgcFlight& flight, const std::vector<std::size_t>& indices,
                   Window window) {
    // j only moves forward, since a later start cannot have an earlier window end, so the walk
    // stays linear. With fixes at 0, 10, 20, 30 and 40 s, i = 0 gets j = 3 and i = 1 gets j = 4.
    std::size_t j = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::int32_t start = flight.fixes[indices[i]].time;
        j = std::max(j, i + 1);
        while (j < indices.size() && flight.fixes[indices[j]].time - start < FIGURES_WINDOW_S) ++j;
        // The fixes after i start no earlier, so they have no window either.
        if (j == indices.size()) return;
        window(i, j);
    }
}

// ForEachWindow hands out positions in the list, not fix indices. With every fix listed the two
// are equal, so callbacks may use i and j on flight.fixes directly.
std::vector<std::size_t> AllFixes(const IgcFlight& flight) {
    std::vector<std::size_t> indices(flight.fixes.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    return indices;
}

// A declared point as the task pages hold it, so that the task measures as they show it.
sTaskPoint AsTaskPoint(const IgcTaskPoint& point) {
    sTaskPoint taskPoint{};
    taskPoint.latitude = point.latitude;
    taskPoint.longitude = point.longitude;
    SetFieldText(taskPoint.name, point.name);
    return taskPoint;
}

}  // namespace

double FixDistanceMetres(const IgcFix& from, const IgcFix& to) {
    const double lat1 = from.Latitude() * DEGREES_TO_RADIANS;
    const double lat2 = to.Latitude() * DEGREES_TO_RADIANS;
    const double sinLat = std::sin((lat2 - lat1) / 2);
    // The sine is squared below, so a longitude step of -359.8 degrees across the date line counts
    // as 0.2 without any wrapping.
    const double sinLon = std::sin((to.Longitude() - from.Longitude()) * DEGREES_TO_RADIANS / 2);
    // Rounding could lift the sum just above 1 for points on opposite sides of the earth, and asin
    // would then give NaN.
    const double a =
        std::clamp(sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon, 0.0, 1.0);
    return EARTH_DIAMETER_M * std::asin(std::sqrt(a));
}

std::vector<IgcTaskPoint> DeclaredCourse(const IgcFlight& flight) {
    const auto& points = flight.taskPoints;
    // Four declared points leave a start and a finish; three would leave a single point, which is
    // no course.
    if (points.size() < 2 + TASK_ENDS) return {};
    return {points.begin() + 1, points.end() - 1};
}

std::vector<float> ClimbRates(const IgcFlight& flight) {
    std::vector<float> rates(flight.fixes.size(), 0.0f);
    // One source serves the whole flight, as a change between the two would read as climb or sink.
    const bool pressure = HasPressureAltitude(flight);
    const auto altitude = [&](std::size_t i) {
        const IgcFix& fix = flight.fixes[i];
        return pressure ? fix.pressureAltitude : fix.gnssAltitude;
    };
    ForEachWindow(flight, AllFixes(flight), [&](std::size_t i, std::size_t j) {
        // The divisor is the real time between the fixes, at least 30 s and so never zero: 60 m
        // gained in 40 s is 1.5 m/s.
        rates[i] = static_cast<float>(altitude(j) - altitude(i)) /
                   static_cast<float>(flight.fixes[j].time - flight.fixes[i].time);
    });
    return rates;
}

FlightFigures ComputeFigures(const IgcFlight& flight) {
    FlightFigures figures;
    const auto& fixes = flight.fixes;
    figures.fixes = fixes.size();
    if (!fixes.empty()) {
        figures.firstFix = fixes.front().time;
        figures.lastFix = fixes.back().time;
    }

    std::vector<std::size_t> valid;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        const IgcFix& fix = fixes[i];
        // The first fix seeds each extreme with its own altitude, so that no zero start passes for
        // a lowest or highest value. Pressure altitude counts for every fix, GNSS altitude only
        // for valid ones.
        figures.maxPressureAltitude = std::max(
            figures.maxPressureAltitude.value_or(fix.pressureAltitude), fix.pressureAltitude);
        figures.minPressureAltitude = std::min(
            figures.minPressureAltitude.value_or(fix.pressureAltitude), fix.pressureAltitude);
        if (!fix.valid) continue;
        valid.push_back(i);
        figures.maxGnssAltitude =
            std::max(figures.maxGnssAltitude.value_or(fix.gnssAltitude), fix.gnssAltitude);
        figures.minGnssAltitude =
            std::min(figures.minGnssAltitude.value_or(fix.gnssAltitude), fix.gnssAltitude);
    }
    figures.validFixes = valid.size();

    // Positions of "V" fixes are not trusted.
    double trackMetres = 0;
    // Invalid fixes between two valid ones are bridged by a straight leg.
    for (std::size_t k = 1; k < valid.size(); ++k) {
        trackMetres += FixDistanceMetres(fixes[valid[k - 1]], fixes[valid[k]]);
    }
    figures.trackKm = trackMetres / 1000.0;

    const FlightTimes times = FindTakeOffAndLanding(flight);
    figures.takeOff = times.takeOff;
    figures.landing = times.landing;
    if (figures.takeOff) figures.flightTimeS = *figures.landing - *figures.takeOff;

    const std::vector<float> rates = ClimbRates(flight);
    // The windows are walked again because rates also holds 0 for the last fixes, which have none:
    // a flight that sank throughout would otherwise show a best climb of 0.
    ForEachWindow(flight, AllFixes(flight), [&](std::size_t i, std::size_t) {
        figures.bestClimb30s = std::max<double>(figures.bestClimb30s.value_or(rates[i]), rates[i]);
        figures.worstSink30s = std::min<double>(figures.worstSink30s.value_or(rates[i]), rates[i]);
    });

    std::vector<sTaskPoint> course;
    for (const IgcTaskPoint& point : DeclaredCourse(flight)) {
        figures.taskNames.push_back(point.name);
        course.push_back(AsTaskPoint(point));
    }
    for (const CourseLeg& leg : CourseLegs(course)) figures.taskKm += leg.figures.distance / 1000.0;
    return figures;
}

namespace {

std::string TextTime(const std::optional<std::int32_t>& time) {
    return time ? TimeOfDayText(*time) : "-";
}

std::string TextRange(const std::optional<std::int32_t>& low,
                      const std::optional<std::int32_t>& high) {
    // ComputeFigures sets both ends of a range at the same fix, so testing low covers high.
    return low ? FormatText("%d .. %d m", *low, *high) : "-";
}

}  // namespace

std::string SealStateText(const SealVerdict& seal) {
    return seal.Valid() ? "validated" : "FAILED: " + SealReasonText(seal);
}

std::vector<FigureRow> FigureRows(const IgcFile& file, const FlightFigures& f) {
    const IgcFlight& flight = file.flight;
    std::string task = f.taskNames.empty() ? "-" : "";
    for (std::size_t i = 0; i < f.taskNames.size(); ++i) {
        task += (i ? ", " : "") + IgcTextUtf8(f.taskNames[i]);
    }
    if (!f.taskNames.empty()) task += FormatText(" (%.1f km)", f.taskKm);
    std::string glider;
    for (const std::string* part : {&flight.gliderType, &flight.gliderId, &flight.competitionId}) {
        if (!part->empty()) glider += (glider.empty() ? "" : "  ") + IgcTextUtf8(*part);
    }
    // The duration is cut to whole minutes, not rounded: 5399 s reads 01h 29m.
    return {
        {"Date", flight.date ? IgcDateText(*flight.date) : "-"},
        {"Pilot", flight.pilot.empty() ? "-" : IgcTextUtf8(flight.pilot)},
        {"Glider", glider.empty() ? "-" : glider},
        {"Fixes", FormatText("%zu (%zu valid)", f.fixes, f.validFixes)},
        {"First fix", TextTime(f.firstFix)},
        {"Last fix", TextTime(f.lastFix)},
        // Found from the fixes, where the flights list shows what the recorder logged.
        {"Take-off (fixes)", TextTime(f.takeOff)},
        {"Landing (fixes)", TextTime(f.landing)},
        {"Duration (fixes)",
         FormatText("%02dh %02dm", f.flightTimeS / 3600, f.flightTimeS / 60 % 60)},
        {"Pressure altitude", TextRange(f.minPressureAltitude, f.maxPressureAltitude)},
        {"GNSS altitude", TextRange(f.minGnssAltitude, f.maxGnssAltitude)},
        {"Best 30 s climb", f.bestClimb30s ? FormatText("%.1f m/s", *f.bestClimb30s) : "-"},
        {"Worst 30 s sink", f.worstSink30s ? FormatText("%.1f m/s", *f.worstSink30s) : "-"},
        {"Track", FormatText("%.1f km", f.trackKm)},
        {"Task", task, f.taskNames.empty() ? "" : TASK_DISTANCE_TIP},
        {"Seal", SealStateText(file.seal)},
        {"Skipped lines", std::to_string(flight.skippedLines)},
    };
}

std::string IgcDateText(const IgcDate& date) {
    return FormatText("%04d-%02d-%02d", date.year, date.month, date.day);
}

std::string TimeOfDayText(std::int32_t seconds) {
    // A time past midnight wraps into the day: 90000 s is 25 hours and reads 01:00:00.
    const std::int32_t t = seconds % SECONDS_PER_DAY;
    return FormatText("%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
}

std::string IgcTextUtf8(std::string_view text) {
    // A lone Latin-1 byte such as 0xFC is not valid UTF-8, which sends the text to the conversion;
    // plain ASCII is valid and passes unchanged.
    return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}
