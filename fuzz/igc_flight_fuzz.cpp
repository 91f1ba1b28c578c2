// Any bytes as an IGC file for the flight reader, its figures and what the flight view draws.
// The reader must give the same flight whether it gets the text whole or in small pieces of any
// size; fixes run forward in time; the figures and the drawing data agree with the fixes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/flights/flight_track.h"
#include "core/flights/igc_flight.h"
#include "fuzz_support.h"

namespace {

constexpr std::size_t BUCKETS = 16;

bool SameFixes(const IgcFlight& a, const IgcFlight& b) {
    return a.fixes.size() == b.fixes.size() &&
           std::equal(a.fixes.begin(), a.fixes.end(), b.fixes.begin(),
                      [](const IgcFix& x, const IgcFix& y) {
                          return x.time == y.time &&
                                 x.latitudeMilliMinutes == y.latitudeMilliMinutes &&
                                 x.longitudeMilliMinutes == y.longitudeMilliMinutes &&
                                 x.pressureAltitude == y.pressureAltitude &&
                                 x.gnssAltitude == y.gnssAltitude && x.valid == y.valid;
                      }) &&
           a.extensionValues == b.extensionValues && a.skippedLines == b.skippedLines &&
           a.taskPoints.size() == b.taskPoints.size();
}

bool Finite(double value) {
    return std::isfinite(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IgcFlight whole = ReadIgcFlightText(text);

    // Piece lengths of 1 to 8 bytes taken from the text itself, so every split shows up.
    IgcFlightReader reader;
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min<std::size_t>(data[at] % 8 + 1, size - at);
        reader.Feed(text.substr(at, n));
        at += n;
    }
    FUZZ_CHECK(SameFixes(whole, reader.Finish()));

    for (std::size_t i = 1; i < whole.fixes.size(); ++i)
        FUZZ_CHECK(whole.fixes[i].time >= whole.fixes[i - 1].time - 86400);
    FUZZ_CHECK(whole.extensionValues.size() == whole.fixes.size() * whole.extensions.size());

    const FlightFigures figures = ComputeFigures(whole);
    FUZZ_CHECK(figures.fixes == whole.fixes.size());
    FUZZ_CHECK(figures.validFixes <= figures.fixes);
    FUZZ_CHECK(Finite(figures.trackKm) && figures.trackKm >= 0);
    FUZZ_CHECK(Finite(figures.taskKm) && figures.taskKm >= 0);
    FUZZ_CHECK(!figures.bestClimb30s || Finite(*figures.bestClimb30s));
    FUZZ_CHECK(!figures.worstSink30s || Finite(*figures.worstSink30s));

    IgcFile file;
    file.flight = whole;
    file.seal.result = SealResult::Failed;
    const FlightViewData view = MakeFlightViewData(file, BUCKETS);
    const FlightTrack& track = view.track;
    FUZZ_CHECK(track.Size() == figures.validFixes);
    FUZZ_CHECK(track.y.size() == track.Size() && track.time.size() == track.Size() &&
               track.climb.size() == track.Size());
    for (std::size_t i = 0; i < track.Size(); ++i) {
        FUZZ_CHECK(Finite(track.x[i]) && Finite(track.y[i]));
        FUZZ_CHECK(track.x[i] >= track.bounds.minX && track.x[i] <= track.bounds.maxX);
        FUZZ_CHECK(track.y[i] >= track.bounds.minY && track.y[i] <= track.bounds.maxY);
    }
    if (track.Size() > 0) {
        const auto at = track.PointAt(track.time.back());
        FUZZ_CHECK(at && *at < track.Size());
    }
    // Each bucket keeps its lowest and highest point at most.
    FUZZ_CHECK(view.barogram.pressure.size() <= 2 * BUCKETS);
    FUZZ_CHECK(view.barogram.gnss.size() <= 2 * BUCKETS);
    FUZZ_CHECK(!FigureRows(file, figures).empty());
    return 0;
}
