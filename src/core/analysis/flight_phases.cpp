/*
 * Turns the fixes between take-off and landing into alternating cruise and circling phases.
 * Samples adds up the turn made along the track, and TurnRates takes the slope of that sum over a
 * sliding window. FindFlightPhases walks the rates with one state, circling or not, and switches
 * only after the other kind has lasted long enough. Each closed phase is measured by MakePhase on
 * the original fixes, and Figures then sums the finished list.
 */
#include "core/analysis/flight_phases.h"

#include <cmath>

#include "core/analysis/task_zones.h"
#include "core/flights/take_off_landing.h"

namespace {

// Two fixes closer than this give no heading worth measuring: the previous one stands.
constexpr double MIN_SEGMENT_M = 2;

// The result lies above -180 and up to 180, so crossing north gives the short way round: from 350
// to 10, fmod leaves -340 and adding 360 makes a right turn of 20.
double SignedTurn(double from, double to) {
    double turn = std::fmod(to - from, 360.0);
    if (turn > 180) turn -= 360;
    if (turn <= -180) turn += 360;
    return turn;
}

struct Sample {
    std::size_t fix = 0;
    std::int32_t time = 0;
    double turned = 0;  // degrees turned since the first sample, right positive
};

// The valid fixes in flight, each with the turn made up to it.
std::vector<Sample> Samples(const IgcFlight& flight) {
    const FlightTimes times = FindTakeOffAndLanding(flight);
    std::vector<Sample> samples;
    if (!times.takeOff) return samples;
    std::optional<double> heading;
    double turned = 0;
    for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
        const IgcFix& fix = flight.fixes[i];
        if (!fix.valid || fix.time < *times.takeOff || fix.time > *times.landing) continue;
        if (!samples.empty()) {
            const IgcFix& last = flight.fixes[samples.back().fix];
            // Sample times must strictly rise, since the window in TurnRates moves only forward
            // and divides by a time span.
            if (fix.time <= last.time) continue;
            const double lat1 = last.Latitude(), lon1 = last.Longitude();
            if (EarthDistance(EarthModel::Sphere, lat1, lon1, fix.Latitude(), fix.Longitude()) >=
                MIN_SEGMENT_M) {
                const double course =
                    EarthCourse(EarthModel::Sphere, lat1, lon1, fix.Latitude(), fix.Longitude());
                // The turn at a fix shows in the segment after it: charge it to the fix before.
                if (heading) turned += SignedTurn(*heading, course);
                heading = course;
            }
            // A sample is stored with the total so far and corrected here once the segment after
            // it is known. With courses of 0 from A to B and 90 from B to C, reaching C raises B's
            // total to 90.
            samples.back().turned = turned;
        }
        samples.push_back({i, fix.time, turned});
    }
    return samples;
}

// Degrees a second, right positive, over the window centred on each sample.
std::vector<double> TurnRates(const std::vector<Sample>& samples) {
    std::vector<double> rates(samples.size(), 0);
    // Both ends of the window only move forward, so the whole flight takes linear time.
    std::size_t lo = 0, hi = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        while (samples[k].time - samples[lo].time > TURN_RATE_WINDOW_S / 2) ++lo;
        while (hi + 1 < samples.size() &&
               samples[hi + 1].time - samples[k].time <= TURN_RATE_WINDOW_S / 2)
            ++hi;
        const std::int32_t span = samples[hi].time - samples[lo].time;
        // Divided by the time really covered, as the window is cut short at the ends of the
        // flight. 150 degrees over 10 s give 15 degrees a second. A sample with no neighbour
        // within half the window keeps rate 0 and so counts as not turning.
        if (span > 0) rates[k] = (samples[hi].turned - samples[lo].turned) / span;
    }
    return rates;
}

std::int32_t Height(const IgcFix& fix, bool pressure) {
    return pressure ? fix.pressureAltitude : fix.gnssAltitude;
}

FlightPhase MakePhase(const IgcFlight& flight, PhaseKind kind, std::size_t first, std::size_t last,
                      bool pressure) {
    const IgcFix& a = flight.fixes[first];
    const IgcFix& b = flight.fixes[last];
    FlightPhase phase{.kind = kind,
                      .firstFix = first,
                      .lastFix = last,
                      .from = a.time,
                      .to = b.time,
                      .heightChange = Height(b, pressure) - Height(a, pressure)};
    // Along the track: a glide out and back again covers its distance twice.
    for (std::size_t i = first; i < last;) {
        const IgcFix& from = flight.fixes[i];
        // Invalid fixes are bridged by a straight segment to the next valid one. The search stops
        // at `last`, which is a sample's fix and therefore valid.
        std::size_t next = i + 1;
        while (next < last && !flight.fixes[next].valid) ++next;
        const IgcFix& to = flight.fixes[next];
        phase.distanceM += EarthDistance(EarthModel::Wgs84, from.Latitude(), from.Longitude(),
                                         to.Latitude(), to.Longitude());
        i = next;
    }
    return phase;
}

// Both ends are included. A single sample at the circling rate is enough to count a direction, so
// one reversal within a thermal makes it Both.
TurnDirection DirectionOf(const std::vector<double>& rates, std::size_t from, std::size_t to) {
    bool left = false, right = false;
    for (std::size_t k = from; k <= to; ++k) {
        left = left || rates[k] <= -CIRCLING_TURN_RATE;
        right = right || rates[k] >= CIRCLING_TURN_RATE;
    }
    return left && right ? TurnDirection::Both
           : left        ? TurnDirection::Left
           : right       ? TurnDirection::Right
                         : TurnDirection::None;
}

PhaseFigures Figures(const std::vector<FlightPhase>& phases) {
    PhaseFigures f;
    std::int32_t gain = 0, cruiseChange = 0;
    for (const FlightPhase& phase : phases) {
        if (phase.kind == PhaseKind::Circling) {
            f.circlingS += phase.to - phase.from;
            ++f.thermals;
            gain += phase.heightChange;
            if (phase.heightChange < 0) f.heightLostCirclingM -= phase.heightChange;
        } else {
            f.cruiseS += phase.to - phase.from;
            f.cruiseDistanceM += phase.distanceM;
            cruiseChange += phase.heightChange;
        }
    }
    // Sinking thermals pull the average down: gains of 300 m and -50 m over 250 s give 1 m/s,
    // while the 50 m are also counted as height lost.
    if (f.circlingS > 0) f.averageClimbMs = double(gain) / f.circlingS;
    if (cruiseChange < 0) f.glideRatio = f.cruiseDistanceM / -cruiseChange;
    if (f.cruiseS > 0) f.cruiseSpeedKmh = f.cruiseDistanceM / f.cruiseS * 3.6;
    return f;
}

}  // namespace

FlightPhases FindFlightPhases(const IgcFlight& flight) {
    FlightPhases result;
    const std::vector<Sample> samples = Samples(flight);
    if (samples.size() < 2) return result;
    const std::vector<double> rates = TurnRates(samples);
    // One altitude source is chosen for the whole flight, so no height change mixes pressure and
    // GNSS values.
    const bool pressure = HasPressureAltitude(flight);

    // `begun` is the sample where the current phase began, `change` the first of the samples
    // since that look like the other kind; the phase switches there once they last long enough.
    bool circling = false;
    std::size_t begun = 0;
    std::optional<std::size_t> change;
    const auto close = [&](std::size_t at) {
        // A change that begins at the very first sample would leave an empty phase before it.
        if (at == begun) return;
        FlightPhase phase = MakePhase(flight, circling ? PhaseKind::Circling : PhaseKind::Cruise,
                                      samples[begun].fix, samples[at].fix, pressure);
        if (circling) phase.direction = DirectionOf(rates, begun, at);
        result.phases.push_back(phase);
        begun = at;
    };
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // The sign is dropped, so reversing the circle only looks like cruise while the rate
        // passes through zero, normally too briefly to end the phase.
        const bool turning = std::abs(rates[k]) >= CIRCLING_TURN_RATE;
        if (turning == circling) {
            change.reset();
            continue;
        }
        if (!change) change = k;
        const std::int32_t lasted = samples[k].time - samples[*change].time;
        if (lasted >= (circling ? CIRCLING_EXIT_S : CIRCLING_ENTRY_S)) {
            // The phase ends where the change began, not where it was confirmed: turning from 100
            // s is confirmed at 115 s, yet circling starts at 100 s. Closing must come before the
            // flip, because `close` reads `circling` for the kind of the phase that ends.
            close(*change);
            circling = !circling;
            change.reset();
        }
    }
    // A change still unconfirmed at the last sample is dropped, and its samples stay in the
    // current phase.
    close(samples.size() - 1);
    result.figures = Figures(result.phases);
    return result;
}
