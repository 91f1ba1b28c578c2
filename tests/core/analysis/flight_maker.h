#pragma once
// Flights made in the test: fixes along a route at a steady ground speed, so that the moment a
// line or a zone's edge is passed is known from the route alone.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/flights/igc_flight.h"

struct RoutePlace {
    double latitude;
    double longitude;
};

// Metres on a sphere, enough to place fixes: the checks measure the zones themselves.
inline double RoughMetres(RoutePlace a, RoutePlace b) {
    constexpr double METRES_PER_DEGREE = 6371000.0 * std::numbers::pi / 180;
    const double dx = (b.longitude - a.longitude) *
                      std::cos((a.latitude + b.latitude) / 2 * std::numbers::pi / 180);
    return std::hypot(dx, b.latitude - a.latitude) * METRES_PER_DEGREE;
}

// A place `metres` east (negative: west) and north of another.
inline RoutePlace Offset(RoutePlace from, double east, double north) {
    constexpr double METRES_PER_DEGREE = 6371000.0 * std::numbers::pi / 180;
    return {from.latitude + north / METRES_PER_DEGREE,
            from.longitude +
                east / (METRES_PER_DEGREE * std::cos(from.latitude * std::numbers::pi / 180))};
}

struct MadeFlight {
    IgcFlight flight;
    // The time at which the fixes pass each corner of the route (seconds as IgcFix::time).
    std::vector<double> cornerTimes;
};

// Fixes every `step` seconds from `start`, straight from corner to corner at `speed` m/s,
// positions linear in latitude and longitude, then `hold` seconds standing at the last corner
// (landed); altitude 1000 m.
inline MadeFlight FlyRoute(const std::vector<RoutePlace>& corners, double speed,
                           std::int32_t step = 4, std::int32_t hold = 0,
                           std::int32_t start = 36000) {
    MadeFlight made;
    double t = start;
    made.cornerTimes.push_back(t);
    for (std::size_t c = 1; c < corners.size(); ++c) {
        t += RoughMetres(corners[c - 1], corners[c]) / speed;
        made.cornerTimes.push_back(t);
    }
    for (std::int32_t time = start; time <= made.cornerTimes.back() + hold; time += step) {
        std::size_t c = 1;
        while (c + 1 < corners.size() && made.cornerTimes[c] < time) ++c;
        const double span = made.cornerTimes[c] - made.cornerTimes[c - 1];
        const double f = span > 0 ? std::min(1.0, (time - made.cornerTimes[c - 1]) / span) : 0;
        IgcFix fix;
        fix.time = time;
        fix.latitudeMilliMinutes = std::int32_t(std::lround(
            (corners[c - 1].latitude + (corners[c].latitude - corners[c - 1].latitude) * f) *
            IGC_MILLI_MINUTES_PER_DEGREE));
        fix.longitudeMilliMinutes = std::int32_t(std::lround(
            (corners[c - 1].longitude + (corners[c].longitude - corners[c - 1].longitude) * f) *
            IGC_MILLI_MINUTES_PER_DEGREE));
        fix.pressureAltitude = fix.gnssAltitude = 1000;
        fix.valid = true;
        made.flight.fixes.push_back(fix);
    }
    return made;
}

// Gives the flight an ENL column: `level` from `from` to `to` (inclusive), 50 elsewhere.
inline void AddNoise(IgcFlight& flight, std::int32_t from, std::int32_t to, std::int32_t level) {
    if (flight.extensions.empty()) {
        flight.extensions.push_back({"ENL", 36, 38});
        flight.extensionValues.assign(flight.fixes.size(), 50);
    }
    for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
        if (flight.fixes[i].time >= from && flight.fixes[i].time <= to)
            flight.extensionValues[i] = level;
    }
}
