#include "core/analysis/task_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/task_exchange.h"
#include "core/editing/task_geometry.h"
#include "core/editing/tsk_zones.h"
#include "core/files/regular_file.h"
#include "core/flights/flight_figures.h"
#include "core/flights/take_off_landing.h"

namespace {

constexpr double DEGREE = std::numbers::pi / 180.0;
constexpr double METRES_PER_DEGREE = FAI_SPHERE_RADIUS_M * DEGREE;
// A task file is a few kilobytes; more is no task file.
constexpr std::size_t TASK_FILE_LIMIT = 1 << 20;

// The mean direction of two courses.
double Bisector(double a, double b) {
    const double x = std::sin(a * DEGREE) + std::sin(b * DEGREE);
    const double y = std::cos(a * DEGREE) + std::cos(b * DEGREE);
    // A course straight through the point: the zone lies to the side of the turn it would be.
    if (std::hypot(x, y) < 1e-9) return a + 90;
    return std::atan2(x, y) / DEGREE;
}

double Course(EarthModel earth, const CheckPoint& from, const CheckPoint& to) {
    return EarthCourse(earth, from.latitude, from.longitude, to.latitude, to.longitude);
}

double Distance(EarthModel earth, const CheckPoint& from, const CheckPoint& to) {
    return EarthDistance(earth, from.latitude, from.longitude, to.latitude, to.longitude);
}

}  // namespace

double ZoneAxisOf(const CheckTask& task, std::size_t k, EarthModel earth) {
    const std::vector<CheckPoint>& points = task.points;
    const CheckPoint& point = points[k];
    const bool first = k == 0, last = k + 1 == points.size();
    const auto away = [&](std::size_t other) { return Course(earth, point, points[other]) + 180; };
    if (point.zone.line) {
        return first ? Course(earth, point, points[k + 1]) : away(k - 1);
    }
    switch (point.zone.axis) {
        case ZoneAxis::Fixed:
            return point.zone.fixedAxis;
        case ZoneAxis::AwayFromNext:
            return last ? away(k - 1) : away(k + 1);
        case ZoneAxis::AwayFromPrevious:
            return first ? away(k + 1) : away(k - 1);
        case ZoneAxis::AwayFromStart:
            return first ? away(k + 1) : away(0);
        case ZoneAxis::Symmetric:
            break;
    }
    if (first) return away(k + 1);
    if (last) return away(k - 1);
    return Bisector(Course(earth, point, points[k - 1]), Course(earth, point, points[k + 1])) + 180;
}

namespace {

struct TrackFix {
    double time;
    double latitude, longitude;
    std::size_t fix;  // index in IgcFlight::fixes
};

// The fixes the task is flown on: valid ones, from take-off to landing where they are known.
std::vector<TrackFix> TaskTrack(const IgcFlight& flight) {
    const FlightTimes times = FindTakeOffAndLanding(flight);
    std::vector<TrackFix> track;
    track.reserve(flight.fixes.size());
    for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
        const IgcFix& fix = flight.fixes[i];
        if (!fix.valid) continue;
        if (times.takeOff && fix.time < *times.takeOff) continue;
        if (times.landing && fix.time > *times.landing) continue;
        if (!track.empty() && fix.time <= track.back().time) continue;
        track.push_back({double(fix.time), fix.Latitude(), fix.Longitude(), i});
    }
    return track;
}

ReachedPoint Between(const TrackFix& a, const TrackFix& b, double f) {
    return {a.time + (b.time - a.time) * f, a.latitude + (b.latitude - a.latitude) * f,
            a.longitude + (b.longitude - a.longitude) * f};
}

ReachedPoint AtFix(const TrackFix& a) {
    return {a.time, a.latitude, a.longitude};
}

enum class Passage { Enter, Leave, Cross };

// Where a fix lies for certain, from a plane that is cheap to reach (degrees scaled around the
// zone's point) instead of the exact projection.
enum class Surely { Inside, Outside, Unsure };

// A zone with cheap tests that tell fixes far from its edges: only near an edge does a fix need
// the exact projection, which costs a geodesic.
struct ZoneOnTrack {
    PlacedZone zone;
    double cosLatitude;
    double farM;
    double axisX, axisY;  // the axis' direction in the rough plane
    double doubtGrowth;   // see Doubt

    // Metres east and north of the point: the exact projection's, but for the ellipsoid's radii
    // and the meridians' convergence, which Doubt covers.
    PlacedZone::Plane Rough(const TrackFix& f) const {
        return {(f.longitude - zone.Longitude()) * cosLatitude * METRES_PER_DEGREE,
                (f.latitude - zone.Latitude()) * METRES_PER_DEGREE};
    }
    static double Length(PlacedZone::Plane p) {
        return std::sqrt(p.x * p.x + p.y * p.y);  // hypot's care costs here
    }
    // How far the rough plane may put a fix that far from the point from where the projection
    // puts it: a percent, and a part growing with the distance and toward the poles. Measured
    // against the projection from 10 m to 1000 km and from the equator to 80°, it is three
    // times the largest error met.
    double Doubt(double metres) const { return 20 + metres * (0.01 + metres * doubtGrowth); }

    // Metres from the point, within a percent and a few metres.
    double RoughDistance(const TrackFix& f) const { return Length(Rough(f)); }

    // Whether the fix lies in (or out of) one sector of the zone for certain; `slack` widens
    // the doubt (by a step's length, so that a whole step stays out).
    Surely InSector(const ZoneSector& sector, PlacedZone::Plane p, double slack) const {
        if (sector.radius <= 0) return Surely::Outside;
        const double r = Length(p);
        const double doubt = Doubt(r) + slack;
        if (r > sector.radius + doubt) return Surely::Outside;
        if (sector.halfAngle >= 180)
            return r < sector.radius - doubt ? Surely::Inside : Surely::Unsure;
        if (r <= doubt) return Surely::Unsure;
        // The distance of the fix from each edge's ray, against the doubt.
        const double along = p.x * axisX + p.y * axisY;
        const double across = std::fabs(p.x * axisY - p.y * axisX);
        const double half = sector.halfAngle * DEGREE;
        const double beyondEdge = across * std::cos(half) - along * std::sin(half);
        if (half < std::numbers::pi / 2 && beyondEdge > doubt) return Surely::Outside;
        if (beyondEdge < -doubt && r < sector.radius - doubt) return Surely::Inside;
        return Surely::Unsure;
    }

    // Whether the fix lies in the zone for certain, or (with `slack`) a step away from it.
    Surely Where(PlacedZone::Plane p, double slack = 0) const {
        const ZoneShape& shape = zone.Shape();
        const Surely outer = InSector(shape.outer, p, slack);
        const Surely inner = InSector(shape.inner, p, slack);
        if (outer == Surely::Inside || inner == Surely::Inside) return Surely::Inside;
        if (outer == Surely::Outside && inner == Surely::Outside) return Surely::Outside;
        return Surely::Unsure;
    }

    // For a line: whether the fix lies before it (< 0) or beyond it (> 0) for certain; 0: unsure.
    int LineSide(PlacedZone::Plane p) const {
        const double along = p.x * axisX + p.y * axisY;
        const double doubt = Doubt(Length(p));
        return along < -doubt ? -1 : along > doubt ? 1 : 0;
    }
};

ZoneOnTrack Place(EarthModel earth, const CheckPoint& point, double axis) {
    PlacedZone zone(earth, point.latitude, point.longitude, point.zone, axis);
    const double reach = zone.Reach();
    const double growth =
        3 * (1 + std::fabs(std::tan(point.latitude * DEGREE))) / FAI_SPHERE_RADIUS_M;
    return {zone,
            std::cos(point.latitude * DEGREE),
            reach * 1.01 + 500,
            std::sin(axis * DEGREE),
            std::cos(axis * DEGREE),
            growth};
}

// Whether the step from a to b can hold the passage, from the rough plane alone: false only
// when it surely cannot.
bool MayPass(const ZoneOnTrack& placed, const TrackFix& a, const TrackFix& b, double step,
             Passage passage) {
    const PlacedZone::Plane ra = placed.Rough(a), rb = placed.Rough(b);
    switch (passage) {
        case Passage::Cross:
            // Crossed only from before the line to beyond it.
            return placed.LineSide(ra) <= 0 && placed.LineSide(rb) >= 0;
        case Passage::Leave:
            // Left only when b is out, and a or the way to b was in.
            return placed.Where(rb) != Surely::Inside && placed.Where(ra, step) != Surely::Outside;
        case Passage::Enter:
            // Entered only from outside, and only when the way comes near.
            return placed.Where(ra) != Surely::Inside && placed.Where(rb, step) != Surely::Outside;
    }
    return true;
}

// Every moment the track enters, leaves or crosses the zone, in time order.
std::vector<ReachedPoint> Passages(const ZoneOnTrack& placed, const std::vector<TrackFix>& track,
                                   Passage passage) {
    std::vector<ReachedPoint> out;
    if (track.empty()) return out;
    const PlacedZone& zone = placed.zone;
    std::optional<PlacedZone::Plane> previous;  // the projection of the fix before, when made
    double previousRough = placed.RoughDistance(track[0]);
    if (passage == Passage::Enter && previousRough <= placed.farM &&
        zone.Inside(zone.Project(track[0].latitude, track[0].longitude))) {
        out.push_back(AtFix(track[0]));
    }
    for (std::size_t i = 1; i < track.size(); ++i) {
        const TrackFix& a = track[i - 1];
        const TrackFix& b = track[i];
        const double rough = placed.RoughDistance(b);
        const double east = (b.longitude - a.longitude) * placed.cosLatitude;
        const double north = b.latitude - a.latitude;
        const double step = std::sqrt(east * east + north * north) * METRES_PER_DEGREE;
        if (std::min(previousRough, rough) > placed.farM + step) {
            previousRough = rough;
            previous.reset();
            continue;
        }
        previousRough = rough;
        // The step measured in the rough plane may be a little short of the projection's.
        if (!MayPass(placed, a, b, step * 1.1, passage)) {
            previous.reset();
            continue;
        }
        const PlacedZone::Plane pa = previous ? *previous : zone.Project(a.latitude, a.longitude);
        const PlacedZone::Plane pb = zone.Project(b.latitude, b.longitude);
        previous = pb;
        std::optional<double> f;
        switch (passage) {
            case Passage::Cross:
                f = zone.LineCrossing(pa, pb);
                break;
            case Passage::Leave:
                f = zone.Exit(pa, pb);
                break;
            case Passage::Enter:
                if (!zone.Inside(pa)) f = zone.Entry(pa, pb);
                break;
        }
        if (f) out.push_back(Between(a, b, *f));
    }
    return out;
}

bool InsideAt(const ZoneOnTrack& placed, const ReachedPoint& p) {
    const PlacedZone& zone = placed.zone;
    return zone.Inside(zone.Project(p.latitude, p.longitude));
}

double Seconds(double time) {
    return std::round(time);
}

// The first fix at or after the time.
std::size_t FixAtOrAfter(const std::vector<TrackFix>& track, double time) {
    return std::lower_bound(track.begin(), track.end(), time,
                            [](const TrackFix& f, double t) { return f.time < t; }) -
           track.begin();
}

struct Attempt {
    std::vector<ReachedPoint> reached;
    double end = 0;  // when the task ended: the finish, an engine run, or the last fix
    const EngineRun* engine = nullptr;
};

// Where an area route goes on from the last area: the point's distance less the ring's
// radius, less what remained from the point of best progress, and never below nothing.
struct RouteEnd {
    const CheckPoint* point = nullptr;
    double ring = 0;
    double remaining = 0;
};

class TaskChecker {
public:
    TaskChecker(const IgcFlight& flight, const CheckTask& task, EarthModel earth)
        : task_(task), earth_(earth), track_(TaskTrack(flight)) {
        for (std::size_t k = 0; k < task.points.size(); ++k)
            zones_.push_back(Place(earth, task.points[k], ZoneAxisOf(task, k, earth)));
        for (std::size_t k = 0; k < zones_.size(); ++k) {
            Passage passage = Passage::Enter;
            if (task.points[k].zone.line) {
                passage = Passage::Cross;
            } else if (k == 0) {
                passage = Passage::Leave;
            }
            passages_.push_back(Passages(zones_[k], track_, passage));
        }
        runs_ = FindEngineRuns(flight);
    }

    TaskResult Check() {
        TaskResult result;
        result.engineRuns = runs_;
        result.distanceM = StatedDistance(task_, earth_);
        result.legs = Legs();
        if (track_.size() < 2) {
            result.reasons.push_back("the flight has no valid fixes in the air");
            return result;
        }
        const Attempt attempt = BestAttempt();
        result.reached = attempt.reached;
        const std::size_t count = attempt.reached.size();
        for (std::size_t l = 0; l + 1 < count; ++l)
            result.legs[l].seconds =
                Seconds(attempt.reached[l + 1].time) - Seconds(attempt.reached[l].time);
        if (count == 0) {
            result.reasons.push_back(task_.points[0].zone.line ? "the start line was not crossed "
                                                                 "in the direction of the first leg"
                                                               : "the start zone was not left");
            return result;
        }
        if (attempt.engine) {
            result.reasons.push_back(FormatText("engine run from %s to %s after the start",
                                                TaskTimeText(attempt.engine->from).c_str(),
                                                TaskTimeText(attempt.engine->to).c_str()));
        }
        if (count == task_.points.size()) {
            result.completed = true;
            const double time =
                Seconds(attempt.reached.back().time) - Seconds(attempt.reached.front().time);
            result.taskTimeS = time;
            const double distance =
                task_.assignedArea ? AreaRoute(attempt, count) : result.distanceM;
            result.markingDistanceM = distance;
            const double scoredTime =
                std::max(time, double(task_.assignedArea ? task_.minTimeS : 0));
            if (scoredTime > 0) result.speedKmh = distance / scoredTime * 3.6;
            return result;
        }
        Unfinished(attempt, result);
        return result;
    }

private:
    std::vector<TaskLeg> Legs() const {
        std::vector<TaskLeg> legs;
        for (std::size_t k = 1; k < task_.points.size(); ++k)
            legs.push_back({Distance(earth_, task_.points[k - 1], task_.points[k]), {}});
        if (!legs.empty()) legs.back().metres = std::max(0.0, legs.back().metres - FinishRing());
        return legs;
    }

    double FinishRing() const {
        const ZoneShape& finish = task_.points.back().zone;
        return !finish.line && finish.outer.halfAngle >= 180 ? finish.outer.radius : 0;
    }

    // The first run that is on at or after the time.
    const EngineRun* RunAfter(double time) const {
        for (const EngineRun& run : runs_)
            if (run.to >= time) return &run;
        return nullptr;
    }

    Attempt FromStart(const ReachedPoint& start) const {
        Attempt attempt;
        attempt.reached.push_back(start);
        attempt.end = track_.back().time;
        attempt.engine = RunAfter(start.time);
        if (attempt.engine) attempt.end = std::max(double(attempt.engine->from), start.time);
        double now = start.time;
        for (std::size_t k = 1; k < zones_.size(); ++k) {
            const ReachedPoint& here = attempt.reached.back();
            std::optional<ReachedPoint> next;
            if (!task_.points[k].zone.line && InsideAt(zones_[k], here)) {
                next = here;
            } else {
                const std::vector<ReachedPoint>& events = passages_[k];
                const auto it =
                    std::upper_bound(events.begin(), events.end(), now,
                                     [](double t, const ReachedPoint& p) { return t < p.time; });
                if (it != events.end()) next = *it;
            }
            if (!next || next->time > attempt.end) break;
            attempt.reached.push_back(*next);
            now = next->time;
        }
        if (attempt.reached.size() == zones_.size()) {
            attempt.end = attempt.reached.back().time;
            if (attempt.engine && attempt.engine->from > attempt.end) attempt.engine = nullptr;
        }
        return attempt;
    }

    // The start that counts is the last one before the first turn point is reached: of the
    // starts that reach the most points, the latest.
    Attempt BestAttempt() const {
        Attempt best;
        for (const ReachedPoint& start : passages_[0]) {
            Attempt attempt = FromStart(start);
            if (attempt.reached.size() >= best.reached.size()) best = std::move(attempt);
        }
        return best;
    }

    // Racing: the legs to the last point reached and the leg toward the next one less what
    // remained from the point of best progress. Assigned area: the same over the longest route
    // through the areas reached, its point in the last area chosen for the longest leg on.
    void Unfinished(const Attempt& attempt, TaskResult& result) const {
        const std::size_t last = attempt.reached.size() - 1;
        const std::size_t next = last + 1;
        const CheckPoint& target = task_.points[next];
        const bool toFinish = next + 1 == task_.points.size();
        const double ring = toFinish ? FinishRing() : 0.0;
        const std::optional<std::size_t> best =
            Nearest(target, FixAtOrAfter(track_, attempt.reached[last].time), attempt.end);
        double remaining = result.legs[last].metres;  // no progress without a fix after the point
        if (best) {
            const TrackFix& fix = track_[*best];
            remaining = std::max(0.0, EarthDistance(earth_, fix.latitude, fix.longitude,
                                                    target.latitude, target.longitude) -
                                          ring);
            result.bestProgress = AtFix(fix);
        }
        if (task_.assignedArea && last > 0) {
            const RouteEnd toward{&target, ring, remaining};
            result.markingDistanceM = AreaRoute(attempt, attempt.reached.size(), toward);
            result.progressM = result.markingDistanceM - AreaRoute(attempt, attempt.reached.size());
        } else {
            double made = 0;
            for (std::size_t l = 0; l < last; ++l) made += result.legs[l].metres;
            result.progressM = std::max(0.0, result.legs[last].metres - remaining);
            result.markingDistanceM = made + result.progressM;
        }

        const std::size_t end = std::min(FixAtOrAfter(track_, attempt.end), track_.size() - 1);
        result.ended = AtFix(track_[end]);
        result.ended->time = attempt.end;
        const std::string name = task_.points[next].name;
        result.reasons.push_back(FormatText("%s was not reached", name.c_str()));
        result.reasons.push_back(
            FormatText("%.2f km made toward %s", result.progressM / 1000, name.c_str()));
        result.reasons.push_back(FormatText("the task ended at %s at %.5f %.5f (%s)",
                                            TaskTimeText(attempt.end).c_str(),
                                            result.ended->latitude, result.ended->longitude,
                                            attempt.engine ? "engine run" : "last fix in the air"));
    }

    // The fix from `from` up to the time `until` nearest to the point. Chords bound the
    // geodesics from both sides, so only the fixes whose chord could still be the nearest are
    // measured.
    std::optional<std::size_t> Nearest(const CheckPoint& point, std::size_t from,
                                       double until) const {
        const SpacePoint at = ToSpace(earth_, point.latitude, point.longitude);
        std::vector<std::pair<double, std::size_t>> chords;
        double bound = 0;
        for (std::size_t i = from; i < track_.size() && track_[i].time <= until; ++i) {
            const double chord =
                Chord(at, ToSpace(earth_, track_[i].latitude, track_[i].longitude));
            const double most = LongestGeodesic(earth_, chord);
            if (chords.empty() || most < bound) bound = most;
            chords.emplace_back(chord, i);
        }
        std::optional<std::pair<double, std::size_t>> nearest;
        for (const auto& [chord, i] : chords) {
            if (chord > bound) continue;
            const double metres = EarthDistance(earth_, track_[i].latitude, track_[i].longitude,
                                                point.latitude, point.longitude);
            if (!nearest || metres < nearest->first) nearest = {metres, i};
        }
        if (!nearest) return std::nullopt;
        return nearest->second;
    }

    // The longest route from the start's point through one fix of each area reached, in time
    // order, on to its end: the finish's point when it was reached, else `toward`. Dynamic
    // programming over the fixes of each area. A pair's straight-line chord bounds its geodesic
    // from both sides, so a geodesic is measured only for the pairs whose upper bound could
    // still beat the best found.
    double AreaRoute(const Attempt& attempt, std::size_t count, RouteEnd toward = {}) const {
        const std::size_t areas = std::min(count, task_.points.size() - 1) - 1;
        struct Node {
            double latitude, longitude, time;
            SpacePoint space;
            double best = -1;  // the longest route to here; -1: none in time order
        };
        const auto node = [&](double latitude, double longitude, double time) {
            return Node{latitude, longitude, time, ToSpace(earth_, latitude, longitude)};
        };
        std::vector<Node> layer = {
            node(task_.points[0].latitude, task_.points[0].longitude, attempt.reached[0].time)};
        layer[0].best = 0;
        for (std::size_t k = 1; k <= areas; ++k) {
            const double until = k + 1 < count ? attempt.reached[k + 1].time : attempt.end;
            std::vector<Node> next = {node(attempt.reached[k].latitude,
                                           attempt.reached[k].longitude, attempt.reached[k].time)};
            for (std::size_t i = FixAtOrAfter(track_, attempt.reached[k].time);
                 i < track_.size() && track_[i].time <= until; ++i) {
                if (InsideAt(zones_[k], AtFix(track_[i])))
                    next.push_back(node(track_[i].latitude, track_[i].longitude, track_[i].time));
            }
            std::vector<double> chords(layer.size());
            for (Node& here : next) {
                for (std::size_t b = 0; b < layer.size(); ++b) {
                    const Node& before = layer[b];
                    if (before.time > here.time || before.best < 0) continue;
                    chords[b] = Chord(before.space, here.space);
                    here.best = std::max(here.best, before.best + chords[b]);
                }
                for (std::size_t b = 0; b < layer.size(); ++b) {
                    const Node& before = layer[b];
                    if (before.time > here.time || before.best < 0) continue;
                    if (before.best + LongestGeodesic(earth_, chords[b]) <= here.best) continue;
                    const double metres = EarthDistance(earth_, before.latitude, before.longitude,
                                                        here.latitude, here.longitude);
                    here.best = std::max(here.best, before.best + metres);
                }
            }
            layer = std::move(next);
        }
        if (count == task_.points.size()) toward = {&task_.points.back(), FinishRing(), 0};
        double best = 0;
        for (const Node& here : layer) {
            if (here.best < 0) continue;
            double total = here.best;
            if (toward.point) {
                const double leg = EarthDistance(earth_, here.latitude, here.longitude,
                                                 toward.point->latitude, toward.point->longitude) -
                                   toward.ring;
                total += std::max(0.0, leg - toward.remaining);
            }
            best = std::max(best, total);
        }
        return best;
    }

    const CheckTask& task_;
    EarthModel earth_;
    std::vector<TrackFix> track_;
    std::vector<ZoneOnTrack> zones_;
    std::vector<std::vector<ReachedPoint>> passages_;
    std::vector<EngineRun> runs_;
};

CheckTask DeclaredZones(CheckTask task) {
    for (std::size_t k = 0; k < task.points.size(); ++k) {
        const bool end = k == 0 || k + 1 == task.points.size();
        task.points[k].zone = end ? ZoneShape::Line(DECLARED_LINE_LENGTH_M)
                                  : ZoneShape::FaiSector(DECLARED_SECTOR_RADIUS_M);
    }
    return task;
}

// The zone of a point the record holds no zone for.
bool ZoneMissing(const ZoneShape& zone) {
    return zone.outer.radius <= 0 && zone.inner.radius <= 0;
}

TaskSource FromImport(const TaskImport& import, const std::filesystem::path& path) {
    if (!import.problem.empty()) return {std::nullopt, import.problem};
    if (import.tasks.empty()) return {std::nullopt, path.string() + " holds no task"};
    CheckTask task = TaskFromDecl(*import.tasks.front());
    if (task.points.size() < 2) return {std::nullopt, "the task has no start and finish"};
    return {std::move(task), {}};
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::FILE* file = OpenRegularFileStream(path);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= TASK_FILE_LIMIT)
        text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || text.size() > TASK_FILE_LIMIT) return std::nullopt;
    return text;
}

}  // namespace

std::optional<CheckTask> TaskFromDeclaration(const IgcFlight& flight) {
    CheckTask task;
    task.name = flight.taskName;
    for (const IgcTaskPoint& point : DeclaredCourse(flight)) {
        if (point.latitude == 0 && point.longitude == 0) continue;
        task.points.push_back({point.name, point.latitude, point.longitude, {}});
    }
    if (task.points.size() < 2) return std::nullopt;
    return DeclaredZones(std::move(task));
}

CheckTask TaskFromDecl(const sDecl& decl) {
    CheckTask task;
    task.name = FieldText(decl.taskName);
    const std::size_t finish = ListedTurnPoints(decl) + 2;
    for (std::size_t slot = 1; slot <= finish && slot < DECL_SLOTS; ++slot) {
        const sTaskPoint& point = decl.points[slot];
        if (!OnCourse(point)) continue;
        task.points.push_back(
            {FieldText(point.name), point.latitude, point.longitude, ShapeFromObsZone(point.zone)});
    }
    const CheckTask declared = DeclaredZones(task);
    for (std::size_t k = 0; k < task.points.size(); ++k)
        if (ZoneMissing(task.points[k].zone)) task.points[k].zone = declared.points[k].zone;
    return task;
}

TaskSource TaskFromFile(const std::filesystem::path& path, std::string_view name) {
    if (!IsTskFile(path)) return FromImport(ReadTaskFile(path, name), path);
    const std::optional<std::string> text = ReadSmallFile(path);
    if (!text) return {std::nullopt, "cannot read " + path.string()};
    const TskReadResult read = ParseTskText(*text);
    if (!read.problem.empty()) return {std::nullopt, read.problem};
    if (read.task.type != "AAT") return FromImport(ReadTaskFile(path, name), path);
    CheckTask task;
    task.name = path.stem().string();
    task.assignedArea = true;
    for (const auto& [key, value] : read.task.settings) {
        if (key == "aat_min_time") task.minTimeS = std::int32_t(std::atof(value.c_str()));
    }
    for (const TskPoint& point : read.task.points) {
        if (point.type == "OptionalStart") continue;
        task.points.push_back({point.name, point.latitude, point.longitude,
                               ShapeFromObsZone(ZoneFromTsk(point.zone).zone)});
    }
    if (task.points.size() < 2) return {std::nullopt, "the task has no start and finish"};
    return {std::move(task), {}};
}

TaskSource TaskFromStore(const WaypointStore& store, std::string_view name) {
    for (const auto& decl : store.tasks) {
        if (FieldText(decl->taskName) != name) continue;
        CheckTask task = TaskFromDecl(*decl);
        if (task.points.size() < 2) return {std::nullopt, "the task has no start and finish"};
        return {std::move(task), {}};
    }
    return {std::nullopt, "the store holds no task named " + std::string(name)};
}

double StatedDistance(const CheckTask& task, EarthModel earth) {
    double metres = 0;
    for (std::size_t k = 1; k < task.points.size(); ++k)
        metres += Distance(earth, task.points[k - 1], task.points[k]);
    const ZoneShape& finish = task.points.back().zone;
    if (!finish.line && finish.outer.halfAngle >= 180) metres -= finish.outer.radius;
    return std::max(0.0, metres);
}

TaskResult CheckTaskFlight(const IgcFlight& flight, const CheckTask& task, EarthModel earth) {
    if (task.points.size() < 2) {
        TaskResult result;
        result.reasons.push_back("the task has no start and finish");
        return result;
    }
    return TaskChecker(flight, task, earth).Check();
}

std::string TaskTimeText(double seconds) {
    const auto whole = std::int32_t(std::lround(seconds));
    return TimeOfDayText(whole);
}
