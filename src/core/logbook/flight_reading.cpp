// A flight file read once into what the logbook keeps of it.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <queue>

#include "core/common/format_text.h"
#include "core/files/regular_file.h"
#include "core/files/synced_file.h"
#include "core/flights/flight_figures.h"
#include "core/flights/take_off_landing.h"
#include "core/records/upload_record.h"
#include "logbook.h"

namespace {

// A header's value as the logbook shows it: recorders write "NIL" where there is none (no second
// pilot) and "NKN" where it is not known, which is no name to list or total by.
std::string HeaderValue(const std::string& value) {
    std::string text = IgcTextUtf8(value);
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    const std::string trimmed =
        first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::string upper = trimmed;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper == "NIL" || upper == "NKN" ? std::string() : text;
}

// Engine noise in the first minutes after take-off is a self-launch: half the scale is far above
// the wind and vario noise of a glider and below a running engine.
constexpr std::int32_t ENGINE_WATCH_S = 180;
// A winch puts the glider at several hundred metres within its first minute; a tow climbs at a
// few metres a second, a ground run included.
constexpr std::int32_t WINCH_WATCH_S = 60;
constexpr std::int32_t WINCH_MIN_GAIN_M = 200;
// The first score looks at no more fixes than this, those that keep the track's shape: a route's
// turn points are where the track reaches furthest, and a search over this few fixes finds them
// well within the score's time. On long flights it stays within a tenth of a percent of the full
// score, where every n-th fix of a thousand fell short by one.
constexpr std::size_t SCORE_FIXES = 100;

// A fix's place on a plane through the middle of the flight: milli-minutes, east shortened to
// the parallel's length. Plain enough to choose fixes by, none of it is measured.
struct PlanePoint {
    double east, north;
};

// The squared distance of p from the segment from a to b, on the plane.
double SegmentDistance2(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b) {
    const double dx = b.east - a.east, dy = b.north - a.north;
    const double ex = p.east - a.east, ey = p.north - a.north;
    const double length2 = dx * dx + dy * dy;
    const double along = length2 > 0 ? std::clamp((ex * dx + ey * dy) / length2, 0.0, 1.0) : 0.0;
    const double fx = ex - along * dx, fy = ey - along * dy;
    return fx * fx + fy * fy;
}

// The valid fixes from take-off to landing reduced to SCORE_FIXES that keep the track's shape:
// starting from the first and the last, the fix furthest from the line drawn through those kept
// so far joins them, the furthest of all first (the extensions are left out: the score needs
// only the positions).
IgcFlight ShapeForScore(const IgcFlight& flight, std::int32_t takeOff, std::int32_t landing) {
    std::vector<const IgcFix*> fixes;
    for (const IgcFix& fix : flight.fixes)
        if (fix.valid && fix.time >= takeOff && fix.time <= landing) fixes.push_back(&fix);
    IgcFlight shape;
    shape.date = flight.date;
    if (fixes.size() <= SCORE_FIXES) {
        for (const IgcFix* fix : fixes) shape.fixes.push_back(*fix);
        return shape;
    }
    const double shorten =
        std::cos(fixes[fixes.size() / 2]->Latitude() * std::numbers::pi / 180);
    std::vector<PlanePoint> points;
    points.reserve(fixes.size());
    for (const IgcFix* fix : fixes)
        points.push_back({fix->longitudeMilliMinutes * shorten, double(fix->latitudeMilliMinutes)});

    // A stretch between two kept fixes with its furthest fix, longest first.
    struct Stretch {
        double distance2;
        std::size_t from, to, furthest;
        bool operator<(const Stretch& other) const { return distance2 < other.distance2; }
    };
    std::priority_queue<Stretch> stretches;
    const auto consider = [&](std::size_t from, std::size_t to) {
        Stretch stretch{-1, from, to, from};
        for (std::size_t i = from + 1; i < to; ++i) {
            const double d2 = SegmentDistance2(points[i], points[from], points[to]);
            if (d2 > stretch.distance2) stretch = {d2, from, to, i};
        }
        if (stretch.furthest != from) stretches.push(stretch);
    };
    std::vector<bool> kept(fixes.size(), false);
    kept.front() = kept.back() = true;
    consider(0, fixes.size() - 1);
    for (std::size_t count = 2; count < SCORE_FIXES && !stretches.empty(); ++count) {
        const Stretch split = stretches.top();
        stretches.pop();
        kept[split.furthest] = true;
        consider(split.from, split.furthest);
        consider(split.furthest, split.to);
    }
    for (std::size_t i = 0; i < fixes.size(); ++i)
        if (kept[i]) shape.fixes.push_back(*fixes[i]);
    return shape;
}

// The first score's clock: this thread's processor time, so that a busy machine slows the score
// down without cutting its search short.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct DigestFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::int32_t Altitude(const IgcFix& fix, bool pressure) {
    return pressure ? fix.pressureAltitude : fix.gnssAltitude;
}

}  // namespace

LaunchMethod DetectLaunch(const IgcFlight& flight, std::optional<std::int32_t> takeOff) {
    if (!takeOff) return LaunchMethod::Unknown;
    const auto& fixes = flight.fixes;
    const auto first =
        std::lower_bound(fixes.begin(), fixes.end(), *takeOff,
                         [](const IgcFix& fix, std::int32_t time) { return fix.time < time; });
    if (first == fixes.end()) return LaunchMethod::Unknown;
    const std::size_t start = std::size_t(first - fixes.begin());

    const std::size_t width = flight.extensions.size();
    for (std::size_t e = 0; e < width; ++e) {
        const IgcExtension& extension = flight.extensions[e];
        if (extension.code != "ENL") continue;
        int scale = 1;
        for (int d = extension.first; d <= extension.last; ++d) scale *= 10;
        for (std::size_t f = start; f < fixes.size() && fixes[f].time <= *takeOff + ENGINE_WATCH_S;
             ++f) {
            const std::int32_t noise = flight.extensionValues[f * width + e];
            if (noise != IGC_NO_VALUE && noise * 2 >= scale) return LaunchMethod::SelfLaunch;
        }
    }

    const bool pressure = std::any_of(fixes.begin(), fixes.end(),
                                      [](const IgcFix& fix) { return fix.pressureAltitude != 0; });
    const std::int32_t ground = Altitude(fixes[start], pressure);
    std::int32_t highest = ground;
    for (std::size_t f = start; f < fixes.size() && fixes[f].time <= *takeOff + WINCH_WATCH_S; ++f)
        highest = std::max(highest, Altitude(fixes[f], pressure));
    return highest - ground >= WINCH_MIN_GAIN_M ? LaunchMethod::Winch : LaunchMethod::Aerotow;
}

std::string PlaceText(const IgcFix& fix, const WaypointList* waypoints) {
    const CUPWaypoint* nearest = nullptr;
    double nearestM = PLACE_RADIUS_M;
    if (waypoints) {
        for (const auto& waypoint : *waypoints) {
            if (WaypointName(*waypoint).empty()) continue;
            IgcFix at;
            at.latitudeMilliMinutes =
                std::int32_t(waypoint->latitude * IGC_MILLI_MINUTES_PER_DEGREE);
            at.longitudeMilliMinutes =
                std::int32_t(waypoint->longitude * IGC_MILLI_MINUTES_PER_DEGREE);
            const double metres = FixDistanceMetres(fix, at);
            if (metres <= nearestM) {
                nearestM = metres;
                nearest = waypoint.get();
            }
        }
    }
    if (nearest) return IgcTextUtf8(WaypointName(*nearest));
    const double lat = fix.Latitude(), lon = fix.Longitude();
    return FormatText("%08.5f%c %09.5f%c", std::abs(lat), lat < 0 ? 'S' : 'N', std::abs(lon),
                      lon < 0 ? 'W' : 'E');
}

std::optional<LogbookFlight> ReadLogbookFlight(const std::filesystem::path& path,
                                               const FlightReadOptions& options,
                                               std::string& error) {
    std::FILE* stream = OpenRegularFileStream(path);
    if (!stream) {
        error = ReadErrorText(errno);
        return std::nullopt;
    }
    IgcFlightReader flightReader;
    struct stat info {};
    if (::fstat(::fileno(stream), &info) == 0) flightReader.ExpectBytes(info.st_size);
    const SealKeys& keys = BuiltInSealKeys();
    IgcSealReader sealReader(keys.modelText);
    std::unique_ptr<EVP_MD_CTX, DigestFree> digest(EVP_MD_CTX_new());
    EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
    std::unique_ptr<char[]> piece(new char[IGC_READ_PIECE_SIZE]);
    std::size_t count;
    while ((count = std::fread(piece.get(), 1, IGC_READ_PIECE_SIZE, stream)) > 0) {
        flightReader.Feed({piece.get(), count});
        sealReader.Feed({piece.get(), count});
        EVP_DigestUpdate(digest.get(), piece.get(), count);
    }
    const int readError = std::ferror(stream) != 0 ? errno : 0;
    std::fclose(stream);
    if (readError != 0) {
        error = ReadErrorText(readError);
        return std::nullopt;
    }
    const IgcFlight igc = flightReader.Finish();
    if (igc.fixes.empty()) {
        error = "no fix: not a flight";
        return std::nullopt;
    }
    IgcSeal seal = sealReader.Finish();
    seal.readable = true;
    ContentHash hash{};
    unsigned length = 0;
    EVP_DigestFinal_ex(digest.get(), hash.data(), &length);

    LogbookFlight flight;
    flight.hash = HashHex(hash);
    flight.path = path.string();
    flight.date = igc.date;
    flight.pilot = HeaderValue(igc.pilot);
    flight.copilot = HeaderValue(igc.copilot);
    flight.gliderType = HeaderValue(igc.gliderType);
    flight.registration = HeaderValue(igc.gliderId);
    flight.competitionId = HeaderValue(igc.competitionId);
    flight.seal = SealStateText(JudgeSeal(seal, keys));

    // Of the figures the logbook keeps only the times and the declared course: the course is
    // measured as the figures measure it, without the work they do over every fix.
    const FlightTimes times = FindTakeOffAndLanding(igc);
    IgcFlight declared;
    declared.taskPoints = igc.taskPoints;
    const FlightFigures course = ComputeFigures(declared);
    flight.takeOff = times.takeOff;
    flight.landing = times.landing;
    if (times.takeOff) flight.durationS = *times.landing - *times.takeOff;
    const auto fixAt = [&](std::int32_t time) -> const IgcFix& {
        const auto at =
            std::lower_bound(igc.fixes.begin(), igc.fixes.end(), time,
                             [](const IgcFix& fix, std::int32_t t) { return fix.time < t; });
        return at == igc.fixes.end() ? igc.fixes.back() : *at;
    };
    if (times.takeOff) {
        flight.takeOffPlace = PlaceText(fixAt(*times.takeOff), options.waypoints);
        flight.landingPlace = PlaceText(fixAt(*times.landing), options.waypoints);
    }
    flight.detectedLaunch = DetectLaunch(igc, times.takeOff);
    if (!course.taskNames.empty()) {
        flight.taskName = IgcTextUtf8(igc.taskName);
        flight.taskKm = course.taskKm;
    }
    if (times.takeOff) {
        ScoreOptions scoring = options.scoring;
        if (!scoring.clock) scoring.clock = ThreadSeconds;
        const FlightScore score =
            ScoreFlight(ShapeForScore(igc, *times.takeOff, *times.landing), scoring);
        flight.scoreRules = ContestRulesName(score.rules);
        flight.score = score.best.flown ? score.best.score : 0;
        flight.scoreKm = score.best.flown ? score.best.distanceKm : 0;
        flight.scoreOptimal = score.optimal;
        flight.scoreQuick = true;
    }
    return flight;
}
