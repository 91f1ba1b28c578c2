#include "core/flights/take_off_landing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

constexpr std::int32_t FLIGHT_WINDOW_S = 30;
constexpr double FLYING_SPEED_MS = 30.0 / 3.6;
constexpr double FLYING_CLIMB_MS = 1.0;
// Over a few seconds GNSS noise at rest stays well below a walk, and a walk below a launch run.
constexpr std::int32_t MOVING_SPAN_S = 5;
constexpr double MOVING_SPEED_MS = 2.0;
constexpr double MOVING_CLIMB_MS = 1.0;
constexpr std::int32_t REST_S = 60;
// Fixes further apart than this say nothing of what the glider did between them.
constexpr std::int32_t REST_MAX_STEP_S = 30;
constexpr double REST_RADIUS_M = 25;
constexpr double REST_HEIGHT_BAND_M = 15;
constexpr double NEAR_GROUND_M = 100;
constexpr double METRES_PER_MILLI_MINUTE = 1852.0 / 1000.0;

// The valid fixes, with the distance along the track up to each.
class Track {
public:
    explicit Track(const IgcFlight& flight) : pressure_(HasPressureAltitude(flight)) {
        for (const IgcFix& fix : flight.fixes) {
            if (!fix.valid) continue;
            along_.push_back(fixes_.empty() ? 0.0
                                            : along_.back() + PlaneMetres(*fixes_.back(), fix));
            fixes_.push_back(&fix);
        }
    }

    std::size_t Size() const { return fixes_.size(); }
    std::int32_t Time(std::size_t k) const { return fixes_[k]->time; }
    double Altitude(std::size_t k) const {
        return pressure_ ? fixes_[k]->pressureAltitude : fixes_[k]->gnssAltitude;
    }
    double Metres(std::size_t a, std::size_t b) const {
        return PlaneMetres(*fixes_[a], *fixes_[b]);
    }
    double Along(std::size_t a, std::size_t b) const { return along_[b] - along_[a]; }

    // The first fix at least `span` seconds after fix k; Size() when there is none.
    std::size_t Ahead(std::size_t k, std::int32_t span, std::size_t from = 0) const {
        std::size_t j = std::max(from, k + 1);
        while (j < Size() && Time(j) - Time(k) < span) ++j;
        return j;
    }

    // Whether the 30 s from fix k, ending at fix j, show the glider in the air.
    bool Flying(std::size_t k, std::size_t j) const {
        const double seconds = Time(j) - Time(k);
        return Along(k, j) / seconds > FLYING_SPEED_MS ||
               std::abs(Altitude(j) - Altitude(k)) / seconds >= FLYING_CLIMB_MS;
    }

    // Whether the glider moves faster than a walk in the seconds after fix k.
    bool Moving(std::size_t k) const {
        const std::size_t j = Ahead(k, MOVING_SPAN_S);
        if (j == Size()) return false;
        const double seconds = Time(j) - Time(k);
        if (seconds > REST_MAX_STEP_S) return false;
        return Metres(k, j) / seconds >= MOVING_SPEED_MS ||
               std::abs(Altitude(j) - Altitude(k)) / seconds >= MOVING_CLIMB_MS;
    }

    // Whether the glider stays within a few metres of fix k, and at its height, for a minute.
    bool AtRest(std::size_t k) const {
        double low = Altitude(k), high = low;
        for (std::size_t j = k + 1; j < Size(); ++j) {
            if (Time(j) - Time(j - 1) > REST_MAX_STEP_S) return false;
            if (Metres(k, j) > REST_RADIUS_M) return false;
            low = std::min(low, Altitude(j));
            high = std::max(high, Altitude(j));
            if (high - low > REST_HEIGHT_BAND_M) return false;
            if (Time(j) - Time(k) >= REST_S) return true;
        }
        return false;
    }

private:
    // A plane is exact enough over the few hundred metres these figures compare.
    static double PlaneMetres(const IgcFix& a, const IgcFix& b) {
        const double north = double(b.latitudeMilliMinutes - a.latitudeMilliMinutes);
        const double east = double(b.longitudeMilliMinutes - a.longitudeMilliMinutes) *
                            std::cos(a.Latitude() * std::numbers::pi / 180);
        return std::hypot(north, east) * METRES_PER_MILLI_MINUTE;
    }

    bool pressure_;
    std::vector<const IgcFix*> fixes_;
    std::vector<double> along_;
};

}  // namespace

FlightTimes FindTakeOffAndLanding(const IgcFlight& flight) {
    const Track track(flight);
    const std::size_t n = track.Size();
    std::size_t flying = n, j = 0;
    for (std::size_t k = 0; k < n; ++k) {
        j = track.Ahead(k, FLIGHT_WINDOW_S, j);
        if (j == n) break;
        if (track.Flying(k, j)) {
            flying = k;
            break;
        }
    }
    if (flying == n) return {};

    // The window may begin at rest just before the roll: the movement starts within it.
    std::size_t takeOff = flying;
    while (takeOff < j && !track.Moving(takeOff)) ++takeOff;
    if (takeOff == j) takeOff = flying;
    while (takeOff > 0 && track.Moving(takeOff - 1)) --takeOff;

    const double ground = track.Altitude(takeOff) + NEAR_GROUND_M;
    std::size_t landing = n - 1;
    for (std::size_t k = flying + 1; k < n; ++k) {
        if (track.Altitude(k) <= ground && track.AtRest(k)) {
            landing = k;
            break;
        }
    }
    return {track.Time(takeOff), track.Time(landing)};
}
