#include "core/analysis/badge_route.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/analysis/task_zones.h"

namespace {

// A route is the longest within this many metres. The chord's bound on a geodesic is a
// centimetre loose on 100 km and a few decimetres on 300 km, and a straight glide offers a turn
// point at every fix with sums that far apart: telling them apart exactly would measure every
// pair; no badge distance is stated finer than ten metres.
constexpr double WITHIN_M = 1.0;
// Fixes are bounded in runs of this many, and runs in pieces of PIECE: a box around their
// points bounds every chord to them from above, so a whole run or piece is passed over when
// even its bound cannot win.
constexpr std::size_t RUN = 32;
constexpr std::size_t PIECE = 4;

struct Box {
    SpacePoint low, high;
};

double Widest(double lowA, double highA, double lowB, double highB) {
    return std::max(highA - lowB, highB - lowA);
}

double LongestChord(const Box& a, const Box& b) {
    const double x = Widest(a.low.x, a.high.x, b.low.x, b.high.x);
    const double y = Widest(a.low.y, a.high.y, b.low.y, b.high.y);
    const double z = Widest(a.low.z, a.high.z, b.low.z, b.high.z);
    return std::sqrt(x * x + y * y + z * z);
}

double LongestChord(const Box& box, const SpacePoint& p) {
    return LongestChord(box, Box{p, p});
}

// One box per `size` points in order, the last perhaps of fewer.
std::vector<Box> Boxes(const std::vector<SpacePoint>& points, std::size_t size) {
    std::vector<Box> boxes;
    for (std::size_t first = 0; first < points.size(); first += size) {
        Box box{points[first], points[first]};
        for (std::size_t i = first; i < std::min(points.size(), first + size); ++i) {
            const SpacePoint& p = points[i];
            box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y),
                       std::min(box.low.z, p.z)};
            box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y),
                        std::max(box.high.z, p.z)};
        }
        boxes.push_back(box);
    }
    return boxes;
}

// The largest value of each `size` values in order.
std::vector<double> Largest(const std::vector<double>& values, std::size_t size) {
    std::vector<double> largest((values.size() + size - 1) / size, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        largest[i / size] = std::max(largest[i / size], values[i]);
    return largest;
}

// Dynamic programming over the fixes, one layer per turn point: the longest route from the
// start to each fix through one more turn point than the layer before. Each value is the exact
// geodesic sum; chords and run boxes bound it from above, so that a geodesic is measured only
// where it could still win. A box's bound is loose by the box's size, which a straight glide
// (where every fix of a run is as good a turn point) never beats; there the bound through the
// run's last fix r holds: before[a] + d(a, c) <= before[a] + d(a, r) + d(r, c), and on a
// straight line the first two terms are the same for every a.
class RouteSearch {
public:
    explicit RouteSearch(const std::vector<BadgePlace>& places) : places_(places) {
        for (const BadgePlace& place : places)
            space_.push_back(ToSpace(EarthModel::Wgs84, place.latitude, place.longitude));
        runs_ = Boxes(space_, RUN);
        pieces_ = Boxes(space_, PIECE);
    }

    double Metres(std::size_t a, std::size_t b) const {
        return EarthDistance(EarthModel::Wgs84, places_[a].latitude, places_[a].longitude,
                             places_[b].latitude, places_[b].longitude);
    }

    double AtMost(std::size_t a, std::size_t b) const {
        return LongestGeodesic(EarthModel::Wgs84, Chord(space_[a], space_[b]));
    }

    // For each `size` fixes in order, the most that before[a] + d(a, r) can be, r their last fix.
    std::vector<double> Through(const std::vector<double>& before, std::size_t size) const {
        std::vector<double> most((before.size() + size - 1) / size, 0);
        for (std::size_t a = 0; a < before.size(); ++a) {
            const std::size_t r = std::min(before.size(), (a / size + 1) * size) - 1;
            most[a / size] = std::max(most[a / size], before[a] + AtMost(a, r));
        }
        return most;
    }

    // Whether the fixes [first, first + size) surely hold no route to c longer than `best`.
    bool Beaten(const std::vector<double>& through, std::size_t first, std::size_t size,
                std::size_t c, double best) const {
        const std::size_t r = std::min(places_.size(), first + size) - 1;
        return through[first / size] + AtMost(r, c) <= best + WITHIN_M;
    }

    // after[c] = max over a <= c of before[a] + Metres(a, c); from[c] the a that gives it.
    void Layer(const std::vector<double>& before, std::vector<double>& after,
               std::vector<std::size_t>& from) const {
        const std::size_t n = places_.size();
        after.assign(n, 0);
        from.assign(n, 0);
        const std::vector<double> runBest = Largest(before, RUN);
        const std::vector<double> pieceBest = Largest(before, PIECE);
        const std::vector<double> runThrough = Through(before, RUN);
        const std::vector<double> pieceThrough = Through(before, PIECE);
        std::vector<std::pair<double, std::size_t>> runs;
        for (std::size_t target = 0; target < runs_.size(); ++target) {
            runs.clear();
            for (std::size_t run = 0; run <= target; ++run) {
                const double most =
                    LongestGeodesic(EarthModel::Wgs84, LongestChord(runs_[run], runs_[target]));
                runs.emplace_back(runBest[run] + most, run);
            }
            std::sort(runs.begin(), runs.end(), std::greater<>());
            for (std::size_t c = target * RUN; c < std::min(n, (target + 1) * RUN); ++c) {
                // The neighbour's choice is a good first guess: routes change slowly.
                double best = before[c];
                std::size_t choice = c;
                if (c > 0) {
                    const std::size_t guess = from[c - 1];
                    const double metres = before[guess] + Metres(guess, c);
                    if (metres > best) best = metres, choice = guess;
                }
                for (const auto& [most, run] : runs) {
                    if (most <= best + WITHIN_M) break;
                    if (Beaten(runThrough, run * RUN, RUN, c, best)) continue;
                    const std::size_t end = std::min(c + 1, (run + 1) * RUN);
                    for (std::size_t piece = run * RUN; piece < end; piece += PIECE) {
                        const double chord = LongestChord(pieces_[piece / PIECE], space_[c]);
                        if (pieceBest[piece / PIECE] + LongestGeodesic(EarthModel::Wgs84, chord) <=
                                best + WITHIN_M ||
                            Beaten(pieceThrough, piece, PIECE, c, best))
                            continue;
                        for (std::size_t a = piece; a < std::min(end, piece + PIECE); ++a) {
                            if (before[a] + AtMost(a, c) <= best + WITHIN_M) continue;
                            const double metres = before[a] + Metres(a, c);
                            if (metres > best) best = metres, choice = a;
                        }
                    }
                }
                after[c] = best;
                from[c] = choice;
            }
        }
    }

private:
    const std::vector<BadgePlace>& places_;
    std::vector<SpacePoint> space_;
    std::vector<Box> runs_, pieces_;
};

}  // namespace

BadgeRoute LongestBadgeRoute(const std::vector<BadgePlace>& places, std::size_t turnPoints) {
    BadgeRoute route;
    const std::size_t n = places.size();
    if (n == 0) return route;
    if (n == 1) {
        route.points = {0};
        return route;
    }
    const RouteSearch search(places);
    std::vector<double> value(n);
    for (std::size_t i = 0; i < n; ++i) value[i] = search.Metres(0, i);
    // from[k][c]: the turn point before c on the best route to c over k + 2 turn points.
    std::vector<std::vector<std::size_t>> from(turnPoints > 0 ? turnPoints - 1 : 0);
    for (auto& layer : from) {
        std::vector<double> next;
        search.Layer(value, next, layer);
        value = std::move(next);
    }
    // The last turn point: the one whose route on to the finish is longest.
    const std::size_t finish = n - 1;
    std::size_t last = turnPoints > 0 ? 0 : finish;
    double best = search.Metres(0, finish);
    if (turnPoints > 0) {
        std::vector<std::pair<double, std::size_t>> bounds;
        for (std::size_t c = 0; c < n; ++c)
            bounds.emplace_back(value[c] + search.AtMost(c, finish), c);
        std::sort(bounds.begin(), bounds.end(), std::greater<>());
        for (const auto& [most, c] : bounds) {
            if (most <= best + WITHIN_M) break;
            const double metres = value[c] + search.Metres(c, finish);
            if (metres > best) best = metres, last = c;
        }
    }
    route.metres = best;
    std::vector<std::size_t> points = {finish};
    if (last != finish) {
        points.push_back(last);
        for (auto layer = from.rbegin(); layer != from.rend(); ++layer)
            points.push_back((*layer)[points.back()]);
    }
    points.push_back(0);
    std::reverse(points.begin(), points.end());
    // A turn point on the start, the finish or the one before adds nothing.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    route.points = std::move(points);
    return route;
}
