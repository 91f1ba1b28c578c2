// Contest scoring of hostile input. An input starting with an even byte is a small track (up to
// 24 fixes from pairs of signed offsets): the searches must meet the best route found by trying
// every combination, for free distance and every closed shape. Any other input is an IGC file:
// scoring it under every rule set must end, with a bound no lower than its score.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/flights/igc_flight.h"
#include "core/scoring/contest_score.h"
#include "core/scoring/route_brute_force.h"
#include "core/scoring/route_search.h"
#include "fuzz_support.h"

namespace {

constexpr std::size_t MAX_FIXES = 24;
// Offsets of up to 0.33 degrees a byte pair: tracks from metres to tens of kilometres.
constexpr double DEGREES_PER_STEP = 1e-5;

void CheckTrack(const std::uint8_t* data, std::size_t size) {
    std::vector<double> lat, lon;
    const double scale = DEGREES_PER_STEP * (1 + data[0] % 64);
    for (std::size_t at = 1; at + 1 < size && lat.size() < MAX_FIXES; at += 2) {
        lat.push_back(46 + std::int8_t(data[at]) * scale);
        lon.push_back(7 + std::int8_t(data[at + 1]) * scale);
    }
    if (lat.empty()) return;
    const RouteGeometry g(lat, lon);
    SearchBudget pathBudget([] { return false; });
    const std::vector<FoundRoute> paths = LongestPaths(g, 6, {}, {}, pathBudget);
    for (int legs = 1; legs <= 6; ++legs) {
        const FoundRoute& route = paths[legs - 1];
        const double brute = BrutePath(g, legs);
        FUZZ_CHECK(route.found);
        FUZZ_CHECK(int(route.points.size()) == legs + 1);
        FUZZ_CHECK(std::abs(route.metres - brute) <= ROUTE_TOLERANCE_M);
        FUZZ_CHECK(route.bound + 1e-6 >= brute);
    }
    ClosedShape flat;
    flat.gapShare = 0.2;
    ClosedShape fai = flat;
    fai.fai = true;
    ClosedShape olcFai;
    olcFai.gapMetres = 1000;
    olcFai.fai = olcFai.faiFrom500Km = true;
    ClosedShape outAndReturn;
    outAndReturn.corners = 2;
    outAndReturn.gapMetres = 1000;
    for (const ClosedShape& shape : {flat, fai, olcFai, outAndReturn}) {
        SearchBudget budget([] { return false; });
        const FoundRoute route = BestClosedRoute(g, shape, {}, budget);
        bool found = false;
        const double brute = BruteClosed(g, shape, found);
        if (found && brute > ROUTE_TOLERANCE_M) {
            FUZZ_CHECK(route.found);
            FUZZ_CHECK(std::abs(route.metres - brute) <= ROUTE_TOLERANCE_M);
        } else {
            FUZZ_CHECK(route.metres <= ROUTE_TOLERANCE_M);
        }
        FUZZ_CHECK(route.bound + 1e-6 >= brute);
    }
}

void CheckIgc(std::string_view text) {
    const IgcFlight flight = ReadIgcFlightText(text);
    for (const ContestRules rules :
         {ContestRules::XContest, ContestRules::Olc, ContestRules::WeGlide}) {
        ScoreOptions options;
        options.rules = rules;
        options.maxSeconds = 2;
        const FlightScore score = ScoreFlight(flight, options);
        FUZZ_CHECK(std::isfinite(score.best.score) && score.best.score >= 0);
        FUZZ_CHECK(score.bound >= score.best.score);
        for (const ShapeScore& shape : score.types) {
            FUZZ_CHECK(!shape.flown || !shape.turnpoints.empty());
            FUZZ_CHECK(RoutePointNames(shape).size() == shape.turnpoints.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        CheckTrack(data, size);
    } else {
        CheckIgc(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
