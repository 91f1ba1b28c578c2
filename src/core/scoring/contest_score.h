#pragma once
// A flight's contest score under the rules of the online contests: the best route of each shape
// the rules know, found exactly over the valid fixes between take-off and landing. The front
// door of scoring: ScoreFlight, FlightScorer (several rule sets at once), RoutePointNames; the
// geometry and the searches behind them (route_geometry.h, route_search.h) are its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/flights/igc_flight.h"

enum class ContestRules { XContest, Olc, WeGlide };

std::optional<ContestRules> ParseContestRules(std::string_view name);
// "xcontest", "olc", "weglide".
const char* ContestRulesName(ContestRules rules);

struct RoutePoint {
    std::size_t fix = 0;  // position in IgcFlight::fixes
    std::int32_t time = 0;
    double latitude = 0, longitude = 0;
};

struct ShapeScore {
    std::string type;       // free, flat_triangle, fai_triangle, closed_..., classic, plus, ...
    bool flown = false;     // false when the flight holds no route of the shape
    bool closed = false;    // a triangle or an out and return
    double score = 0;       // points, rounded to 0.01
    double distanceKm = 0;  // the sum of the legs, each rounded to 0.01 km
    double multiplier = 1;  // points per km, the glider index included
    double closingKm = 0;   // closed shapes: the closing gap, rounded to 0.01 km
    double bound = 0;       // no route of the shape scores above this many points
    // Open routes: start, turn points, finish. Closed routes: the start of the closing gap, the
    // corners, the end of the closing gap.
    std::vector<RoutePoint> turnpoints;
    std::vector<double> legsKm;
};

struct FlightScore {
    ContestRules rules = ContestRules::XContest;
    ShapeScore best;
    std::vector<ShapeScore> types;
    bool optimal = true;  // every search finished within its time
    double bound = 0;     // no route of the flight scores above this many points
    double seconds = 0;
};

struct ScoreOptions {
    ContestRules rules = ContestRules::XContest;
    double index = 100;      // the glider's handicap index, olc and weglide
    double maxSeconds = 30;  // after this the searches report their best so far
    // Seconds on a monotonic clock; the steady clock when empty.
    std::function<double()> clock;
    // Called on the scorer's thread with the best route so far, not yet proven, each time a
    // shape's search ends with a better one, so that a picture need not wait for the proof.
    std::function<void(const FlightScore&)> improved;
};

FlightScore ScoreFlight(const IgcFlight& flight, const ScoreOptions& options);

// The flight's geometry and the searches done (the scorer's own).
struct ScorerWork;

// Scores one flight under several rule sets and does the work they share once: the flight's
// geometry, free distance over 3 and 5 turn points (one programme), the FAI triangle closed
// within 1 km of olc and weglide. `planned` names the rule sets Score will be asked for, so that
// the free distance is searched once for the most turn points they need; `options.rules` is not
// used. The time limit and each result's seconds count from the scorer's creation. The flight
// must outlive the scorer.
class FlightScorer {
public:
    FlightScorer(const IgcFlight& flight, const ScoreOptions& options,
                 const std::vector<ContestRules>& planned);
    ~FlightScorer();
    FlightScore Score(ContestRules rules);

private:
    std::function<double()> clock_;
    std::unique_ptr<ScorerWork> work_;
};

// The fixes a route may use: valid fixes between take-off and landing (all valid fixes when the
// flight shows no take-off).
std::vector<std::size_t> ScorableFixes(const IgcFlight& flight);

// The altitude the olc start-to-finish rule compares: GNSS where the fix has one, else pressure.
std::int32_t ContestAltitude(const IgcFix& fix);

// What the best score is made of, so that a pilot can check it (UTF-8): "closed flat triangle
// 154.0 km × 1.4 = 215.6 points"; olc's plus and weglide's free distance name their parts:
// "free 161.7 km + out-and-return bonus 29.7 = 191.4 points". "no route" when none was flown.
std::string ScoreBreakdown(const FlightScore& score);

// The shape's own names of its turn points, "C1" to "C5" along the route, never a task's "TP1"
// that a declared course beside it may also carry; a closed shape's are "closing from", its
// corners "C1", ..., and "closing to".
std::vector<std::string> RoutePointNames(const ShapeScore& shape);
