/*
 * Finds the best routes of a flight and scores them under three contest rule sets. FlightScorer
 * keeps the fixes, the geometry, the time budget and the routes found so far in one ScorerWork;
 * Score resets the state of one rule set and runs its function. That function gets routes from
 * FreeRoute and ClosedRoute and turns them into ShapeScores with Open and Closed. Each route
 * carries an upper bound beside its length, which tells whether the result is proven best.
 * ScoreBreakdown and RoutePointNames put a finished score into words.
 */
#include "core/scoring/contest_score.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "core/common/format_text.h"
#include "core/flights/take_off_landing.h"
#include "core/scoring/route_search.h"

namespace {

constexpr double OLC_DESCENT_LIMIT_M = 1000;
constexpr double CLOSED_WITHIN_M = 1000;
constexpr double WEGLIDE_MIN_POINTS = 50;
constexpr int XCONTEST_LEGS = 4;
constexpr int OLC_LEGS = 6;

double RoundHundredths(double value) {
    return std::round(value * 100) / 100;
}
// Legs are rounded before they are summed: 12345.6 m counts as 12.35 km.
double LegKm(double metres) {
    return RoundHundredths(metres / 1000);
}

// Element i belongs to fixes[i], so the geometry built from this counts positions in that list,
// not in flight.fixes.
std::vector<double> Coordinates(const IgcFlight& flight, const std::vector<std::size_t>& fixes,
                                bool latitude) {
    std::vector<double> out;
    out.reserve(fixes.size());
    for (const std::size_t f : fixes) {
        out.push_back(latitude ? flight.fixes[f].Latitude() : flight.fixes[f].Longitude());
    }
    return out;
}

// The scorable fixes, a fix recorded again (the same time, place and altitudes, as some loggers
// write each fix two or three times) once: a route through the copy is the route through the
// first, and the copies only multiply the searches' ties.
std::vector<std::size_t> DistinctFixes(const IgcFlight& flight) {
    std::vector<std::size_t> fixes = ScorableFixes(flight);
    const auto same = [&](std::size_t a, std::size_t b) {
        const IgcFix &p = flight.fixes[a], &q = flight.fixes[b];
        return p.time == q.time && p.latitudeMilliMinutes == q.latitudeMilliMinutes &&
               p.longitudeMilliMinutes == q.longitudeMilliMinutes &&
               p.pressureAltitude == q.pressureAltitude && p.gnssAltitude == q.gnssAltitude;
    };
    // std::unique compares neighbours only; an equal fix further on stays.
    fixes.erase(std::unique(fixes.begin(), fixes.end(), same), fixes.end());
    return fixes;
}

}  // namespace

// The state all rule sets of one flight share. Routes and geometry use positions in `fixes`; only
// Point turns them into indices of flight.fixes.
struct ScorerWork {
    ScorerWork(const IgcFlight& flight_, std::vector<std::size_t> fixes_, SearchBudget budget_,
               double index_, double started_)
        : flight(flight_),
          fixes(std::move(fixes_)),
          geometry(Coordinates(flight, fixes, true), Coordinates(flight, fixes, false)),
          budget(std::move(budget_)),
          index(index_),
          started(started_) {}

    // Held by reference, so the flight must outlive the scorer.
    const IgcFlight& flight;
    // Must stay declared before `geometry`: members are built in this order, and the geometry
    // reads the list after it has been moved in here.
    std::vector<std::size_t> fixes;
    RouteGeometry geometry;
    SearchBudget budget;
    double index = 100;
    double started = 0;
    int freeLegs = XCONTEST_LEGS;  // the most legs a free route of the planned rule sets has
    // Begin clears it at the first unproven route and nothing sets it again until the next Score.
    bool optimal = true;           // of the rule set being scored
    ContestRules rules = ContestRules::XContest;  // being scored
    std::function<void(const FlightScore&)> improved;
    double improvedScore = 0;  // the best score handed to `improved` for these rules
    // Searches that several rule sets need, done once.
    std::vector<FoundRoute> freeRoutes;  // element k - 1: the longest route of k legs
    // Runs parallel to closedRoutes: the same index is the same search.
    std::vector<ClosedShape> closedShapes;
    std::vector<FoundRoute> closedRoutes;  // of each closed shape searched, in turn

    // One search yields the routes of every leg count up to its limit. With olc planned too,
    // FreeRoute(4) searches six legs and returns element 3, and a later FreeRoute(6) finds its
    // route ready. A call for more legs than are held replaces the list and ends earlier
    // references.
    const FoundRoute& FreeRoute(int legs) {
        if (int(freeRoutes.size()) < legs) {
            freeRoutes = LongestPaths(geometry, std::max(legs, freeLegs), {}, {}, budget);
        }
        return freeRoutes[legs - 1];
    }

    // Valid until the next call. Every route found before is a start for the search. A shape
    // searched before that allows every route of this one bounds it, and its best route, when it
    // has this shape too, is this one's best: the disc's equilateral triangle is closed and FAI,
    // and one search proves all four triangles.
    const FoundRoute& ClosedRoute(const ClosedShape& shape) {
        for (std::size_t i = 0; i < closedShapes.size(); ++i) {
            if (closedShapes[i] == shape) return closedRoutes[i];
        }
        double bound = std::numeric_limits<double>::infinity();
        const FoundRoute* loose = nullptr;
        for (std::size_t i = 0; i < closedShapes.size(); ++i) {
            // Of the looser shapes the one with the lowest bound is kept, as it limits this shape
            // most tightly.
            if (Allows(closedShapes[i], shape) && closedRoutes[i].bound < bound) {
                bound = closedRoutes[i].bound;
                loose = &closedRoutes[i];
            }
        }
        FoundRoute route;
        // The looser route is taken over only when it is proven longest within the tolerance;
        // otherwise a longer route of this shape could still exist.
        if (loose && loose->found && loose->bound - loose->metres <= ROUTE_TOLERANCE_M &&
            HasShape(*loose, shape)) {
            route = *loose;
        } else {
            route = BestClosedRoute(geometry, shape, closedRoutes, budget);
            // The looser shape's bound holds here too, but the bound may not fall below the route
            // itself: 300 km found, 330 km as own bound and 320 km from the looser shape give 320
            // km.
            route.bound = std::max(route.metres, std::min(route.bound, bound));
        }
        closedShapes.push_back(shape);
        closedRoutes.push_back(std::move(route));
        return closedRoutes.back();
    }

    // Whether every route of `strict` is one of `loose`.
    static bool Allows(const ClosedShape& loose, const ClosedShape& strict) {
        // The flat triangle with gap share 0.2 allows the other three of xcontest, while the FAI
        // one with 0.2 doesn't allow the closed flat one, which need not be FAI. A gap given as a
        // share is never compared with one given in metres alone.
        return loose.corners == strict.corners && (!loose.fai || strict.fai) &&
               (!loose.fai || loose.faiFrom500Km || !strict.faiFrom500Km) &&
               loose.gapShare >= strict.gapShare && loose.gapMetres >= strict.gapMetres &&
               (loose.gapShare > 0) == (strict.gapShare > 0);
    }

    // Measures the legs anew in unrounded metres. The modulo closes the ring: three corners give
    // 0-1, 1-2 and 2-0.
    bool HasShape(const FoundRoute& route, const ClosedShape& shape) const {
        std::vector<double> legs;
        for (std::size_t c = 0; c < route.points.size(); ++c) {
            legs.push_back(
                geometry.Geodesic(route.points[c], route.points[(c + 1) % route.points.size()]));
        }
        return ShapeHolds(shape, legs, route.gap.metres);
    }

    RoutePoint Point(std::size_t position) const {
        const IgcFix& fix = flight.fixes[fixes[position]];
        return {fixes[position], fix.time, fix.Latitude(), fix.Longitude()};
    }

    // Hands a better route than any before to `improved`; weglide's closed shapes only add a
    // bonus to its free distance, so they are no route of their own.
    void Improved(const ShapeScore& shape) {
        if (!improved || !shape.flown || shape.score <= improvedScore) return;
        if (rules == ContestRules::WeGlide && shape.type != "free") return;
        improvedScore = shape.score;
        FlightScore interim;
        interim.rules = rules;
        interim.best = shape;
        interim.types = {shape};
        // Other shapes may still score higher, so an interim result never claims to be optimal.
        // Under weglide it is also still without the bonus.
        interim.optimal = false;
        improved(interim);
    }

    // The shape's score before its route is laid out; notes whether the route is proven best.
    ShapeScore Begin(const char* type, const FoundRoute& route, double multiplier) {
        // The added 1e-6 keeps rounding in the subtraction from failing a route that lies right at
        // the tolerance.
        optimal = optimal && route.bound - route.metres <= ROUTE_TOLERANCE_M + 1e-6;
        ShapeScore shape;
        shape.type = type;
        shape.multiplier = multiplier;
        // Metres become points here: 250000 m at 1.2 give 300.
        shape.bound = route.bound / 1000 * multiplier;
        shape.flown = route.found;
        return shape;
    }

    // Scores a route from its first point to its last. The distance is the sum of the rounded
    // legs, so it agrees with the legs listed. Without a route the shape keeps its type,
    // multiplier and bound but has no turnpoints.
    ShapeScore Open(const char* type, const FoundRoute& route, double multiplier) {
        ShapeScore shape = Begin(type, route, multiplier);
        if (!route.found) return shape;
        for (std::size_t p = 0; p < route.points.size(); ++p) {
            shape.turnpoints.push_back(Point(route.points[p]));
            if (p > 0) {
                shape.legsKm.push_back(
                    LegKm(geometry.Geodesic(route.points[p - 1], route.points[p])));
                shape.distanceKm += shape.legsKm.back();
            }
        }
        // Adding hundredths in binary leaves small residues; rounding again removes them.
        shape.distanceKm = RoundHundredths(shape.distanceKm);
        shape.score = RoundHundredths(shape.distanceKm * multiplier);
        Improved(shape);
        return shape;
    }

    // Scores a ring of corners less its closing gap: 100 km with a gap of 10 km at 1.4 gives 126
    // points. The turnpoints are the gap's start, the corners and the gap's end, two more than
    // there are legs; RoutePointNames relies on that layout. With two corners the same leg counts
    // there and back.
    ShapeScore Closed(const char* type, const FoundRoute& route, double multiplier) {
        ShapeScore shape = Begin(type, route, multiplier);
        shape.closed = true;
        if (!route.found) return shape;
        const std::size_t corners = route.points.size();
        shape.turnpoints.push_back(Point(route.gap.from));
        for (std::size_t c = 0; c < corners; ++c) {
            shape.turnpoints.push_back(Point(route.points[c]));
            shape.legsKm.push_back(
                LegKm(geometry.Geodesic(route.points[c], route.points[(c + 1) % corners])));
            shape.distanceKm += shape.legsKm.back();
        }
        shape.turnpoints.push_back(Point(route.gap.to));
        shape.distanceKm = RoundHundredths(shape.distanceKm);
        shape.closingKm = LegKm(route.gap.metres);
        shape.score = RoundHundredths((shape.distanceKm - shape.closingKm) * multiplier);
        Improved(shape);
        return shape;
    }
};

namespace {

using Work = ScorerWork;

// Kilometres that count: the distance less the closing gap.
double CountedKm(const ShapeScore& shape) {
    return shape.distanceKm - shape.closingKm;
}

// `altitude` goes by position in the scorer's fixes. From a start at 1500 m the finish must be at
// 500 m or higher.
bool DescentHolds(const std::vector<std::int32_t>& altitude, const FoundRoute& route) {
    return route.found &&
           altitude[route.points.back()] >= altitude[route.points.front()] - OLC_DESCENT_LIMIT_M;
}

// The longest six-leg route whose finish is at most 1000 m below its start. Every such route
// has a threshold h (its start's altitude) with start <= h <= finish + 1000; the search splits
// the range of thresholds, the route allowed by a whole range bounding every route of its
// thresholds, until the best range's route meets the rule.
FoundRoute OlcClassic(Work& s, const std::vector<std::int32_t>& altitude) {
    const FoundRoute& unconstrained = s.FreeRoute(OLC_LEGS);
    // If the longest route of all meets the rule, no other can beat it and the thresholds needn't
    // be searched.
    if (!unconstrained.found || DescentHolds(altitude, unconstrained)) return unconstrained;
    // A threshold is a start's altitude, so the distinct altitudes of the fixes are all the
    // candidates.
    std::vector<std::int32_t> levels = altitude;
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    struct Range {
        std::size_t low, high;
        FoundRoute route;
    };
    const auto solve = [&](std::size_t low, std::size_t high) {
        std::vector<char> starts(altitude.size()), finishes(altitude.size());
        for (std::size_t i = 0; i < altitude.size(); ++i) {
            // Starts are limited by the highest threshold of the range and finishes by the lowest.
            // That admits every route of each threshold in it, but also some that descend too far.
            // With a single level both limits use the same h, and the rule holds by itself.
            starts[i] = altitude[i] <= levels[high];
            finishes[i] = altitude[i] >= levels[low] - OLC_DESCENT_LIMIT_M;
        }
        return Range{low, high,
                     LongestPaths(s.geometry, OLC_LEGS, starts, finishes, s.budget).back()};
    };
    // The full range excludes no start and no finish, so the unconstrained route is already its
    // answer.
    std::vector<Range> open{{0, levels.size() - 1, unconstrained}};
    FoundRoute best;
    while (!open.empty()) {
        const auto top = std::max_element(
            open.begin(), open.end(),
            [](const Range& a, const Range& b) { return a.route.bound < b.route.bound; });
        const double bound = top->route.bound;
        // The top range has the highest bound, so once its route meets the rule no other range
        // promises more. When the time is spent, the longest valid route among the open ranges is
        // taken, and there may be none.
        if (DescentHolds(altitude, top->route) || s.budget.Spent()) {
            for (const Range& r : open) {
                if (DescentHolds(altitude, r.route) &&
                    (!best.found || r.route.metres > best.metres)) {
                    best = r.route;
                }
            }
            // The top bound covers all open ranges, so it also limits what an early stop may have
            // missed.
            best.bound = std::max(bound, best.metres);
            return best;
        }
        // Copied first, because erase invalidates `top`.
        const Range range = *top;
        open.erase(top);
        if (range.low == range.high) continue;  // cannot happen: such a range's route holds
        const std::size_t middle = (range.low + range.high) / 2;
        // The halves share no level and lose none: 0 to 7 becomes 0 to 3 and 4 to 7.
        for (Range half : {solve(range.low, middle), solve(middle + 1, range.high)}) {
            if (half.route.found) open.push_back(std::move(half));
        }
    }
    return best;
}

// The multipliers are points per kilometre here; the glider's index plays no part. A shorter
// triangle can win through its factor: 80 km at 1.6 give 128 points, 100 km at 1.2 only 120.
void XContest(Work& s, FlightScore& out) {
    out.types.push_back(s.Open("free", s.FreeRoute(XCONTEST_LEGS), 1.0));
    struct Triangle {
        const char* type;
        double gapShare, multiplier;
        bool fai;
    };
    const Triangle triangles[] = {
        {"flat_triangle", 0.2, 1.2, false},
        {"fai_triangle", 0.2, 1.4, true},
        {"closed_flat_triangle", 0.05, 1.4, false},
        {"closed_fai_triangle", 0.05, 1.6, true},
    };
    // The loosest shape first: where its best route has the stricter shapes too, it is theirs.
    std::vector<ShapeScore> scores(std::size(triangles));
    for (const std::size_t t : {0, 1, 2, 3}) {
        ClosedShape shape;
        shape.gapShare = triangles[t].gapShare;
        shape.fai = triangles[t].fai;
        scores[t] = s.Closed(triangles[t].type, s.ClosedRoute(shape), triangles[t].multiplier);
    }
    out.types.insert(out.types.end(), scores.begin(), scores.end());
}

// Olc and WeGlide both ask for this shape, so the second to run gets the first one's route from
// ClosedRoute without a search.
ClosedShape OlcFaiTriangle() {
    ClosedShape shape;
    shape.gapMetres = CLOSED_WITHIN_M;
    shape.fai = true;
    shape.faiFrom500Km = true;
    return shape;
}

void Olc(Work& s, double perKm, FlightScore& out) {
    std::vector<std::int32_t> altitude;
    // Filled in the order of s.fixes, so that a route's positions index it directly.
    for (const std::size_t f : s.fixes) altitude.push_back(ContestAltitude(s.flight.fixes[f]));
    const ShapeScore classic = s.Open("classic", OlcClassic(s, altitude), perKm);
    const ShapeScore triangle = s.Closed("fai_triangle", s.ClosedRoute(OlcFaiTriangle()), perKm);
    // Keeps the classic route's turnpoints and legs while the distance grows, so these legs no
    // longer add up to distanceKm. A classic of 400 km and a triangle counting 200 km give 460 km.
    ShapeScore plus = classic;
    plus.type = "plus";
    plus.distanceKm = RoundHundredths(classic.distanceKm + 0.3 * CountedKm(triangle));
    plus.score = RoundHundredths(plus.distanceKm * perKm);
    // Both bounds are in points already, so perKm must not be applied again.
    plus.bound = classic.bound + 0.3 * triangle.bound;
    out.types = {classic, triangle, plus};
}

void WeGlide(Work& s, double perKm, FlightScore& out) {
    ShapeScore free = s.Open("free", s.FreeRoute(OLC_LEGS), perKm);
    ShapeScore triangle = s.Closed("fai_triangle", s.ClosedRoute(OlcFaiTriangle()), 0.3 * perKm);
    ClosedShape outAndReturn;
    outAndReturn.corners = 2;
    outAndReturn.gapMetres = CLOSED_WITHIN_M;
    ShapeScore back = s.Closed("out_and_return", s.ClosedRoute(outAndReturn), 0.2 * perKm);
    // Only the larger bonus counts: a triangle of 300 km brings 90 km, an out and return of 500 km
    // brings 100 km, and 100 km are added.
    const double bonusKm = std::max(0.3 * CountedKm(triangle), 0.2 * CountedKm(back));
    // The bonus goes into the score only. distanceKm stays the free distance, which ScoreBreakdown
    // prints before the bonus.
    free.score = RoundHundredths((free.distanceKm + bonusKm) * perKm);
    if (free.score < WEGLIDE_MIN_POINTS) free.score = 0;
    // The shapes were scored with 0.3 and 0.2 in their multipliers, so their bounds are bonus
    // points and can be added as they are.
    free.bound += std::max(triangle.bound, back.bound);
    out.types = {free, triangle, back};
}

}  // namespace

// Compares with the names ContestRulesName gives, case included. A new rule set has to join this
// list as well as the switch there.
std::optional<ContestRules> ParseContestRules(std::string_view name) {
    for (const ContestRules rules :
         {ContestRules::XContest, ContestRules::Olc, ContestRules::WeGlide}) {
        if (name == ContestRulesName(rules)) return rules;
    }
    return std::nullopt;
}

const char* ContestRulesName(ContestRules rules) {
    switch (rules) {
        case ContestRules::XContest:
            return "xcontest";
        case ContestRules::Olc:
            return "olc";
        case ContestRules::WeGlide:
            return "weglide";
    }
    return "";
}

// A GNSS altitude of 0 is read as not recorded, and the pressure altitude stands in.
std::int32_t ContestAltitude(const IgcFix& fix) {
    return fix.gnssAltitude != 0 ? fix.gnssAltitude : fix.pressureAltitude;
}

std::vector<std::size_t> ScorableFixes(const IgcFlight& flight) {
    const FlightTimes times = FindTakeOffAndLanding(flight);
    // A take-off or landing that wasn't found leaves its side open. Fixes at exactly these times
    // count as flown.
    const std::int32_t from = times.takeOff.value_or(INT32_MIN);
    const std::int32_t to = times.landing.value_or(INT32_MAX);
    std::vector<std::size_t> fixes;
    for (std::size_t f = 0; f < flight.fixes.size(); ++f) {
        const IgcFix& fix = flight.fixes[f];
        if (fix.valid && fix.time >= from && fix.time <= to) fixes.push_back(f);
    }
    return fixes;
}

FlightScorer::FlightScorer(const IgcFlight& flight, const ScoreOptions& options,
                           const std::vector<ContestRules>& planned) {
    // The steady clock doesn't jump when the system time is set, so the limit stays a true
    // duration.
    std::function<double()> clock = options.clock ? options.clock : [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const double started = clock();
    clock_ = clock;
    work_ = std::make_unique<Work>(flight, DistinctFixes(flight),
                                   SearchBudget([clock, started, limit = options.maxSeconds] {
                                       return clock() - started > limit;
                                   }),
                                   options.index, started);
    for (const ContestRules rules : planned) {
        if (rules != ContestRules::XContest) work_->freeLegs = OLC_LEGS;
    }
    work_->improved = options.improved;
}

// Defined where ScorerWork is a complete type, which the unique_ptr needs to delete it.
FlightScorer::~FlightScorer() = default;

// May be called for one rule set after another: the marks below start afresh, while the routes
// found are kept.
FlightScore FlightScorer::Score(ContestRules rules) {
    Work& s = *work_;
    s.optimal = true;
    s.rules = rules;
    s.improvedScore = 0;
    FlightScore out;
    out.rules = rules;
    // An index of 100 gives 1 point per kilometre, one of 110 about 0.909.
    const double perKm = 100 / s.index;
    switch (rules) {
        case ContestRules::XContest:
            XContest(s, out);
            break;
        case ContestRules::Olc:
            Olc(s, perKm, out);
            break;
        case ContestRules::WeGlide:
            WeGlide(s, perKm, out);
            break;
    }
    out.best = out.types.front();
    // weglide's triangle and out and return only add to its free distance.
    if (rules != ContestRules::WeGlide) {
        for (const ShapeScore& shape : out.types) {
            // A tie keeps the earlier shape, so olc's plus wins only when the triangle really adds
            // points.
            if (shape.flown && shape.score > out.best.score) out.best = shape;
        }
    }
    for (const ShapeScore& shape : out.types) out.bound = std::max(out.bound, shape.bound);
    // Rounded up so that the bound isn't cut short: 512.341 becomes 512.35. Rounded legs can add
    // up to slightly more than the exact route, hence the score as lower limit.
    out.bound = std::max(out.best.score, std::ceil(out.bound * 100) / 100);
    out.optimal = s.optimal;
    // Counted from the scorer's construction, so a second rule set's figure includes the first
    // one's time.
    out.seconds = clock_() - s.started;
    return out;
}

FlightScore ScoreFlight(const IgcFlight& flight, const ScoreOptions& options) {
    return FlightScorer(flight, options, {options.rules}).Score(options.rules);
}

namespace {

// "closed_fai_triangle" as a pilot says it: "closed FAI triangle".
std::string ShapeWords(const std::string& type) {
    if (type == "out_and_return") return "out-and-return";
    std::string words;
    std::size_t from = 0;
    // After the last word `from` is one past the size, which ends the loop: "flat_triangle" has 13
    // characters and `from` goes 0, 5, 14.
    while (from <= type.size()) {
        const std::size_t to = std::min(type.find('_', from), type.size());
        const std::string word = type.substr(from, to - from);
        words += (words.empty() ? "" : " ") + (word == "fai" ? std::string("FAI") : word);
        from = to + 1;
    }
    return words;
}

// Null when the rule set has no such shape, as with "classic" under xcontest.
const ShapeScore* ShapeOfType(const FlightScore& score, const char* type) {
    for (const ShapeScore& shape : score.types) {
        if (shape.type == type) return &shape;
    }
    return nullptr;
}

// The sum of parts in kilometres, times the points per kilometre unless that is one.
std::string Times(const std::string& sum, bool several, double perKm) {
    if (perKm == 1) return sum;
    // A sum of several parts needs the brackets, or the factor would seem to apply to the last
    // part only.
    return (several ? "(" + sum + ")" : sum) + FormatText(" \u00d7 %.4g", perKm);
}

}  // namespace

std::string ScoreBreakdown(const FlightScore& score) {
    const ShapeScore& best = score.best;
    if (!best.flown) return "no route";
    // olc's plus and weglide's free distance carry the points per kilometre of the index.
    const double perKm = best.multiplier;
    std::string sum;
    bool several = false;
    const ShapeScore* classic = ShapeOfType(score, "classic");
    const ShapeScore* triangle = ShapeOfType(score, "fai_triangle");
    const ShapeScore* back = ShapeOfType(score, "out_and_return");
    if (score.rules == ContestRules::Olc && best.type == "plus" && classic && triangle) {
        sum = FormatText("classic %.1f km", classic->distanceKm);
        if (triangle->flown) {
            sum += FormatText(" + 0.3 \u00d7 FAI triangle %.1f km", CountedKm(*triangle));
            several = true;
        }
    } else if (score.rules == ContestRules::WeGlide && triangle && back) {
        sum = FormatText("free %.1f km", best.distanceKm);
        // These repeat WeGlide's bonuses in kilometres, before the points per kilometre, and must
        // change together with them.
        const double triangleBonus = triangle->flown ? 0.3 * CountedKm(*triangle) : 0;
        const double backBonus = back->flown ? 0.2 * CountedKm(*back) : 0;
        if (std::max(triangleBonus, backBonus) > 0) {
            sum += triangleBonus >= backBonus
                       ? FormatText(" + FAI triangle bonus %.1f", triangleBonus)
                       : FormatText(" + out-and-return bonus %.1f", backBonus);
            several = true;
        }
        // A flown route shows 0 when it fell under the minimum. The lost points are worked out
        // again so the text can show how far it fell short.
        if (best.score == 0) {
            const double points = (best.distanceKm + std::max(triangleBonus, backBonus)) * perKm;
            return Times(sum, several, perKm) +
                   FormatText(" = %.1f, below %.0f: 0 points", points, WEGLIDE_MIN_POINTS);
        }
    } else {
        // Serves the xcontest shapes and olc's classic or triangle when one of them is best. The
        // factor is printed even when it is 1.
        sum = FormatText("%s %.1f km", ShapeWords(best.type).c_str(), CountedKm(best));
        return sum + FormatText(" \u00d7 %.4g = %.1f points", best.multiplier, best.score);
    }
    return Times(sum, several, perKm) + FormatText(" = %.1f points", best.score);
}

// A closed triangle has five turnpoints: "closing from", C1, C2, C3 and "closing to". An open
// route of four legs has C1 to C5.
std::vector<std::string> RoutePointNames(const ShapeScore& shape) {
    std::vector<std::string> names;
    const std::size_t count = shape.turnpoints.size();
    for (std::size_t p = 0; p < count; ++p) {
        if (shape.closed && p == 0) {
            names.push_back("closing from");
        } else if (shape.closed && p + 1 == count) {
            names.push_back("closing to");
        } else {
            names.push_back("C" + std::to_string(shape.closed ? p : p + 1));
        }
    }
    return names;
}
