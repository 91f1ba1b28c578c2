/*
 * Joins loud fixes into runs in a single pass over the flight. FindEngineRuns asks SensorColumns
 * which extension columns to read, calls a fix loud when at least one of them reaches
 * ENGINE_LEVEL, and carries the open run and the start of its current dip from fix to fix. A run
 * is judged for length only when it closes.
 */
#include "core/analysis/engine_runs.h"

#include <algorithm>
#include <climits>

namespace {

std::vector<std::size_t> SensorColumns(const IgcFlight& flight) {
    std::vector<std::size_t> columns;
    for (std::size_t e = 0; e < flight.extensions.size(); ++e) {
        const std::string& code = flight.extensions[e].code;
        if (code == "ENL" || code == "MOP") columns.push_back(e);
    }
    return columns;
}

std::int32_t Altitude(const IgcFix& fix) {
    return fix.pressureAltitude != 0 ? fix.pressureAltitude : fix.gnssAltitude;
}

}  // namespace

bool HasEngineSensor(const IgcFlight& flight) {
    return !SensorColumns(flight).empty();
}

std::vector<EngineRun> FindEngineRuns(const IgcFlight& flight) {
    std::vector<EngineRun> runs;
    const std::vector<std::size_t> columns = SensorColumns(flight);
    const std::size_t width = flight.extensions.size();
    // The values are one flat table, a row of `width` for each fix in order; with fewer values
    // than that no run is reported.
    if (columns.empty() || flight.extensionValues.size() < flight.fixes.size() * width) return runs;

    const auto loud = [&](std::size_t fix) {
        return std::any_of(columns.begin(), columns.end(), [&](std::size_t column) {
            const std::int32_t level = flight.extensionValues[fix * width + column];
            return level != IGC_NO_VALUE && level >= ENGINE_LEVEL;
        });
    };
    const auto close = [&](std::size_t first, std::size_t last) {
        const IgcFix& a = flight.fixes[first];
        const IgcFix& b = flight.fixes[last];
        // Both ends are loud fixes, so quiet time after the last one does not lengthen the run.
        if (b.time - a.time < ENGINE_MIN_RUN_S) return;
        runs.push_back({a.time, b.time, first, last, Altitude(b) - Altitude(a)});
    };

    bool inRun = false;
    std::size_t first = 0, last = 0;
    // The time of the first quiet fix after the run's last loud one; NO_QUIET while none.
    constexpr std::int32_t NO_QUIET = INT32_MIN;
    std::int32_t quietSince = NO_QUIET;
    for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
        const std::int32_t time = flight.fixes[i].time;
        if (!loud(i)) {
            if (inRun && quietSince == NO_QUIET) quietSince = time;
            continue;
        }
        // The dip is timed from its first quiet fix to this loud one: quiet at 100 s and loud at
        // 120 s stays one run, loud at 121 s starts another.
        if (inRun && (quietSince == NO_QUIET || time - quietSince <= ENGINE_DIP_S)) {
            last = i;
            quietSince = NO_QUIET;
            continue;
        }
        if (inRun) close(first, last);
        inRun = true;
        first = last = i;
        quietSince = NO_QUIET;
    }
    if (inRun) close(first, last);
    return runs;
}
