#include "core/scoring/route_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>

// Longest path: dynamic programming over the fixes in time order. best[k][j] is the longest
// route of k legs ending at fix j: the maximum over i <= j of best[k-1][i] + geodesic(i, j).
// For each j the fixes i are searched in the box tree, a run [lo, hi] being skipped when no fix
// in it can beat the best candidate so far. Two upper bounds serve:
//  - the largest best[k-1] in the run plus the longest chord bound from its box to j;
//  - reach + geodesic(hi, j), reach bounding best[k-1][i] + geodesic(i, hi) over the run's i
//    (best[k][hi] when hi < j, or the run's own reach, CloseRunsEndingAt): for any i in the run,
//    best[k-1][i] + geodesic(i, j) <= best[k-1][i] + geodesic(i, hi) + geodesic(hi, j) (the
//    triangle inequality). This one is tight along straight glides, where every fix ties and the
//    first bound would open every run.
// Pivots settle most of the past at once: best[k][q] + geodesic(q, j) bounds the routes from every
// fix i <= q, by the same triangle inequality. Along a glide with noise the pivot through a run's
// own last fix gains a few tenths of a metre on most runs (the track wanders off the last leg), far
// above the tolerance; but the track keeps crossing the last leg, and a pivot near it settles the
// whole past in one step. Before the tree, the fixes q = j - 1, j - 2, j - 4, ... are tried, and
// the tree then searches only the fixes after the one that settles; in the tree, the last fix of
// each run visited is tried, and as the runs come latest first, one that settles ends the search.
// A skipped run's bound is kept: each best[k][j] carries the proven excess that a skipped run
// might still hold, so the final bound stays a proof. Leg k may add a sixth of ROUTE_TOLERANCE_M
// to the excess (a contest route has at most six legs): each leg then prunes with a margin over
// the excess its predecessors carry, rather than on the knife edge of one shared tolerance. The
// share does not depend on how many legs the search goes on to, so the routes of the first legs
// come out the same whether the search stops there or not.
// Over a flight that keeps coming back (circles over one disc), the runs open every pass near the
// farthest places; there a fix's search goes over cells of places instead (PlaceTree), each
// bounded by the largest upper of its fixes so far plus the longest chord bound from its box.
//
// Closed routes: two depth-first branch and bounds, run in turns until one finishes. One takes a
// run of fixes per corner, in time order; the other a cell of places per corner, time left aside
// but for the cells' earliest and latest fixes. A node's bound is the sum of the chord bounds
// between the corners' boxes (for an FAI shape, at most the shortest leg over its least share),
// less a lower bound of the closing gap (the nearest chord between a fix before the first corner
// and one after the last); a node is also dropped when the closing or the FAI shares cannot hold
// for any route in it. The widest run or cell is split in two until each is one fix or a leaf of
// a few fixes, whose routes are measured exactly.

namespace {

constexpr double NO_ROUTE = -1e300;
constexpr std::size_t NONE = std::size_t(-1);
// The legs that share ROUTE_TOLERANCE_M: the most a contest route has.
constexpr int TOLERANCE_SHARES = 6;

// No leg of a route is longer than this.
double FlightSizeBound(const RouteGeometry& g) {
    const GeoBox& all = g.Box(g.TopLevel(), 0);
    return GeodesicUpperBound(MaxChord(all, all));
}

struct BoxRun {
    int level = 0;
    std::size_t block = 0;
};

std::size_t RunLow(const BoxRun& run) {
    return run.block << run.level;
}
std::size_t RunHigh(const RouteGeometry& g, const BoxRun& run) {
    return std::min(g.Size(), (run.block + 1) << run.level) - 1;
}

// One layer of the programme: for each fix the longest route of some number of legs ending there,
// its proven upper bound, and the bounds of each run of the box tree, each filled in as soon as
// the run's last fix is known.
struct Layer {
    std::vector<double> value, upper;
    // Levels from 1: the largest upper of the run, and its reach (CloseRunsEndingAt).
    std::vector<std::vector<double>> upperOfRun, reachOfRun;
    // The largest upper of the fixes so far in each cell of places.
    std::vector<double> upperOfCell;
};

Layer EmptyLayer(const RouteGeometry& g) {
    Layer layer;
    layer.value.resize(g.Size());
    layer.upper.resize(g.Size());
    layer.upperOfRun.resize(g.TopLevel() + 1);
    layer.reachOfRun.resize(g.TopLevel() + 1);
    for (int level = 1; level <= g.TopLevel(); ++level) {
        layer.upperOfRun[level].resize(g.Blocks(level));
        layer.reachOfRun[level].resize(g.Blocks(level));
    }
    return layer;
}

// Fills in the bounds of the runs that end at fix j, whose upper values are all known now. A run's
// reach bounds the longest route that ends at the run's last fix with its last leg from a fix of
// the run, measured fix by fix with chord bounds (n log n chords a leg). Unlike the longest route
// to the last fix from anywhere, it leaves out routes that turned before the run, which on a
// wandering glide gain a few metres that would reopen every run.
void CloseRunsEndingAt(const RouteGeometry& g, std::size_t j, Layer& layer) {
    for (int level = 1; level <= g.TopLevel(); ++level) {
        const BoxRun run{level, j >> level};
        if (RunHigh(g, run) != j) continue;
        const std::vector<double>& below = level == 1 ? layer.upper : layer.upperOfRun[level - 1];
        const std::size_t b = run.block;
        layer.upperOfRun[level][b] =
            2 * b + 1 < below.size() ? std::max(below[2 * b], below[2 * b + 1]) : below[2 * b];
        double longest = layer.upper[j];
        for (std::size_t i = RunLow(run); i < j; ++i) {
            if (layer.upper[i] + GeodesicUpperBound(g.Chord(i, j)) > longest) {
                longest = std::max(longest, layer.upper[i] + g.GeodesicAtMost(i, j));
            }
        }
        layer.reachOfRun[level][b] = longest;
    }
}

// Distances from the fix being extended, kept while the programme's legs ask for them again.
class DistancesTo {
public:
    explicit DistancesTo(const RouteGeometry& g)
        : g_(g),
          geodesic_(g.Size()),
          atMost_(g.Size()),
          geodesicOf_(g.Size(), NONE),
          atMostOf_(g.Size(), NONE) {}
    void Target(std::size_t j) { j_ = j; }
    double Geodesic(std::size_t i) {
        if (geodesicOf_[i] != j_) {
            geodesic_[i] = g_.Geodesic(i, j_);
            geodesicOf_[i] = j_;
        }
        return geodesic_[i];
    }
    double AtMost(std::size_t i) {
        if (atMostOf_[i] != j_) {
            atMost_[i] = g_.GeodesicAtMost(i, j_);
            atMostOf_[i] = j_;
        }
        return atMost_[i];
    }

private:
    const RouteGeometry& g_;
    std::vector<double> geodesic_, atMost_;
    std::vector<std::size_t> geodesicOf_, atMostOf_;
    std::size_t j_ = NONE;
};

}  // namespace

namespace {

// The fixes in a tree of boxes of their places, time left aside: a closed route's distance does
// not depend on the order in which its corners were flown, and a flight that passes one place many
// times (runs along a ridge, circles over one disc) has all its passes in one cell, where runs of
// fixes in time order would give each pass its own and multiply the combinations by the passes.
// Each cell keeps the earliest and latest of its fixes, which bound the closing gap.
class PlaceTree {
public:
    struct Cell {
        GeoBox box;
        std::uint32_t begin = 0, end = 0;        // its fixes in Fixes()
        std::uint32_t earliest = 0, latest = 0;  // fix positions
        std::int32_t low = -1, high = -1;        // the halves; none in a leaf
        double size = 0;                         // the box's diagonal
        std::int32_t parent = -1;
    };

    explicit PlaceTree(const RouteGeometry& g) : g_(g) {
        order_.resize(g.Size());
        leafOf_.resize(g.Size());
        std::iota(order_.begin(), order_.end(), 0u);
        if (!order_.empty()) Build(0, std::uint32_t(order_.size()));
    }
    const Cell& operator[](std::int32_t c) const { return cells_[c]; }
    // A leaf's fixes in time order.
    const std::uint32_t* Fixes(const Cell& cell) const { return order_.data() + cell.begin; }
    std::size_t Cells() const { return cells_.size(); }
    std::int32_t LeafOf(std::size_t fix) const { return leafOf_[fix]; }

private:
    static constexpr std::uint32_t LEAF_FIXES = 4;

    std::int32_t Build(std::uint32_t begin, std::uint32_t end) {
        const std::int32_t id = std::int32_t(cells_.size());
        cells_.emplace_back();
        Cell cell;
        cell.begin = begin;
        cell.end = end;
        const GeoPoint& first = g_.FramePoint(order_[begin]);
        cell.box = {first, first};
        cell.earliest = cell.latest = order_[begin];
        for (std::uint32_t k = begin; k < end; ++k) {
            const GeoPoint& p = g_.FramePoint(order_[k]);
            cell.box.low = {std::min(cell.box.low.x, p.x), std::min(cell.box.low.y, p.y),
                            std::min(cell.box.low.z, p.z)};
            cell.box.high = {std::max(cell.box.high.x, p.x), std::max(cell.box.high.y, p.y),
                             std::max(cell.box.high.z, p.z)};
            cell.earliest = std::min(cell.earliest, order_[k]);
            cell.latest = std::max(cell.latest, order_[k]);
        }
        // As the runs' boxes: a micrometre wider than the points, for the rounding.
        constexpr double MARGIN_M = 1e-6;
        cell.box.low = {cell.box.low.x - MARGIN_M, cell.box.low.y - MARGIN_M,
                        cell.box.low.z - MARGIN_M};
        cell.box.high = {cell.box.high.x + MARGIN_M, cell.box.high.y + MARGIN_M,
                         cell.box.high.z + MARGIN_M};
        cell.size = ChordMetres(cell.box.low, cell.box.high);
        if (end - begin <= LEAF_FIXES) {
            std::sort(order_.begin() + begin, order_.begin() + end);
            for (std::uint32_t k = begin; k < end; ++k) leafOf_[order_[k]] = id;
        } else {
            // Split the widest side at the median.
            const GeoPoint extent{cell.box.high.x - cell.box.low.x,
                                  cell.box.high.y - cell.box.low.y,
                                  cell.box.high.z - cell.box.low.z};
            const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0
                             : extent.y >= extent.z                       ? 1
                                                                          : 2;
            const auto along = [&](std::uint32_t f) {
                const GeoPoint& p = g_.FramePoint(f);
                return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            };
            const std::uint32_t middle = begin + (end - begin) / 2;
            std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                             [&](std::uint32_t a, std::uint32_t b) { return along(a) < along(b); });
            cell.low = Build(begin, middle);
            cell.high = Build(middle, end);
            cells_[cell.low].parent = cells_[cell.high].parent = id;
        }
        cells_[id] = cell;
        return id;
    }

    const RouteGeometry& g_;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> order_;
    std::vector<std::int32_t> leafOf_;
};

// The programme of LongestPaths, step by step.
class LongestPathSearch {
public:
    LongestPathSearch(const RouteGeometry& g, int legs, SearchBudget& budget)
        : g_(g),
          legs_(legs),
          budget_(budget),
          layers_(legs + 1, EmptyLayer(g)),
          from_(legs, std::vector<std::uint32_t>(g.Size())),
          distances_(g),
          cost_(legs) {}

    // Layer 0: a route of no legs starts at every fix the mask allows.
    void PlaceStarts(const std::vector<char>& startAllowed);
    // Fix by fix, every number of legs: the legs' searches for one fix open mostly the same
    // runs, so each distance to the fix is measured once for all of them.
    void ExtendEveryLegTo(std::size_t j);
    // The best route of each number of legs that ends where the mask allows, traced back, of
    // the fixes before `reached`: the routes that end later are bounded by the flight's size.
    std::vector<FoundRoute> TraceBestRoutes(const std::vector<char>& finishAllowed,
                                            std::size_t reached) const;

private:
    // The longest route of leg + 1 legs ending at fix j so far, and its proven upper bound.
    struct Extension {
        const Layer& prev;
        Layer& layer;
        std::size_t j;
        double tolerance;
        double best, upper;
        std::size_t bestFrom;
    };
    void ExtendLegTo(int leg, std::size_t j);
    // The leg from fix i, measured exactly.
    void TryFrom(Extension& e, std::size_t i);
    // Whether the pivot q bounds every route from a fix up to q within the tolerance.
    bool PivotSettles(Extension& e, std::size_t q, double chord);
    // The latest of the fixes j - 1, j - 2, j - 4, ... whose pivot settles the past; NONE when
    // none does.
    std::size_t FirstSettlingPivot(Extension& e);
    // The box tree's runs after `settled`, latest first, each skipped on its bound or opened.
    void SearchRunsAfter(Extension& e, std::size_t settled);
    // The cells of places, farthest first, each skipped on its bound or opened; false when it
    // gives up after `nodes` nodes, having searched some of them.
    bool SearchCells(Extension& e, std::size_t nodes);
    // Fix j's upper joins the bounds of its cells.
    void AddToCells(Layer& layer, std::size_t j) const;
    // The cells of places, with the uppers of the fixes before j (and j itself for the legs up
    // to k), made when first needed: a flight that goes somewhere never needs them.
    void PlaceFixes(int k, std::size_t j);

    const RouteGeometry& g_;
    int legs_;
    SearchBudget& budget_;
    // layers_[k] holds the routes of k legs; layers_[0] the starts.
    std::vector<Layer> layers_;
    std::vector<std::vector<std::uint32_t>> from_;
    std::vector<BoxRun> stack_;
    std::size_t runsOpened_ = 0;  // since the budget was last told
    DistancesTo distances_;
    // The runs search every fix in time order, which suits a flight that goes somewhere; the
    // cells of places merge the passes of one that keeps coming back (a disc, a ridge), where
    // the runs would open every pass. Each leg takes the one that cost fewer nodes when last
    // used, and now and then the other, to notice when the flight changes. The cells give up
    // at twice the runs' cost, and the runs finish the search (the bounds of the cells skipped
    // stay proven): a straight glide, whose every fix ties, would open every cell.
    std::optional<PlaceTree> places_;
    std::vector<std::pair<std::int32_t, double>> cellStack_;
    struct Cost {
        std::size_t runs = 0, cells = 0;
    };
    std::vector<Cost> cost_;
    std::size_t nodes_ = 0;
};

void LongestPathSearch::PlaceStarts(const std::vector<char>& startAllowed) {
    for (std::size_t i = 0; i < g_.Size(); ++i) {
        layers_[0].value[i] = layers_[0].upper[i] =
            startAllowed.empty() || startAllowed[i] ? 0.0 : NO_ROUTE;
    }
}

void LongestPathSearch::ExtendEveryLegTo(std::size_t j) {
    distances_.Target(j);
    CloseRunsEndingAt(g_, j, layers_[0]);
    AddToCells(layers_[0], j);
    for (int k = 0; k < legs_; ++k) ExtendLegTo(k, j);
}

void LongestPathSearch::ExtendLegTo(int k, std::size_t j) {
    const Layer& prev = layers_[k];
    Layer& layer = layers_[k + 1];
    const double tolerance = budget_.Expired(1 + runsOpened_)
                                 ? std::numeric_limits<double>::infinity()
                                 : ROUTE_TOLERANCE_M * (k + 1) / std::max(legs_, TOLERANCE_SHARES);
    runsOpened_ = 0;
    Extension e{prev, layer, j, tolerance, prev.value[j], prev.upper[j], j};
    // The previous fix's choice is usually close to this one's.
    if (j > 0) TryFrom(e, from_[k][j - 1]);
    constexpr std::size_t TRY_OTHER_EVERY = 128;
    Cost& cost = cost_[k];
    // Where the runs settle in a few nodes (the pivots of a glide), the cells are not tried:
    // their bounds are looser by up to the tolerance, which would keep later pivots from settling.
    constexpr std::size_t FEW_NODES = 1024;
    if (cost.runs > FEW_NODES && !places_) PlaceFixes(k, j);
    const bool cells =
        cost.runs > FEW_NODES &&
        (cost.cells < cost.runs) != (j % TRY_OTHER_EVERY == TRY_OTHER_EVERY - 1);
    const std::size_t before = nodes_;
    if (cells && SearchCells(e, 2 * cost.runs + TRY_OTHER_EVERY)) {
        cost.cells = nodes_ - before;
    } else {
        if (cells) cost.cells = std::numeric_limits<std::size_t>::max();
        const std::size_t from = nodes_;
        SearchRunsAfter(e, FirstSettlingPivot(e));
        cost.runs = nodes_ - from;
    }
    layer.value[j] = e.best;
    layer.upper[j] = e.best <= NO_ROUTE ? e.best : std::max(e.best, e.upper);
    from_[k][j] = std::uint32_t(e.bestFrom);
    CloseRunsEndingAt(g_, j, layer);
    AddToCells(layer, j);
}

void LongestPathSearch::PlaceFixes(int k, std::size_t j) {
    places_.emplace(g_);
    for (int leg = 0; leg <= legs_; ++leg) {
        Layer& layer = layers_[leg];
        layer.upperOfCell.assign(places_->Cells(), NO_ROUTE);
        for (std::size_t i = 0; i < (leg <= k ? j + 1 : j); ++i) AddToCells(layer, i);
    }
}

void LongestPathSearch::AddToCells(Layer& layer, std::size_t j) const {
    if (!places_) return;
    const PlaceTree& places = *places_;
    for (std::int32_t c = places.LeafOf(j); c >= 0; c = places[c].parent) {
        if (layer.upperOfCell[c] >= layer.upper[j]) break;
        layer.upperOfCell[c] = layer.upper[j];
    }
}

bool LongestPathSearch::SearchCells(Extension& e, std::size_t nodes) {
    const GeoPoint& at = g_.FramePoint(e.j);
    const PlaceTree& places = *places_;
    const auto bound = [&](std::int32_t c) {
        const double upper = e.prev.upperOfCell[c];
        return upper <= NO_ROUTE ? NO_ROUTE
                                 : upper + GeodesicUpperBound(MaxChord(places[c].box, at));
    };
    cellStack_.assign(1, {0, bound(0)});
    for (std::size_t left = nodes; !cellStack_.empty(); --left) {
        if (left == 0) return false;
        const auto [c, high] = cellStack_.back();
        cellStack_.pop_back();
        ++runsOpened_;
        ++nodes_;
        if (high <= e.best + e.tolerance) {
            e.upper = std::max(e.upper, high);
            continue;
        }
        const PlaceTree::Cell& cell = places[c];
        if (cell.low < 0) {
            const std::uint32_t* fixes = places.Fixes(cell);
            for (std::uint32_t f = 0; f < cell.end - cell.begin && fixes[f] <= e.j; ++f) {
                TryFrom(e, fixes[f]);
            }
            continue;
        }
        std::pair<std::int32_t, double> low{cell.low, bound(cell.low)},
            high2{cell.high, bound(cell.high)};
        // The more promising half on top.
        if (low.second > high2.second) std::swap(low, high2);
        if (low.second > NO_ROUTE) cellStack_.push_back(low);
        if (high2.second > NO_ROUTE) cellStack_.push_back(high2);
    }
    return true;
}

void LongestPathSearch::TryFrom(Extension& e, std::size_t i) {
    if (e.prev.value[i] <= NO_ROUTE) return;
    const double metres = distances_.Geodesic(i);
    e.upper = std::max(e.upper, e.prev.upper[i] + metres);
    if (e.prev.value[i] + metres > e.best) {
        e.best = e.prev.value[i] + metres;
        e.bestFrom = i;
    }
}

bool LongestPathSearch::PivotSettles(Extension& e, std::size_t q, double chord) {
    if (e.layer.upper[q] + chord > e.best + e.tolerance) return false;
    const double through = e.layer.upper[q] + distances_.AtMost(q);
    if (through > e.best + e.tolerance) return false;
    e.upper = std::max(e.upper, through);
    return true;
}

std::size_t LongestPathSearch::FirstSettlingPivot(Extension& e) {
    for (std::size_t step = 1; step <= e.j; step *= 2) {
        if (PivotSettles(e, e.j - step, g_.Chord(e.j - step, e.j))) return e.j - step;
    }
    return NONE;
}

void LongestPathSearch::SearchRunsAfter(Extension& e, std::size_t settled) {
    const std::size_t j = e.j;
    stack_.assign(1, BoxRun{g_.TopLevel(), 0});
    while (!stack_.empty()) {
        const BoxRun run = stack_.back();
        stack_.pop_back();
        ++runsOpened_;
        ++nodes_;
        const std::size_t lo = RunLow(run), hi = RunHigh(g_, run);
        if (lo > j || (settled != NONE && hi <= settled)) continue;
        if (hi <= j) {
            double reach =
                run.level == 0 ? e.prev.upper[lo] : e.prev.reachOfRun[run.level][run.block];
            if (hi < j) reach = std::min(reach, e.layer.upper[hi]);
            // The chord bound's own excess (0.4 m on 300 km) would reopen long straight glides;
            // the section's arc settles those runs.
            const double chord = g_.Chord(hi, j);
            double bound = reach + GeodesicUpperBound(chord);
            if (bound > e.best + e.tolerance && reach + chord <= e.best + e.tolerance) {
                bound = reach + distances_.AtMost(hi);
            }
            // The runs left on the stack all lie before this one.
            if (hi < j && PivotSettles(e, hi, chord)) break;
            // A single fix's reach is its own bound, so the box's is no tighter.
            if (bound > e.best + e.tolerance && run.level > 0) {
                bound = std::min(bound, e.prev.upperOfRun[run.level][run.block] +
                                            GeodesicUpperBound(MaxChord(
                                                g_.Box(run.level, run.block), g_.FramePoint(j))));
            }
            if (bound <= e.best + e.tolerance) {
                e.upper = std::max(e.upper, bound);
                continue;
            }
            if (run.level == 0) {
                TryFrom(e, lo);
                continue;
            }
        }
        // The later half is searched first: it holds the bound of the earlier one.
        stack_.push_back({run.level - 1, 2 * run.block});
        if (2 * run.block + 1 < g_.Blocks(run.level - 1)) {
            stack_.push_back({run.level - 1, 2 * run.block + 1});
        }
    }
}

std::vector<FoundRoute> LongestPathSearch::TraceBestRoutes(const std::vector<char>& finishAllowed,
                                                           std::size_t reached) const {
    const std::size_t n = g_.Size();
    std::vector<FoundRoute> routes(legs_);
    for (int k = 0; k < legs_; ++k) {
        // The route of k + 1 legs: its excess stays within (k + 1) / legs of the tolerance.
        const Layer& layer = layers_[k + 1];
        FoundRoute& route = routes[k];
        if (reached < n) route.bound = (k + 1) * FlightSizeBound(g_);
        std::size_t finish = n;
        for (std::size_t j = 0; j < reached; ++j) {
            if (layer.value[j] <= NO_ROUTE || (!finishAllowed.empty() && !finishAllowed[j])) {
                continue;
            }
            if (finish == n || layer.value[j] > layer.value[finish]) finish = j;
            route.bound = std::max(route.bound, layer.upper[j]);
        }
        if (finish == n) continue;
        route.found = true;
        route.points.assign(k + 2, finish);
        for (int leg = k; leg >= 0; --leg) route.points[leg] = from_[leg][route.points[leg + 1]];
        for (int leg = 0; leg <= k; ++leg) {
            route.metres += g_.Geodesic(route.points[leg], route.points[leg + 1]);
        }
        route.bound = std::max(route.bound, route.metres);
    }
    return routes;
}

}  // namespace

std::vector<FoundRoute> LongestPaths(const RouteGeometry& g, int legs,
                                     const std::vector<char>& startAllowed,
                                     const std::vector<char>& finishAllowed, SearchBudget& budget) {
    if (g.Size() == 0 || legs < 1) return std::vector<FoundRoute>(std::max(legs, 0));
    LongestPathSearch search(g, legs, budget);
    search.PlaceStarts(startAllowed);
    // Once the time is spent, the fixes left are not searched at all: on a long flight even the
    // cheapest pass over them would overrun the limit.
    std::size_t reached = 0;
    while (reached < g.Size() && !budget.Spent()) search.ExtendEveryLegTo(reached++);
    return search.TraceBestRoutes(finishAllowed, reached);
}

bool ShapeHolds(const ClosedShape& shape, const std::vector<double>& legs, double gap) {
    const double distance = std::accumulate(legs.begin(), legs.end(), 0.0);
    const double allowed = shape.gapShare > 0 ? shape.gapShare * distance : shape.gapMetres;
    if (gap > allowed) return false;
    if (!shape.fai) return true;
    const auto [shortest, longest] = std::minmax_element(legs.begin(), legs.end());
    if (*shortest >= 0.28 * distance) return true;
    return shape.faiFrom500Km && distance >= 500000 && *shortest >= 0.25 * distance &&
           *longest <= 0.45 * distance;
}

double ShapeObjective(const std::vector<double>& legs, double gap) {
    return std::accumulate(legs.begin(), legs.end(), 0.0) - gap;
}

namespace {

// Insertion sort of the few corners or children of a node (std::sort's unrolled loops make the
// compiler warn about indices these never reach).
template <typename T, typename Less>
void SortFew(T* items, int count, Less less) {
    for (int i = 1; i < count; ++i) {
        for (int k = i; k > 0 && less(items[k], items[k - 1]); --k)
            std::swap(items[k], items[k - 1]);
    }
}

// The geodesic bounds of a node's legs from their chords with one evaluation of the bound: its
// ratio to the chord grows with the chord, so the longest leg's ratio serves them all (less the
// rounding margin, which shrinks in ratio). Beyond 1000 km, where the bound nears its cap, each
// leg has its own.
std::array<double, 3> LegBounds(const std::array<double, 3>& chords, int corners) {
    constexpr double MARGIN_M = 1e-6;
    constexpr double SHARED_UP_TO_M = 1e6;
    std::array<double, 3> bounds{};
    const double longest = *std::max_element(chords.begin(), chords.begin() + corners);
    if (longest >= SHARED_UP_TO_M || longest <= 0) {
        for (int c = 0; c < corners; ++c) bounds[c] = GeodesicUpperBound(chords[c]);
        return bounds;
    }
    const double ratio = (GeodesicUpperBound(longest) - MARGIN_M) / longest;
    for (int c = 0; c < corners; ++c) bounds[c] = chords[c] * ratio + MARGIN_M;
    return bounds;
}

// The corners' runs of fixes, in time order.
struct RunNode {
    std::array<BoxRun, 3> runs;
    double bound = 0;
};

// The corners' cells as a set: sorted, a cell repeated when several corners lie in it.
struct CellNode {
    std::array<std::int32_t, 3> cells{};
    double bound = 0;
};

// Two branch and bounds side by side, each a proof by itself: one over runs of fixes in time
// order, whose closing gaps bound well where the flight passes each place once, and one over
// cells of places, which merges the passes of a flight that comes back again and again. They
// share the best route, and the first to finish ends the search.
class ClosedSearch {
public:
    ClosedSearch(const RouteGeometry& g, const ClosedShape& shape);

    // Starts from the best of `known` that has the shape, which lets the search prune at once.
    FoundRoute Search(const std::vector<FoundRoute>& known, SearchBudget& budget);

private:
    // Whether every route of the shape has all its corners at one fix (the route of nothing).
    bool OnlyPointRoutes() const;
    // The nodes' bounds, or NO_ROUTE when no route in the node can have the shape.
    double Bound(const RunNode& node);
    double Bound(const CellNode& node);
    // The bound of routes of at most distanceHigh metres whose first corner is at or before
    // `last` and whose last at or after `first`; NO_ROUTE when none can close. The nearest chord
    // is sought only where cheaper bounds do not settle the node, and with `nearToo` false, not
    // where the coarse table finds the two sides within a run of each other.
    double LessGap(double distanceHigh, std::size_t last, std::size_t first, bool nearToo);
    double GapLowerBound(std::size_t last, std::size_t first);
    // A lower bound of the gap from the table of runs, at no cost.
    double CoarseGap(std::size_t last, std::size_t first) const;
    // One node of each search; false when its search is done.
    bool StepRuns();
    bool StepCells();
    void Measure(const RunNode& node);
    // Every route with its corners at the fixes of the node's leaves.
    void MeasureLeaves(const CellNode& node);
    void Offer(const std::vector<std::size_t>& points, const RouteGeometry::Gap& gap);

    const RouteGeometry& g_;
    const ClosedShape& shape_;
    PlaceTree tree_;
    SearchBudget* budget_ = nullptr;  // of the search under way
    FoundRoute best_;
    double bestValue_ = 0;
    std::vector<RunNode> runStack_;
    std::vector<CellNode> cellStack_;
    // The largest bound of a node dropped for its bound, of each search.
    double runUpper_ = 0, cellUpper_ = 0;
    std::unordered_map<std::uint64_t, double> gapBounds_;
    // The largest progress along the flight (FramePoint x) up to each fix, and the least from it.
    std::vector<double> furthestBefore_, leastAfter_;
    // The nearest chord from a fix of the runs up to p to one of the runs from q on, of the runs
    // at one level of the box tree, at p * runs + q. At most 16 entries a fix, so that a short
    // flight's search does not start with a long table, and at most COARSE_RUNS runs.
    static constexpr std::size_t COARSE_RUNS = 1024, COARSE_ENTRIES_A_FIX = 16;
    int coarseLevel_ = 0;
    std::size_t coarseRuns_ = 0;
    std::vector<double> coarseGaps_;
};

ClosedSearch::ClosedSearch(const RouteGeometry& g, const ClosedShape& shape)
    : g_(g), shape_(shape), tree_(g), furthestBefore_(g.Size()), leastAfter_(g.Size()) {
    const std::size_t n = g.Size();
    for (std::size_t t = 0; t < n; ++t) {
        furthestBefore_[t] =
            std::max(g.FramePoint(t).x,
                     t > 0 ? furthestBefore_[t - 1] : -std::numeric_limits<double>::infinity());
    }
    for (std::size_t t = n; t-- > 0;) {
        leastAfter_[t] =
            std::min(g.FramePoint(t).x,
                     t + 1 < n ? leastAfter_[t + 1] : std::numeric_limits<double>::infinity());
    }
    if (n == 0) return;
    while (g.Blocks(coarseLevel_) > COARSE_RUNS ||
           g.Blocks(coarseLevel_) * g.Blocks(coarseLevel_) > COARSE_ENTRIES_A_FIX * n) {
        ++coarseLevel_;
    }
    const std::size_t runs = coarseRuns_ = g.Blocks(coarseLevel_);
    coarseGaps_.assign(runs * runs, 0.0);
    for (std::size_t p = 0; p < runs; ++p) {
        for (std::size_t q = runs; q-- > p + 1;) {
            double gap = MinChord(g.Box(coarseLevel_, p), g.Box(coarseLevel_, q));
            if (p > 0) gap = std::min(gap, coarseGaps_[(p - 1) * runs + q]);
            if (q + 1 < runs) gap = std::min(gap, coarseGaps_[p * runs + q + 1]);
            coarseGaps_[p * runs + q] = gap;
        }
    }
}

double ClosedSearch::CoarseGap(std::size_t last, std::size_t first) const {
    const std::size_t p = last >> coarseLevel_, q = first >> coarseLevel_;
    return p < q ? coarseGaps_[p * coarseRuns_ + q] : 0.0;
}

double ClosedSearch::GapLowerBound(std::size_t last, std::size_t first) {
    if (last >= first) return 0;
    // Bounded memory for flights of millions of fixes: the cache starts over when full.
    constexpr std::size_t MAX_CACHED = 1 << 20;
    const std::uint64_t key = (std::uint64_t(last) << 32) | first;
    if (const auto it = gapBounds_.find(key); it != gapBounds_.end()) return it->second;
    if (gapBounds_.size() >= MAX_CACHED) gapBounds_.clear();
    const double metres = g_.ClosingGap(last, first, false, budget_).metres;
    gapBounds_.emplace(key, metres);
    return metres;
}

// The longest distance of the shape whose legs are each between shortest and longest metres, or
// NO_ROUTE when no such legs can have the shape.
double DistanceBound(const ClosedShape& shape, const std::array<double, 3>& longest,
                     const std::array<double, 3>& shortest) {
    const int corners = shape.corners;
    double distanceHigh = 0, distanceLow = 0;
    for (int c = 0; c < corners; ++c) {
        distanceHigh += longest[c];
        distanceLow += shortest[c];
    }
    if (!shape.fai) return distanceHigh;
    bool share28 = true, share25To45 = shape.faiFrom500Km && distanceHigh >= 500000;
    for (int c = 0; c < corners; ++c) {
        const double othersLow = distanceLow - shortest[c];
        const double othersHigh = distanceHigh - longest[c];
        share28 = share28 && 0.72 * longest[c] >= 0.28 * othersLow;
        share25To45 = share25To45 && 0.75 * longest[c] >= 0.25 * othersLow &&
                      0.55 * shortest[c] <= 0.45 * othersHigh;
    }
    if (!share28 && !share25To45) return NO_ROUTE;
    // The shortest leg is at least 28 % of the distance (25 % from 500 km), so the distance is
    // at most the shortest leg's longest over that share.
    const double shortestLeg = *std::min_element(longest.begin(), longest.begin() + corners);
    const double share = share25To45 && shortestLeg / 0.25 >= 500000 ? 0.25 : 0.28;
    return std::min(distanceHigh, shortestLeg / share);
}

double ClosedSearch::LessGap(double distanceHigh, std::size_t last, std::size_t first,
                             bool nearToo) {
    if (distanceHigh <= bestValue_ + ROUTE_TOLERANCE_M || last >= first) return distanceHigh;
    const double allowed = shape_.gapShare > 0 ? shape_.gapShare * distanceHigh : shape_.gapMetres;
    // The progress along the flight from the one fix to the other bounds the gap at no cost (less
    // the rounding of the frame), and so does the coarse table.
    const double coarse = CoarseGap(last, first);
    double gap = std::max(leastAfter_[first] - furthestBefore_[last] - 1e-6, coarse);
    if (gap > allowed) return NO_ROUTE;
    if ((nearToo || coarse > 0) && distanceHigh - gap > bestValue_ + ROUTE_TOLERANCE_M) {
        gap = std::max(gap, GapLowerBound(last, first));
        if (gap > allowed) return NO_ROUTE;
    }
    return distanceHigh - std::max(gap, 0.0);
}

double ClosedSearch::Bound(const RunNode& node) {
    const int corners = shape_.corners;
    std::size_t earliest = 0;
    for (int c = 0; c < corners; ++c) {
        earliest = std::max(earliest, RunLow(node.runs[c]));
        if (earliest > RunHigh(g_, node.runs[c])) return NO_ROUTE;  // not in time order
    }
    std::array<double, 3> longest{}, shortest{};
    for (int c = 0; c < corners; ++c) {
        const GeoBox& a = g_.Box(node.runs[c].level, node.runs[c].block);
        const BoxRun& next = node.runs[(c + 1) % corners];
        const GeoBox& b = g_.Box(next.level, next.block);
        longest[c] = MaxChord(a, b);
        shortest[c] = MinChord(a, b);
    }
    longest = LegBounds(longest, corners);
    const double distanceHigh = DistanceBound(shape_, longest, shortest);
    if (distanceHigh <= NO_ROUTE) return NO_ROUTE;
    return LessGap(distanceHigh, RunHigh(g_, node.runs[0]), RunLow(node.runs[corners - 1]), true);
}

double ClosedSearch::Bound(const CellNode& node) {
    const int corners = shape_.corners;
    std::array<double, 3> longest{}, shortest{};
    // Whichever corner was flown first, it is no later than any cell's latest fix, and the last
    // corner no earlier than any cell's earliest.
    std::uint32_t last = tree_[node.cells[0]].latest, first = tree_[node.cells[0]].earliest;
    for (int c = 0; c < corners; ++c) {
        const PlaceTree::Cell& a = tree_[node.cells[c]];
        const PlaceTree::Cell& b = tree_[node.cells[(c + 1) % corners]];
        longest[c] = MaxChord(a.box, b.box);
        shortest[c] = MinChord(a.box, b.box);
        last = std::min(last, a.latest);
        first = std::max(first, a.earliest);
    }
    longest = LegBounds(longest, corners);
    const double distanceHigh = DistanceBound(shape_, longest, shortest);
    if (distanceHigh <= NO_ROUTE) return NO_ROUTE;
    // Where the coarse table finds the two sides within a run of each other, the nearest chord
    // seldom settles a node of cells, whose fixes come from many passes.
    return LessGap(distanceHigh, last, first, false);
}

void ClosedSearch::Measure(const RunNode& node) {
    const int corners = shape_.corners;
    std::vector<std::size_t> points(corners);
    for (int c = 0; c < corners; ++c) points[c] = RunLow(node.runs[c]);
    Offer(points, g_.ClosingGap(points.front(), points.back(), true, budget_));
}

void ClosedSearch::MeasureLeaves(const CellNode& node) {
    const int corners = shape_.corners;
    std::array<const std::uint32_t*, 3> fixes{};
    std::array<std::uint32_t, 3> counts{};
    for (int c = 0; c < corners; ++c) {
        const PlaceTree::Cell& cell = tree_[node.cells[c]];
        fixes[c] = tree_.Fixes(cell);
        counts[c] = cell.end - cell.begin;
    }
    std::vector<std::size_t> points(corners);
    std::vector<double> legs(corners);
    std::size_t combinations = 0;
    const auto measure = [&](std::array<std::uint32_t, 3> at) {
        ++combinations;
        SortFew(at.data(), corners, std::less<>());
        // The chords and the cheap gap bounds settle most combinations before any geodesic
        // is measured.
        std::array<double, 3> longest{}, shortest{};
        double chords = 0;
        for (int c = 0; c < corners; ++c) {
            shortest[c] = g_.Chord(at[c], at[(c + 1) % corners]);
            chords += shortest[c];
        }
        // The bound grows faster than the chord, so the bound of the sum exceeds the sum of the
        // bounds but for their rounding margins (a micrometre each).
        if (GeodesicUpperBound(chords) + 1e-5 <= bestValue_) return;
        longest = LegBounds(shortest, corners);
        const double high =
            LessGap(DistanceBound(shape_, longest, shortest), at[0], at[corners - 1], false);
        if (high <= bestValue_) return;
        for (int c = 0; c < corners; ++c) {
            points[c] = at[c];
            legs[c] = c > 0 && corners == 2 ? legs[0] : g_.Geodesic(at[c], at[(c + 1) % corners]);
        }
        if (ShapeObjective(legs, 0) <= bestValue_ || !ShapeHolds(shape_, legs, 0)) return;
        Offer(points, g_.ClosingGap(points.front(), points.back(), true, budget_));
    };
    // A cell that holds several corners gives each set of its fixes once.
    const bool same01 = node.cells[0] == node.cells[1];
    const bool same12 = corners == 3 && node.cells[1] == node.cells[2];
    for (std::uint32_t a = 0; a < counts[0]; ++a) {
        for (std::uint32_t b = same01 ? a : 0; b < counts[1]; ++b) {
            if (corners == 2) {
                measure({fixes[0][a], fixes[1][b], 0});
                continue;
            }
            for (std::uint32_t c = same12 ? b : 0; c < counts[2]; ++c) {
                measure({fixes[0][a], fixes[1][b], fixes[2][c]});
            }
        }
    }
    budget_->Expired(combinations);
}

// The objective of the closed route through `points` with the gap, or NO_ROUTE when it does not
// have the shape.
double ClosedObjective(const RouteGeometry& g, const ClosedShape& shape,
                       const std::vector<std::size_t>& points, double gap) {
    const std::size_t corners = points.size();
    std::vector<double> legs(corners);
    for (std::size_t c = 0; c < corners; ++c) {
        legs[c] = g.Geodesic(points[c], points[(c + 1) % corners]);
    }
    return ShapeHolds(shape, legs, gap) ? ShapeObjective(legs, gap) : NO_ROUTE;
}

void ClosedSearch::Offer(const std::vector<std::size_t>& points, const RouteGeometry::Gap& gap) {
    const double value = ClosedObjective(g_, shape_, points, gap.metres);
    if (value <= NO_ROUTE) return;
    if (!best_.found || value > bestValue_) {
        best_.found = true;
        best_.points = points;
        best_.metres = value;
        best_.gap = gap;
        bestValue_ = value;
    }
}

// A flight that never comes back, such as a straight glide, holds no closed route but the route
// of nothing, and the search would split its runs down to single fixes to show it. Two necessary
// conditions of a route with its first corner p at an earlier fix than its last q, each over all
// such pairs at once, usually show it in one pass over the fixes:
//  - the legs from p through the corners to q are no longer than the flight's track S from p to
//    q, so the distance is at most 2 S(p, q) (the closing leg is no longer than the others);
//  - the closing gap, from a fix at or before p to one at or after q, is at least the progress
//    x(q) - x(p) along any fixed direction, as long as x only grows (which the first condition,
//    failing for every pair, implies).
// The gap may be at most the allowed share of 2 S(p, q), or the allowed metres. On an FAI
// triangle the closing leg pq is at most 44 % (45 %) of the distance, so the other two, no longer
// than S(p, q), are at least 1/0.44 - 1 (1/0.45 - 1) times pq, which is at least x(q) - x(p).
// Each condition reads f(q) <= f'(p) for functions of one fix; it fails for every pair when each
// p's f' stays below the least f of the later fixes.
bool ClosedSearch::OnlyPointRoutes() const {
    // Far beyond the rounding of the sums of a million steps.
    constexpr double MARGIN_M = 1e-3;
    const std::size_t n = g_.Size();
    std::vector<double> track(n, 0.0);
    for (std::size_t t = 1; t < n; ++t) {
        track[t] = track[t - 1] + GeodesicUpperBound(g_.Chord(t - 1, t));
    }
    const auto x = [&](std::size_t t) { return g_.FramePoint(t).x; };
    // Whether late(q) > early(p) + MARGIN_M for every p < q.
    const auto noPair = [&](const auto& late, const auto& early) {
        double leastLater = std::numeric_limits<double>::infinity();
        for (std::size_t p = n; p-- > 0;) {
            if (early(p) + MARGIN_M >= leastLater) return false;
            leastLater = std::min(leastLater, late(p));
        }
        return true;
    };
    // x grows by more than 2 s S from p to q: x grows, and the gap exceeds its share.
    const auto progress = [&](std::size_t t) { return x(t) - 2 * shape_.gapShare * track[t]; };
    const bool neverClosed =
        shape_.gapShare > 0 ? noPair(progress, progress)
                            : noPair(x, [&](std::size_t p) { return x(p) + shape_.gapMetres; });
    if (neverClosed || !shape_.fai) return neverClosed;
    const double legsPerClosing = shape_.faiFrom500Km ? 1 / 0.45 - 1 : 1 / 0.44 - 1;
    const auto slack = [&](std::size_t t) { return legsPerClosing * x(t) - track[t]; };
    return noPair(slack, slack);
}

bool ClosedSearch::StepRuns() {
    if (runStack_.empty()) return false;
    const RunNode node = runStack_.back();
    runStack_.pop_back();
    if (node.bound <= bestValue_ + ROUTE_TOLERANCE_M) {
        runUpper_ = std::max(runUpper_, node.bound);
        return true;
    }
    int widest = -1;
    double widestSize = -1;
    for (int c = 0; c < shape_.corners; ++c) {
        const BoxRun& run = node.runs[c];
        if (run.level == 0) continue;
        const GeoBox& box = g_.Box(run.level, run.block);
        const double size = ChordMetres(box.low, box.high);
        if (size > widestSize) {
            widestSize = size;
            widest = c;
        }
    }
    if (widest < 0) {
        Measure(node);
        return true;
    }
    std::array<RunNode, 2> halves;
    int count = 0;
    const BoxRun& run = node.runs[widest];
    for (std::size_t child = 2 * run.block;
         child <= 2 * run.block + 1 && child < g_.Blocks(run.level - 1); ++child) {
        RunNode half = node;
        half.runs[widest] = {run.level - 1, child};
        half.bound = Bound(half);
        if (half.bound > NO_ROUTE) halves[count++] = half;
    }
    // The more promising half on top.
    if (count == 2 && halves[0].bound > halves[1].bound) std::swap(halves[0], halves[1]);
    runStack_.insert(runStack_.end(), halves.begin(), halves.begin() + count);
    return true;
}

bool ClosedSearch::StepCells() {
    if (cellStack_.empty()) return false;
    const int corners = shape_.corners;
    const CellNode node = cellStack_.back();
    cellStack_.pop_back();
    if (node.bound <= bestValue_ + ROUTE_TOLERANCE_M) {
        cellUpper_ = std::max(cellUpper_, node.bound);
        return true;
    }
    std::int32_t widest = -1;
    for (int c = 0; c < corners; ++c) {
        const PlaceTree::Cell& cell = tree_[node.cells[c]];
        if (cell.low >= 0 && (widest < 0 || cell.size > tree_[widest].size)) {
            widest = node.cells[c];
        }
    }
    if (widest < 0) {
        MeasureLeaves(node);
        return true;
    }
    // Every corner in the widest cell goes to one of its halves: with k such corners, the halves
    // take 0..k of them, each set of cells once.
    const int copies = int(std::count(node.cells.begin(), node.cells.begin() + corners, widest));
    std::array<CellNode, 4> children;
    int count = 0;
    for (int inLow = 0; inLow <= copies; ++inLow) {
        CellNode child = node;
        int placed = 0;
        for (int c = 0; c < corners; ++c) {
            if (node.cells[c] != widest) continue;
            child.cells[c] = placed++ < inLow ? tree_[widest].low : tree_[widest].high;
        }
        SortFew(child.cells.data(), corners, std::less<>());
        child.bound = Bound(child);
        if (child.bound > NO_ROUTE) children[count++] = child;
    }
    // The most promising child on top.
    SortFew(children.data(), count,
            [](const CellNode& x, const CellNode& y) { return x.bound < y.bound; });
    cellStack_.insert(cellStack_.end(), children.begin(), children.begin() + count);
    return true;
}

FoundRoute ClosedSearch::Search(const std::vector<FoundRoute>& known, SearchBudget& budget) {
    if (g_.Size() == 0) return best_;
    budget_ = &budget;
    for (const FoundRoute& route : known) {
        if (route.found && int(route.points.size()) == shape_.corners) {
            Offer(route.points, route.gap);
        }
    }
    if (OnlyPointRoutes()) {
        best_.bound = bestValue_;
        return best_;
    }
    RunNode runRoot;
    for (int c = 0; c < shape_.corners; ++c) runRoot.runs[c] = {g_.TopLevel(), 0};
    runRoot.bound = Bound(runRoot);
    if (runRoot.bound > NO_ROUTE) runStack_.push_back(runRoot);
    CellNode cellRoot;
    cellRoot.bound = Bound(cellRoot);
    if (cellRoot.bound > NO_ROUTE) cellStack_.push_back(cellRoot);
    // Turns of equal work (the steps the budget counts), each a few hundred nodes, so that the
    // search that proves first is never slowed by more than half.
    constexpr std::size_t STEPS_A_TURN = 1024;
    bool runsLeft = true, cellsLeft = true;
    while (runsLeft && cellsLeft && !budget.Spent()) {
        for (const std::size_t from = budget.Taken();
             runsLeft && budget.Taken() - from < STEPS_A_TURN && !budget.Expired();) {
            runsLeft = StepRuns();
        }
        for (const std::size_t from = budget.Taken();
             runsLeft && cellsLeft && budget.Taken() - from < STEPS_A_TURN && !budget.Expired();) {
            cellsLeft = StepCells();
        }
    }
    // Each search's bound: its dropped nodes' and those left on its stack.
    for (const RunNode& node : runStack_) runUpper_ = std::max(runUpper_, node.bound);
    for (const CellNode& node : cellStack_) cellUpper_ = std::max(cellUpper_, node.bound);
    double upper = std::max(runUpper_, cellUpper_);
    if (!runsLeft) upper = std::min(upper, runUpper_);
    if (!cellsLeft) upper = std::min(upper, cellUpper_);
    if (runsLeft && cellsLeft) upper = std::min(runUpper_, cellUpper_);
    best_.bound = std::max(upper, bestValue_);
    return best_;
}

}  // namespace

FoundRoute BestClosedRoute(const RouteGeometry& geometry, const ClosedShape& shape,
                           const std::vector<FoundRoute>& known, SearchBudget& budget) {
    // With the time spent, not even the search's tables are made: the best known route, and
    // every leg bounded by the flight's size.
    if (budget.Spent() && geometry.Size() > 0) {
        FoundRoute best;
        for (const FoundRoute& route : known) {
            if (!route.found || route.points.size() != std::size_t(shape.corners)) continue;
            const double metres = ClosedObjective(geometry, shape, route.points, route.gap.metres);
            if (metres > NO_ROUTE && (!best.found || metres > best.metres)) {
                best = route;
                best.metres = metres;
            }
        }
        best.bound = std::max(best.metres, shape.corners * FlightSizeBound(geometry));
        return best;
    }
    return ClosedSearch(geometry, shape).Search(known, budget);
}
