#pragma once
// What the flight view draws, worked out once when a flight opens: the track in a flat local
// projection with a climb class per point, the declared course, and the barogram thinned to what
// a picture can show. Compact, so that a long flight opens fast and the parsed file can go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flights/flight_figures.h"

// The climb or sink over the 30 s after a point, in five bands.
enum class ClimbClass : std::uint8_t { StrongSink, Sink, Level, Climb, StrongClimb };
inline constexpr double STRONG_RATE_MS = 2.5;
inline constexpr double LEVEL_RATE_MS = 0.5;

ClimbClass ClassifyClimb(double metresPerSecond);

struct TrackBounds {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct TrackMark {
    float x = 0, y = 0;
};

struct CoursePoint {
    float x = 0, y = 0;
    std::string name;
};

// Metres east (x) and north (y) of the flight's centre, equirectangular: exact enough over the
// few hundred kilometres of a flight, and north stays up.
struct FlightTrack {
    std::vector<float> x, y;
    std::vector<std::int32_t> time;  // as in IgcFix::time, rising
    std::vector<ClimbClass> climb;
    std::optional<TrackMark> takeOff, landing;
    std::vector<CoursePoint> course;  // start, turn points, finish
    TrackBounds bounds;               // the track and the course together

    std::size_t Size() const { return x.size(); }
    // The point at or just before `t` (the first point when `t` is earlier); none when empty.
    std::optional<std::size_t> PointAt(std::int32_t t) const;
};

// Only the fixes with a trusted position ("A") make the track.
FlightTrack MakeFlightTrack(const IgcFlight& flight, const FlightFigures& figures);

struct BarogramPoint {
    std::int32_t time = 0;
    std::int32_t altitude = 0;
    friend bool operator==(const BarogramPoint&, const BarogramPoint&) = default;
};

struct Barogram {
    std::vector<BarogramPoint> pressure;
    std::vector<BarogramPoint> gnss;  // valid fixes only
};

// Each altitude line cut into at most `buckets` spans of equal time, of which the lowest and
// highest point are kept in time order: the line's outline stays as drawn at full detail.
Barogram MakeBarogram(const IgcFlight& flight, std::size_t buckets);

// All the flight view shows of one file: the parsed fixes are not kept.
struct FlightViewData {
    FlightTrack track;
    Barogram barogram;
    std::vector<FigureRow> figures;
    SealResult seal = SealResult::Unreadable;
    std::string title;  // date, pilot, glider type, registration and competition id, UTF-8
};

FlightViewData MakeFlightViewData(const IgcFile& file, std::size_t barogramBuckets);
