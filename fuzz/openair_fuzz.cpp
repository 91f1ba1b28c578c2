// Any bytes as an OpenAir file, fed whole and in pieces: the reader refuses what it cannot read
// line by line, keeps within its limits, reads the same whatever the pieces, and every airspace
// it keeps can be checked against a flight.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/airspace/airspace_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const OpenAirFile whole = ReadOpenAirText(text);
    FUZZ_CHECK(whole.refused.size() <= OPENAIR_REFUSAL_LIMIT);
    FUZZ_CHECK(whole.refused.size() <= whole.refusedCount);
    FUZZ_CHECK(whole.airspaces.size() <= OPENAIR_AIRSPACE_LIMIT);
    std::size_t points = 0;
    for (const Airspace& airspace : whole.airspaces) {
        FUZZ_CHECK(airspace.boundary.size() >= 3);
        FUZZ_CHECK(airspace.boundary.size() <= OPENAIR_AIRSPACE_POINT_LIMIT);
        FUZZ_CHECK(airspace.name.size() <= OPENAIR_TEXT_LIMIT);
        points += airspace.boundary.size();
    }
    FUZZ_CHECK(points <= OPENAIR_FILE_POINT_LIMIT);

    // Pieces of a size the first byte chooses.
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 17;
    OpenAirReader reader;
    for (std::size_t at = 0; at < size; at += piece) reader.Feed(text.substr(at, piece));
    const OpenAirFile pieces = reader.Finish();
    FUZZ_CHECK(pieces.airspaces.size() == whole.airspaces.size());
    FUZZ_CHECK(pieces.refusedCount == whole.refusedCount);

    // A short flight through the middle of the first airspace and round about.
    IgcFlight flight;
    if (!whole.airspaces.empty()) {
        const AirspacePoint& p = whole.airspaces[0].boundary[0];
        for (int i = 0; i < 20; ++i) {
            IgcFix fix;
            fix.time = i;
            fix.latitudeMilliMinutes = std::int32_t((p.latitude + (i - 10) * 0.01) * 60000);
            fix.longitudeMilliMinutes = std::int32_t(p.longitude * 60000);
            fix.gnssAltitude = fix.pressureAltitude = i * 300;
            fix.valid = true;
            flight.fixes.push_back(fix);
        }
    }
    const AirspaceChecker checker(whole.airspaces, AirspaceMargin{});
    const AirspaceReport report = checker.Check(flight);
    for (const Infringement& entry : report.infringements) {
        FUZZ_CHECK(entry.airspace < whole.airspaces.size());
        FUZZ_CHECK(entry.entryFix <= entry.deepest.fix && entry.deepest.fix <= entry.exitFix);
        FUZZ_CHECK(entry.exitFix < flight.fixes.size());
    }
    for (const NearMiss& miss : report.nearMisses) FUZZ_CHECK(miss.fix < flight.fixes.size());
    return 0;
}
