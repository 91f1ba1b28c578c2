// A flight file read once into what the logbook keeps of it.
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/common/format_text.h"
#include "core/files/regular_file.h"
#include "core/files/synced_file.h"
#include "core/flights/flight_figures.h"
#include "core/records/upload_record.h"
#include "logbook.h"

namespace {

// Engine noise in the first minutes after take-off is a self-launch: half the scale is far above
// the wind and vario noise of a glider and below a running engine.
constexpr std::int32_t ENGINE_WATCH_S = 180;
// A winch puts the glider at several hundred metres within its first minute; a tow climbs at a
// few metres a second, a ground run included.
constexpr std::int32_t WINCH_WATCH_S = 60;
constexpr std::int32_t WINCH_MIN_GAIN_M = 200;
// The first score looks at no more fixes than this: the search's set-up grows with the fixes and
// is not held by its time limit, and a long flight of a fix a second would take most of a second.
constexpr std::size_t SCORE_FIXES = 1000;

// Every n-th fix, the last one kept, so that the first score of a long flight is quick; the
// extensions are left out, the score needs only the positions.
IgcFlight ThinnedForScore(const IgcFlight& flight) {
    IgcFlight thinned;
    thinned.date = flight.date;
    const std::size_t step = (flight.fixes.size() + SCORE_FIXES - 1) / SCORE_FIXES;
    for (std::size_t i = 0; i < flight.fixes.size(); i += step)
        thinned.fixes.push_back(flight.fixes[i]);
    if ((flight.fixes.size() - 1) % step != 0) thinned.fixes.push_back(flight.fixes.back());
    return thinned;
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
    flight.pilot = IgcTextUtf8(igc.pilot);
    flight.copilot = IgcTextUtf8(igc.copilot);
    flight.gliderType = IgcTextUtf8(igc.gliderType);
    flight.registration = IgcTextUtf8(igc.gliderId);
    flight.competitionId = IgcTextUtf8(igc.competitionId);
    flight.seal = SealStateText(JudgeSeal(seal, keys));

    const FlightFigures figures = ComputeFigures(igc);
    flight.takeOff = figures.takeOff;
    flight.landing = figures.landing;
    flight.durationS = figures.flightTimeS;
    const auto fixAt = [&](std::int32_t time) -> const IgcFix& {
        const auto at =
            std::lower_bound(igc.fixes.begin(), igc.fixes.end(), time,
                             [](const IgcFix& fix, std::int32_t t) { return fix.time < t; });
        return at == igc.fixes.end() ? igc.fixes.back() : *at;
    };
    if (figures.takeOff)
        flight.takeOffPlace = PlaceText(fixAt(*figures.takeOff), options.waypoints);
    if (figures.landing)
        flight.landingPlace = PlaceText(fixAt(*figures.landing), options.waypoints);
    flight.detectedLaunch = DetectLaunch(igc, figures.takeOff);
    if (!figures.taskNames.empty()) {
        flight.taskName = IgcTextUtf8(igc.taskName);
        flight.taskKm = figures.taskKm;
    }
    if (figures.takeOff) {
        const FlightScore score = igc.fixes.size() > SCORE_FIXES
                                      ? ScoreFlight(ThinnedForScore(igc), options.scoring)
                                      : ScoreFlight(igc, options.scoring);
        flight.scoreRules = ContestRulesName(score.rules);
        flight.score = score.best.flown ? score.best.score : 0;
        flight.scoreKm = score.best.flown ? score.best.distanceKm : 0;
        flight.scoreOptimal = score.optimal;
    }
    return flight;
}
