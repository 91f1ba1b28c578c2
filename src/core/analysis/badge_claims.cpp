#include "core/analysis/badge_claims.h"

#include <algorithm>
#include <cstdlib>

#include "core/analysis/badge_route.h"
#include "core/analysis/engine_runs.h"
#include "core/analysis/task_check.h"
#include "core/common/format_text.h"
#include "core/flights/flight_figures.h"

namespace {

// A sector no turn is flown beyond: the Sporting Code's 90° sector has no end.
constexpr double BADGE_SECTOR_RADIUS_M = 1000000;
// The free route is sought among at most this many fixes (five and a half hours at a fix a
// second), so that the flight view opens a flight of days in good time. A turn point then lies
// within those few fixes of the best one, which takes at most the way flown between them off
// each of its two legs.
constexpr std::size_t BADGE_ROUTE_FIXES = 20000;
// Start and finish points of a declared goal flight are one place within this distance.
constexpr double SAME_PLACE_M = 1000;

std::string Km(double metres) {
    return FormatText("%.2f km", metres / 1000);
}

std::string Duration(std::int32_t seconds) {
    return FormatText("%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The part of the flight a badge counts: from the release (or the engine's stop after a self
// launch) to the landing, or to an engine run.
struct BadgeSpan {
    std::vector<const IgcFix*> fixes;
    const IgcFix* takeOff = nullptr;
    std::int32_t takeOffTime = 0;
    std::vector<std::string> notes;
};

BadgeSpan SpanOf(const IgcFlight& flight, const FlightFigures& figures) {
    BadgeSpan span;
    if (!figures.takeOff || !figures.landing) return span;
    std::int32_t from = *figures.takeOff, to = *figures.landing;
    span.takeOffTime = from;
    bool launched = false;
    for (const EngineRun& run : FindEngineRuns(flight)) {
        if (run.to < from) continue;
        if (!launched && run.from <= *figures.takeOff + SELF_LAUNCH_WINDOW_S) {
            from = run.to;
            launched = true;
            span.notes.push_back("counted from the engine's stop at " + TimeOfDayText(run.to));
            continue;
        }
        if (run.from < to) {
            to = run.from;
            span.notes.push_back("the engine run at " + TimeOfDayText(run.from) +
                                 " ends the badge flight");
        }
        break;
    }
    if (!launched) {
        span.notes.push_back(
            "counted from take-off: the observer deducts the tow up to the release");
    }
    for (const IgcFix& fix : flight.fixes) {
        if (!fix.valid) continue;
        if (!span.takeOff && fix.time >= *figures.takeOff) span.takeOff = &fix;
        if (fix.time >= from && fix.time <= to) span.fixes.push_back(&fix);
    }
    return span;
}

double Straight(const IgcFix& a, const IgcFix& b) {
    return EarthDistance(EarthModel::Wgs84, a.Latitude(), a.Longitude(), b.Latitude(),
                         b.Longitude());
}

// The distance that counts after the loss of height between the two fixes, or none.
std::optional<double> AfterLoss(double metres, const IgcFix& from, const IgcFix& to,
                                std::vector<std::string>& reasons) {
    const double loss = from.pressureAltitude - to.pressureAltitude;
    if (metres <= BADGE_ONE_PERCENT_LIMIT_M) {
        if (loss > metres / 100) {
            reasons.push_back(FormatText("loss of height %.0f m is more than 1 %% of %s", loss,
                                         Km(metres).c_str()));
            return std::nullopt;
        }
        return metres;
    }
    if (loss > BADGE_FREE_LOSS_M) {
        const double penalty = (loss - BADGE_FREE_LOSS_M) * BADGE_LOSS_PENALTY;
        reasons.push_back(
            FormatText("loss of height %.0f m takes %s off", loss, Km(penalty).c_str()));
        return std::max(0.0, metres - penalty);
    }
    return metres;
}

// Seconds since the flight day's midnight at which the first C record says the task was
// declared; none when the record gives no date and time.
std::optional<std::int64_t> DeclaredAt(const IgcFlight& flight) {
    const std::string& text = flight.taskDeclared;
    if (text.size() != 12 || text == "000000000000" || !flight.date) return std::nullopt;
    const auto number = [&](std::size_t at) { return std::atoi(text.substr(at, 2).c_str()); };
    const int day = number(0), month = number(2), year = 2000 + number(4);
    const IgcDate& date = *flight.date;
    const auto days = [](int y, int m, int d) {
        // Days from a fixed epoch (civil calendar), enough to compare two dates.
        y -= m <= 2;
        const int era = y / 400, yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return std::int64_t(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    const std::int64_t dayOffset = days(year, month, day) - days(date.year, date.month, date.day);
    return dayOffset * SECONDS_PER_DAY + number(6) * 3600 + number(8) * 60 + number(10);
}

struct DeclaredFlight {
    bool completed = false;
    double metres = 0;  // the legs, less a cylinder's deduction where one was used
    std::vector<std::string> reasons;
};

// The declared task flown with 90° sectors at its turn points, or failing that with 500 m
// cylinders that take 0.5 km off each leg they end.
DeclaredFlight FlyDeclared(const IgcFlight& flight, const CheckTask& declared) {
    DeclaredFlight out;
    CheckTask task = declared;
    for (std::size_t k = 1; k + 1 < task.points.size(); ++k)
        task.points[k].zone = ZoneShape::FaiSector(BADGE_SECTOR_RADIUS_M);
    TaskResult result = CheckTaskFlight(flight, task, EarthModel::Wgs84);
    double deduction = 0;
    if (!result.completed) {
        for (std::size_t k = 1; k + 1 < task.points.size(); ++k)
            task.points[k].zone = ZoneShape::Cylinder(BADGE_CYLINDER_RADIUS_M);
        result = CheckTaskFlight(flight, task, EarthModel::Wgs84);
        deduction = (task.points.size() - 2) * 2 * BADGE_CYLINDER_RADIUS_M;
        if (result.completed) out.reasons.push_back("turn points in their 500 m cylinders");
    }
    out.completed = result.completed;
    out.metres = std::max(0.0, result.distanceM - deduction);
    if (!out.completed) {
        out.reasons.push_back("the declared task was not completed");
        out.reasons.insert(out.reasons.end(), result.reasons.begin(), result.reasons.end());
    }
    return out;
}

}  // namespace

BadgeReport CheckBadges(const IgcFlight& flight, bool sealValid) {
    BadgeReport report;
    report.observerChecks = {
        "an official observer checks the recorder's approval and its seal on the original file",
        "the barograph calibration (pressure altitudes are taken as recorded)",
        "the pilot's identity, the glider and the release or engine stop"};
    const FlightFigures figures = ComputeFigures(flight);
    const BadgeSpan span = SpanOf(flight, figures);
    const auto leg = [&](const char* name) -> BadgeLeg& {
        report.legs.push_back({name, false, "", {}});
        BadgeLeg& added = report.legs.back();
        if (!sealValid) added.reasons.push_back("the file's seal is not valid");
        return added;
    };
    const auto pass = [&](BadgeLeg& badge, bool achieved) {
        badge.achieved = sealValid && achieved;
        badge.reasons.insert(badge.reasons.end(), span.notes.begin(), span.notes.end());
    };
    if (span.fixes.size() < 2) {
        for (const char* name :
             {"Silver duration", "Silver height", "Silver distance", "Gold duration", "Gold height",
              "Gold distance", "Diamond goal", "Diamond distance", "Diamond height"}) {
            leg(name).reasons.push_back("no flight between take-off and landing");
        }
        return report;
    }
    const IgcFix& first = *span.fixes.front();
    const IgcFix& last = *span.fixes.back();

    const std::int32_t duration = last.time - first.time;
    std::int32_t gain = 0, lowest = first.pressureAltitude;
    for (const IgcFix* fix : span.fixes) {
        lowest = std::min(lowest, fix->pressureAltitude);
        gain = std::max(gain, fix->pressureAltitude - lowest);
    }

    // Straight distance from the release; the finish must lie as far from the start of the
    // take-off roll, so that a tow toward the goal does not count.
    std::vector<std::string> straightReasons;
    std::optional<double> straight = AfterLoss(Straight(first, last), first, last, straightReasons);
    if (straight && span.takeOff) {
        const double roll = Straight(*span.takeOff, last);
        if (roll < *straight) {
            straight = roll;
            straightReasons.push_back("the finish lies " + Km(roll) +
                                      " from the start of the take-off roll");
        }
    }

    // Free distance: from the release through up to three turn points chosen after the flight,
    // fixes of the flight, to the finish. A flight longer than any glider flies in a day is
    // searched over every so many of its fixes.
    const std::size_t every = (span.fixes.size() + BADGE_ROUTE_FIXES - 1) / BADGE_ROUTE_FIXES;
    std::vector<const IgcFix*> searched;
    for (std::size_t i = 0; i < span.fixes.size(); i += every) searched.push_back(span.fixes[i]);
    if (searched.back() != &last) searched.push_back(&last);
    std::vector<BadgePlace> places;
    places.reserve(searched.size());
    for (const IgcFix* fix : searched) places.push_back({fix->Latitude(), fix->Longitude()});
    const BadgeRoute freeRoute = LongestBadgeRoute(places);
    std::vector<std::string> freeReasons;
    const std::optional<double> free = AfterLoss(freeRoute.metres, first, last, freeReasons);
    if (freeRoute.points.size() > 2) {
        std::string times;
        for (std::size_t k = 1; k + 1 < freeRoute.points.size(); ++k)
            times += (k > 1 ? ", " : "") + TimeOfDayText(searched[freeRoute.points[k]]->time);
        freeReasons.insert(
            freeReasons.begin(),
            FormatText("over turn points chosen after the flight: the fixes of %s", times.c_str()));
    }
    if (every > 1) {
        freeReasons.push_back(FormatText("turn points sought at one fix in %zu of the flight's %zu",
                                         every, span.fixes.size()));
    }

    // The declared task, valid only when declared before take-off.
    std::optional<DeclaredFlight> declared;
    std::vector<std::string> declarationReasons;
    const std::optional<CheckTask> task = TaskFromDeclaration(flight);
    if (!task) {
        declarationReasons.push_back("no task declared in the file");
    } else {
        const std::optional<std::int64_t> at = DeclaredAt(flight);
        if (!at) {
            declarationReasons.push_back("the declaration has no date and time");
        } else if (*at >= span.takeOffTime) {
            declarationReasons.push_back(
                "declared at " + TimeOfDayText(std::int32_t(*at % SECONDS_PER_DAY)) +
                ", not before take-off at " + TimeOfDayText(span.takeOffTime));
        } else {
            declared = FlyDeclared(flight, *task);
            declarationReasons = declared->reasons;
            if (declared->completed) {
                const std::optional<double> counted =
                    AfterLoss(declared->metres, first, last, declarationReasons);
                declared->metres = counted.value_or(0);
                declared->completed = counted.has_value();
            }
        }
    }

    const auto durationLeg = [&](const char* name) {
        BadgeLeg& badge = leg(name);
        badge.figure = Duration(duration);
        pass(badge, duration >= BADGE_DURATION_S);
    };
    const auto heightLeg = [&](const char* name, std::int32_t needed) {
        BadgeLeg& badge = leg(name);
        badge.figure = FormatText("%d m", gain);
        badge.reasons.push_back("the highest point less the lowest before it, pressure altitude");
        pass(badge, gain >= needed);
    };
    // Silver counts the straight line only; Gold and Diamond distance any route through up to
    // three turn points, declared or chosen after the flight.
    const auto distanceLeg = [&](const char* name, double needed, bool turnPointsCount) {
        BadgeLeg& badge = leg(name);
        std::optional<double> best = straight;
        std::vector<std::string> reasons = straightReasons;
        if (turnPointsCount && free && *free > best.value_or(0)) {
            best = free;
            reasons = freeReasons;
        }
        if (turnPointsCount && declared && declared->completed &&
            declared->metres > best.value_or(0)) {
            best = declared->metres;
            reasons = {"over the declared turn points"};
        }
        badge.reasons.insert(badge.reasons.end(), reasons.begin(), reasons.end());
        badge.figure = Km(best.value_or(0));
        pass(badge, best && *best >= needed);
    };

    durationLeg("Silver duration");
    heightLeg("Silver height", SILVER_GAIN_M);
    distanceLeg("Silver distance", SILVER_DISTANCE_M, false);
    durationLeg("Gold duration");
    heightLeg("Gold height", GOLD_GAIN_M);
    distanceLeg("Gold distance", GOLD_DISTANCE_M, true);

    BadgeLeg& goal = leg("Diamond goal");
    goal.reasons.insert(goal.reasons.end(), declarationReasons.begin(), declarationReasons.end());
    bool closed = false;
    if (task) {
        const CheckPoint& start = task->points.front();
        const CheckPoint& finish = task->points.back();
        const std::size_t turns = task->points.size() - 2;
        closed = (turns == 1 || turns == 2) &&
                 EarthDistance(EarthModel::Wgs84, start.latitude, start.longitude, finish.latitude,
                               finish.longitude) <= SAME_PLACE_M;
        if (!closed) goal.reasons.push_back("the declared task is no out-and-return or triangle");
    }
    goal.figure = declared ? Km(declared->metres) : Km(0);
    if (declared && declared->completed && declared->metres < DIAMOND_GOAL_M)
        goal.reasons.push_back("the declared task is shorter than " + Km(DIAMOND_GOAL_M));
    pass(goal, closed && declared && declared->completed && declared->metres >= DIAMOND_GOAL_M);

    distanceLeg("Diamond distance", DIAMOND_DISTANCE_M, true);
    heightLeg("Diamond height", DIAMOND_GAIN_M);
    return report;
}
