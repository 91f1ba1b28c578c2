#pragma once
// What the flight view draws, worked out once when a flight opens: the track in a flat local
// projection with a climb class per point, the declared course, and the barogram thinned to what
// a picture can show. Compact, so that a long flight opens fast and the parsed file can go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/flights/flight_figures.h"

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
    // What the barogram's cursor reads out at each point.
    std::vector<std::int32_t> pressureAltitude, gnssAltitude;  // metres
    std::vector<float> climbRate;                              // m/s over the next 30 s
    std::vector<float> groundSpeed;  // km/h along the track over the next 30 s; -1 near the end
    std::optional<TrackMark> takeOff, landing;
    std::vector<CoursePoint> course;  // start, turn points, finish
    TrackBounds bounds;               // the track and the course together

    double centreLatitude = 0, centreLongitude = 0;  // the projection's origin, degrees

    std::size_t Size() const { return x.size(); }
    // A position in the track's metres.
    TrackMark Project(double latitude, double longitude) const;
    // The point at or just before `t` (the first point when `t` is earlier); none when empty.
    std::optional<std::size_t> PointAt(std::int32_t t) const;
};

// Only the fixes with a trusted position ("A") make the track.
FlightTrack MakeFlightTrack(const IgcFlight& flight, const FlightFigures& figures);

// The moment under the barogram's cursor, at the track point at or just before it.
struct CursorReadout {
    std::int32_t time = 0;
    std::int32_t pressureAltitude = 0, gnssAltitude = 0;
    float climbRate = 0;
    std::optional<float> groundSpeed;  // km/h
};

std::optional<CursorReadout> ReadoutAt(const FlightTrack& track, std::int32_t t);

// "10:05:30 UTC   pressure 1250 m   GNSS 1282 m   vario +1.8 m/s (30 s)   speed 92 km/h".
std::string CursorReadoutText(const CursorReadout& readout);

// The longest distance of 1, 2 or 5 times a power of ten metres, up to `maxMetres`, for the
// track's scale bar; 0 when not even a metre fits.
double ScaleBarMetres(double maxMetres);

// "500 m", "2 km", "10 km".
std::string DistanceText(double metres);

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
    SealVerdict seal;
    std::string title;  // date, pilot, glider type, registration and competition id, UTF-8
};

FlightViewData MakeFlightViewData(const IgcFile& file, std::size_t barogramBuckets);
