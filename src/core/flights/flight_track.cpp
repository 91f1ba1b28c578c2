/*
 * Prepares everything the flight view draws from one parsed file. MakeFlightViewData computes the
 * figures first, because the track places its take-off and landing marks by the times found there.
 * The track is a set of parallel arrays with one entry per valid fix, so an index from PointAt
 * fits them all. For the cursor, a time goes through ReadoutAt to CursorReadoutText. The
 * projection's centre is stored with the track, so that positions projected later land in the same
 * metres.
 */
#include "core/flights/flight_track.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/common/format_text.h"
#include "core/editing/task_geometry.h"

namespace {

constexpr double METRES_PER_DEGREE = EARTH_DIAMETER_M / 2 * std::numbers::pi / 180.0;

// Degrees east of `from`, the short way round: a flight across the date line goes from 179.9
// to -179.9, a step of 0.2 degrees and not of 359.8.
double DegreesEastOf(double from, double longitude) {
    // The remainder lies between -180 and 180, positive to the east; fmod would keep a step of
    // -359.8 as it is.
    return std::remainder(longitude - from, 360.0);
}

// The cosine is taken once, at the centre's latitude, so x is linear in longitude over the whole
// picture. At 60 degrees north a degree east is half as long as a degree north.
struct Projection {
    double latitude0 = 0, longitude0 = 0, eastScale = 0;

    Projection(double latitude, double longitude)
        : latitude0(latitude),
          longitude0(longitude),
          eastScale(METRES_PER_DEGREE * std::cos(latitude * std::numbers::pi / 180.0)) {}
    float X(double longitude) const {
        // The difference is taken in double and only the small offset is narrowed to float, which
        // keeps it finer than a metre.
        return float(DegreesEastOf(longitude0, longitude) * eastScale);
    }
    float Y(double latitude) const { return float((latitude - latitude0) * METRES_PER_DEGREE); }
};

void Include(TrackBounds& bounds, bool& empty, float x, float y) {
    // The first point replaces the default zeros, which are no point of the flight. The caller
    // owns the flag and passes the same one for track and course.
    if (empty) {
        bounds = {x, y, x, y};
        empty = false;
        return;
    }
    bounds.minX = std::min(bounds.minX, x);
    bounds.maxX = std::max(bounds.maxX, x);
    bounds.minY = std::min(bounds.minY, y);
    bounds.maxY = std::max(bounds.maxY, y);
}

// The middle of the valid fixes' extent, and of the course when the track has none. Longitudes
// are measured from the first point the short way round, so that the middle of a flight across
// the date line lies on the line and not on the other side of the earth.
std::optional<std::pair<double, double>> Centre(const IgcFlight& flight,
                                                const std::vector<IgcTaskPoint>& course) {
    double lowLat = 0, highLat = 0, firstLon = 0, lowEast = 0, highEast = 0;
    bool any = false;
    const auto take = [&](double lat, double lon) {
        if (!any) firstLon = lon;
        // The first point itself is east 0, so the zero starts of lowEast and highEast are right.
        // Longitudes 179.9 and -179.7 give 0 and 0.4, the middle 180.1, and after wrapping -179.9.
        const double east = DegreesEastOf(firstLon, lon);
        lowLat = any ? std::min(lowLat, lat) : lat;
        highLat = any ? std::max(highLat, lat) : lat;
        lowEast = std::min(lowEast, east);
        highEast = std::max(highEast, east);
        any = true;
    };
    for (const IgcFix& fix : flight.fixes)
        if (fix.valid) take(fix.Latitude(), fix.Longitude());
    if (!any)
        for (const IgcTaskPoint& point : course) take(point.latitude, point.longitude);
    if (!any) return std::nullopt;
    return std::pair((lowLat + highLat) / 2,
                     std::remainder(firstLon + (lowEast + highEast) / 2, 360.0));
}

constexpr std::size_t NO_FIX = static_cast<std::size_t>(-1);
// A speed is never negative, so -1 can mark a point without a full window.
constexpr float NO_SPEED = -1;
constexpr double KMH_PER_MS = 3.6;

// One altitude line: in every span of time its lowest (the first of equals) and highest (the last
// of equals) fix, the two in time order. The spans are filled whatever order the file's fixes
// come in, so a line never holds more than two points a span.
std::vector<BarogramPoint> BucketedLine(const std::vector<IgcFix>& fixes, std::size_t buckets,
                                        std::int64_t first, std::int64_t span, bool gnss) {
    const auto altitude = [&fixes, gnss](std::size_t i) {
        return gnss ? fixes[i].gnssAltitude : fixes[i].pressureAltitude;
    };
    std::vector<std::size_t> low(buckets, NO_FIX), high(buckets, NO_FIX);
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        if (gnss && !fixes[i].valid) continue;
        // Multiplying before dividing keeps the fraction, in 64 bits so that long spans do not
        // overflow. With 4 buckets, first 100 and span 100, a fix at 150 falls in bucket 2 and one
        // at 199 in bucket 3.
        const auto at =
            static_cast<std::size_t>((fixes[i].time - first) * std::int64_t(buckets) / span);
        if (low[at] == NO_FIX || altitude(i) < altitude(low[at])) low[at] = i;
        if (high[at] == NO_FIX || altitude(i) >= altitude(high[at])) high[at] = i;
    }
    std::vector<BarogramPoint> line;
    for (std::size_t b = 0; b < buckets; ++b) {
        // A span without fixes adds no point, so the line runs straight across it.
        if (low[b] == NO_FIX) continue;
        const BarogramPoint lowest{fixes[low[b]].time, altitude(low[b])};
        const BarogramPoint highest{fixes[high[b]].time, altitude(high[b])};
        // Only a span with a single fix ends here. A level span of several has its first fix as
        // low and its last as high, so both ends are kept.
        if (low[b] == high[b]) {
            line.push_back(lowest);
            continue;
        }
        line.push_back(lowest.time <= highest.time ? lowest : highest);
        line.push_back(lowest.time <= highest.time ? highest : lowest);
    }
    return line;
}

// Speed along the projected track over the 30 s after each point, as the figures time the
// take-off: the path flown, so that circling does not read as standing still.
std::vector<float> GroundSpeeds(const FlightTrack& track) {
    const std::size_t n = track.Size();
    // Path length from the first point up to each point, so that the path within a window is one
    // subtraction: 750 m in 30 s is 25 m/s, or 90 km/h.
    std::vector<double> along(n, 0.0);
    for (std::size_t k = 1; k < n; ++k)
        along[k] = along[k - 1] + std::hypot(double(track.x[k] - track.x[k - 1]),
                                             double(track.y[k] - track.y[k - 1]));
    std::vector<float> speeds(n, NO_SPEED);
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        j = std::max(j, i + 1);
        while (j < n && track.time[j] - track.time[i] < FIGURES_WINDOW_S) ++j;
        if (j == n) break;
        speeds[i] = float((along[j] - along[i]) / (track.time[j] - track.time[i]) * KMH_PER_MS);
    }
    return speeds;
}

}  // namespace

ClimbClass ClassifyClimb(double metresPerSecond) {
    // Tested from the lowest band up, so each line needs only its upper limit. Exactly -0.5 and
    // 0.5 are Level, while -2.5 and 2.5 already count as strong.
    if (metresPerSecond <= -STRONG_RATE_MS) return ClimbClass::StrongSink;
    if (metresPerSecond < -LEVEL_RATE_MS) return ClimbClass::Sink;
    if (metresPerSecond <= LEVEL_RATE_MS) return ClimbClass::Level;
    if (metresPerSecond < STRONG_RATE_MS) return ClimbClass::Climb;
    return ClimbClass::StrongClimb;
}

std::optional<std::size_t> FlightTrack::PointAt(std::int32_t t) const {
    if (time.empty()) return std::nullopt;
    // The search finds the first point later than t, and one step back is the answer; it relies on
    // rising times. With points at 10, 20 and 30, t = 25 gives index 1 and t = 99 gives index 2.
    const auto after = std::upper_bound(time.begin(), time.end(), t);
    return after == time.begin() ? 0 : std::size_t(after - time.begin() - 1);
}

TrackMark FlightTrack::Project(double latitude, double longitude) const {
    const Projection projection(centreLatitude, centreLongitude);
    return {projection.X(longitude), projection.Y(latitude)};
}

FlightTrack MakeFlightTrack(const IgcFlight& flight, const FlightFigures& figures) {
    FlightTrack track;
    const std::vector<IgcTaskPoint> course = DeclaredCourse(flight);
    const auto centre = Centre(flight, course);
    // With neither a valid fix nor a course there is nothing to centre on, and the track stays
    // empty.
    if (!centre) return track;
    const Projection projection(centre->first, centre->second);
    track.centreLatitude = centre->first;
    track.centreLongitude = centre->second;

    // The rates cover every fix, invalid ones included, so they are read by the fix index i and
    // not by the position in the track.
    const std::vector<float> rates = ClimbRates(flight);
    bool empty = true;
    const auto validFixes = std::size_t(std::count_if(flight.fixes.begin(), flight.fixes.end(),
                                                      [](const IgcFix& fix) { return fix.valid; }));
    track.x.reserve(validFixes);
    track.y.reserve(validFixes);
    track.time.reserve(validFixes);
    track.climb.reserve(validFixes);
    for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
        const IgcFix& fix = flight.fixes[i];
        if (!fix.valid) continue;
        const float x = projection.X(fix.Longitude());
        const float y = projection.Y(fix.Latitude());
        track.x.push_back(x);
        track.y.push_back(y);
        track.time.push_back(fix.time);
        track.climb.push_back(ClassifyClimb(rates[i]));
        track.climbRate.push_back(rates[i]);
        track.pressureAltitude.push_back(fix.pressureAltitude);
        track.gnssAltitude.push_back(fix.gnssAltitude);
        Include(track.bounds, empty, x, y);
    }

    // Needs x, y and time complete, as each speed looks ahead along the track.
    track.groundSpeed = GroundSpeeds(track);

    const auto markAt = [&](const std::optional<std::int32_t>& t) -> std::optional<TrackMark> {
        if (!t) return std::nullopt;
        // A mark sits on a track point, not between two. A track of course points alone has no
        // times, so it gets no marks.
        const auto point = track.PointAt(*t);
        if (!point) return std::nullopt;
        return TrackMark{track.x[*point], track.y[*point]};
    };
    track.takeOff = markAt(figures.takeOff);
    track.landing = markAt(figures.landing);

    for (const IgcTaskPoint& point : course) {
        const float x = projection.X(point.longitude);
        const float y = projection.Y(point.latitude);
        track.course.push_back({x, y, point.name});
        // The course may reach beyond the path flown; without any valid fix its first point starts
        // the bounds.
        Include(track.bounds, empty, x, y);
    }
    return track;
}

Barogram MakeBarogram(const IgcFlight& flight, std::size_t buckets) {
    Barogram barogram;
    const auto& fixes = flight.fixes;
    if (fixes.empty() || buckets == 0) return barogram;
    // A file may hold a fix out of order; the buckets span every fix all the same.
    const auto [earliest, latest] =
        std::minmax_element(fixes.begin(), fixes.end(),
                            [](const IgcFix& a, const IgcFix& b) { return a.time < b.time; });
    const std::int64_t first = earliest->time;
    // The added 1 keeps the last fix below the bucket count and the divisor above zero when all
    // fixes share one time. Both lines use this span, so their buckets cover the same times.
    const std::int64_t span = std::int64_t(latest->time) - first + 1;
    barogram.pressure = BucketedLine(fixes, buckets, first, span, false);
    barogram.gnss = BucketedLine(fixes, buckets, first, span, true);
    return barogram;
}

FlightViewData MakeFlightViewData(const IgcFile& file, std::size_t barogramBuckets) {
    const IgcFlight& flight = file.flight;
    const FlightFigures figures = ComputeFigures(flight);
    FlightViewData data;
    data.track = MakeFlightTrack(flight, figures);
    data.barogram = MakeBarogram(flight, barogramBuckets);
    data.figures = FigureRows(file, figures);
    data.seal = file.seal;
    for (const std::string& part :
         {flight.date ? IgcDateText(*flight.date) : std::string(), IgcTextUtf8(flight.pilot),
          IgcTextUtf8(flight.gliderType), IgcTextUtf8(flight.gliderId),
          IgcTextUtf8(flight.competitionId)}) {
        // Empty parts are passed over, so the title has no stray gaps.
        if (!part.empty()) data.title += (data.title.empty() ? "" : "   ") + part;
    }
    return data;
}

std::optional<CursorReadout> ReadoutAt(const FlightTrack& track, std::int32_t t) {
    const auto point = track.PointAt(t);
    if (!point) return std::nullopt;
    const std::size_t i = *point;
    // The readout carries the point's own time, which may be earlier than t.
    CursorReadout readout{track.time[i], track.pressureAltitude[i], track.gnssAltitude[i],
                          track.climbRate[i], std::nullopt};
    if (track.groundSpeed[i] >= 0) readout.groundSpeed = track.groundSpeed[i];
    return readout;
}

std::string CursorReadoutText(const CursorReadout& readout) {
    std::string text = FormatText("%s UTC   pressure %d m   GNSS %d m   vario %+.1f m/s (30 s)",
                                  TimeOfDayText(readout.time).c_str(), readout.pressureAltitude,
                                  readout.gnssAltitude, double(readout.climbRate));
    text += readout.groundSpeed ? FormatText("   speed %.0f km/h", double(*readout.groundSpeed))
                                : std::string("   speed -");
    return text;
}

double ScaleBarMetres(double maxMetres) {
    // Written as a negation so that NaN gives 0 as well.
    if (!(maxMetres >= 1)) return 0;
    // The power of ten at or below the limit: 730 gives 100 and then 5 * 100 = 500, while 1500
    // gives 1000, where 5000 and 2000 are too long and 1000 fits.
    const double power = std::pow(10.0, std::floor(std::log10(maxMetres)));
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= maxMetres) return step * power;
    }
    // Reached only when rounding has put the power just above maxMetres.
    return power;
}

std::string DistanceText(double metres) {
    // %g writes no trailing zeros, so the round steps of ScaleBarMetres read as whole numbers.
    return metres >= 1000 ? FormatText("%g km", metres / 1000) : FormatText("%g m", metres);
}
