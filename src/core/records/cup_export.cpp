#include "records/cup_export.h"

#include <cmath>
#include <cstdint>

#include "common/field_text.h"
#include "common/format_text.h"
#include "records/coordinates.h"
#include "records/latin1.h"

namespace {

constexpr const char* CUP_HEADER = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc";
constexpr const char* TASK_SECTION_LINE = "-----Related Tasks-----";
constexpr const char* WAYPOINT_STYLE = "1";  // a plain waypoint
// The CUP form's styles count from 0 (fixed) to 4 (to start); the recorder's from 1.
constexpr std::uint32_t LAST_RECORDER_STYLE = 5;
// The import keeps one byte less of a task name than the record holds.
constexpr std::size_t IMPORTED_TASK_NAME_LENGTH = 29;
constexpr int FEWEST_MINUTE_DECIMALS = 3;
constexpr int MOST_MINUTE_DECIMALS = 9;

// The field in double quotes; quotes inside it cannot be read back and are left out.
std::string Quoted(std::string_view latin1) {
    std::string text = "\"";
    for (const char c : latin1)
        if (c != '"') text += c;
    return text + '"';
}

// DDMM.mmmH with as few minute decimals (at least three) as read back to the very same value.
std::string CupCoordinate(float degrees, bool latitude) {
    const float magnitude = std::fabs(degrees);
    const int whole = static_cast<int>(magnitude);
    const double minutes = (static_cast<double>(magnitude) - whole) * 60.0;
    const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    std::string text;
    for (int decimals = FEWEST_MINUTE_DECIMALS; decimals <= MOST_MINUTE_DECIMALS; ++decimals) {
        text = FormatText(latitude ? "%02d%0*.*f%c" : "%03d%0*.*f%c", whole, decimals + 3, decimals,
                          minutes, hemisphere);
        const ParsedCoordinate back = latitude ? ParseCupLatitude(text) : ParseCupLongitude(text);
        if (back.problem.empty() && back.degrees == degrees) break;
    }
    return text;
}

std::string ZoneLine(std::size_t slot, const sObsZone& zone) {
    std::string line = FormatText("ObsZone=%zu,Style=%u,R1=%um,A1=%u", slot - 1, zone.Style() - 1,
                                  zone.R1(), zone.A1() / 10);
    if (zone.R2() != 0) line += FormatText(",R2=%um", zone.R2());
    if (zone.A2() != 0) line += FormatText(",A2=%u", zone.A2() / 10);
    if (zone.A12() != 0) line += FormatText(",A12=%u", zone.A12() / 10);
    if (zone.LineOnly()) line += ",Line=1";
    return line;
}

}  // namespace

std::string CupFileText(const std::vector<const CUPWaypoint*>& waypoints,
                        const std::vector<const sDecl*>& tasks) {
    std::string text = std::string(CUP_HEADER) + "\r\n";
    for (const CUPWaypoint* w : waypoints) {
        const std::string line =
            Quoted(FieldText(w->name)) + ',' + Quoted(FieldText(w->code)) + ',' +
            Quoted(FieldText(w->country)) + ',' + CupCoordinate(w->latitude, true) + ',' +
            CupCoordinate(w->longitude, false) + ',' + Quoted(FieldText(w->elevation)) + ',' +
            WAYPOINT_STYLE + ",,,," + Quoted(FieldText(w->description));
        text += Latin1ToUtf8(line) + "\r\n";
    }
    text += std::string(TASK_SECTION_LINE) + "\r\n";
    for (const sDecl* task : tasks) {
        std::string line = Quoted(FieldText(task->taskName));
        std::vector<std::string> zones;
        for (std::size_t slot = 0; slot < UsedSlotCount(*task); ++slot) {
            const sTaskPoint& point = task->points[slot];
            if (point.name[0] == '\0') continue;
            line += ',' + Quoted(FieldText(point.name));
            const std::uint32_t style = point.zone.Style();
            if (slot > 0 && style != ZONE_NONE && style <= LAST_RECORDER_STYLE)
                zones.push_back(ZoneLine(slot, point.zone));
        }
        text += Latin1ToUtf8(line) + "\r\n";
        for (const std::string& zone : zones) text += zone + "\r\n";
    }
    return text;
}

std::vector<std::string> CupExportLosses(const sDecl& task) {
    std::vector<std::string> losses;
    const std::string name = FieldText(task.taskName);
    if (name.size() > IMPORTED_TASK_NAME_LENGTH)
        losses.push_back(FormatText("the task name is cut to %zu characters when read back",
                                    IMPORTED_TASK_NAME_LENGTH));
    for (std::size_t slot = 0; slot < UsedSlotCount(task); ++slot) {
        const sTaskPoint& point = task.points[slot];
        const sObsZone& zone = point.zone;
        if (point.name[0] == '\0') continue;
        const std::string label = Latin1ToUtf8(FieldText(point.name)) + ": ";
        if (label.find('"') != std::string::npos) losses.push_back(label + "quotes are left out");
        if (zone.Style() == ZONE_NONE) continue;
        if (slot == 0) {
            losses.push_back(label + "the take-off's zone is not written");
            continue;
        }
        if (zone.Style() > LAST_RECORDER_STYLE)
            losses.push_back(
                FormatText("%szone style %u is not written", label.c_str(), zone.Style()));
        if (zone.A1() % 10 != 0 || zone.A2() % 10 != 0 || zone.A12() % 10 != 0)
            losses.push_back(label + "angles are written in whole degrees");
        if (zone.MaxAlt() != 0)
            losses.push_back(FormatText("%sthe maximum altitude %u m is not written", label.c_str(),
                                        zone.MaxAlt()));
    }
    return losses;
}
