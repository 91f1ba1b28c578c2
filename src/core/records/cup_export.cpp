/*
 * Turns waypoints and tasks into the text of a CUP file and, separately, words what such a file
 * cannot carry. The writer first settles one precision for the coordinates, then puts out the
 * header, the waypoint lines, the section line and the tasks; record texts stay Latin-1 until a
 * finished line is converted to UTF-8. The loss reports never look at the written text: they test
 * the records again with conditions that repeat the writer's, so a change to what is written needs
 * the matching change there.
 */
#include "core/records/cup_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/records/coordinates.h"
#include "core/records/latin1.h"

namespace {

// The import finds its columns by these names, so their order must match the order in which
// CupFileText joins the fields.
constexpr const char* CUP_HEADER = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc";
constexpr const char* TASK_SECTION_LINE = "-----Related Tasks-----";
// What makes a line the task section's first for the import.
constexpr std::string_view TASK_SECTION_MARK = "Related Tasks";
constexpr const char* WAYPOINT_STYLE = "1";  // a plain waypoint
// The CUP form's styles count from 0 (fixed) to 4 (to start); the recorder's from 1.
constexpr std::uint32_t LAST_RECORDER_STYLE = 5;
// The import keeps one byte less of a task name than the record holds.
constexpr std::size_t IMPORTED_TASK_NAME_LENGTH = 29;
constexpr int FEWEST_MINUTE_DECIMALS = 3;
// Where the search gives up: this count is used without a read-back test.
constexpr int MOST_MINUTE_DECIMALS = 9;

// A text as the file holds it: a line break (which would end the line) as a space, and the
// words that open the task section wherever they stand in a line with a small "t".
std::string FileText(std::string_view latin1) {
    std::string text(latin1);
    // Line breaks go first, as "Related\nTasks" only becomes the section mark once its break is a
    // space.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // Each pass destroys the match it found, so searching from the start again comes to an end.
    for (std::size_t at; (at = text.find(TASK_SECTION_MARK)) != std::string::npos;)
        text[at + TASK_SECTION_MARK.find('T')] = 't';
    return text;
}

// The field in double quotes, a quote inside doubled, as the import reads it back.
std::string Quoted(std::string_view latin1) {
    std::string text = "\"";
    for (const char c : FileText(latin1)) {
        // The import takes a quote before a comma as the field's end unless it is doubled: a"b is
        // written as "a""b".
        if (c == '"') text += '"';
        text += c;
    }
    return text + '"';
}

std::string MinuteText(float degrees, bool latitude, int decimals) {
    const float magnitude = std::fabs(degrees);
    const int whole = static_cast<int>(magnitude);
    const double minutes = (static_cast<double>(magnitude) - whole) * 60.0;
    const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    // The width counts two minute digits, the point and the decimals, so 5.25 minutes with three
    // decimals give "05.250"; without the zero padding the import would find a blank where it
    // expects a digit.
    return FormatText(latitude ? "%02d%0*.*f%c" : "%03d%0*.*f%c", whole, decimals + 3, decimals,
                      minutes, hemisphere);
}

// The fewest minute decimals (at least three) with which DDMM.mmmH reads back to the very same
// value.
int MinuteDecimals(float degrees, bool latitude) {
    int decimals = FEWEST_MINUTE_DECIMALS;
    // Tested with the import's own parser, which also catches rounding up: 59.9996 minutes print
    // as "60.000" with three decimals, which the parser refuses, and as "59.9996" with four.
    for (; decimals < MOST_MINUTE_DECIMALS; ++decimals) {
        const std::string text = MinuteText(degrees, latitude, decimals);
        const ParsedCoordinate back = latitude ? ParseCupLatitude(text) : ParseCupLongitude(text);
        if (back.problem.empty() && back.degrees == degrees) break;
    }
    return decimals;
}

// What FileText changes in `texts`, in words; empty when nothing.
std::string TextChanges(std::span<const std::string> texts) {
    const auto any = [&texts](auto has) { return std::any_of(texts.begin(), texts.end(), has); };
    std::string changes;
    if (any([](const std::string& t) { return t.find_first_of("\r\n") != std::string::npos; }))
        changes = "line breaks are written as spaces";
    if (any([](const std::string& t) { return t.find(TASK_SECTION_MARK) != std::string::npos; }))
        changes += std::string(changes.empty() ? "" : ", ") +
                   "\"Related Tasks\" is written as \"Related tasks\"";
    return changes;
}

// Needs a slot of 1 or more and a style from 1 to 5, since both are lowered by one and unsigned.
// Angles are held in tenths of a degree and cut, not rounded: slot 2 with style 2, R1 3000 and A1
// 455 gives "ObsZone=1,Style=1,R1=3000m,A1=45".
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
    // One count of minute decimals for the whole file, enough for every point to read back.
    int decimals = FEWEST_MINUTE_DECIMALS;
    for (const CUPWaypoint* w : waypoints)
        decimals = std::max(
            {decimals, MinuteDecimals(w->latitude, true), MinuteDecimals(w->longitude, false)});
    for (const CUPWaypoint* w : waypoints) {
        // The four commas after the style leave rwdir, rwlen and freq empty and put the
        // description in column 10.
        const std::string line =
            Quoted(FieldText(w->name)) + ',' + Quoted(FieldText(w->code)) + ',' +
            Quoted(FieldText(w->country)) + ',' + MinuteText(w->latitude, true, decimals) + ',' +
            MinuteText(w->longitude, false, decimals) + ',' + Quoted(FieldText(w->elevation)) +
            ',' + WAYPOINT_STYLE + ",,,," + Quoted(FieldText(w->description));
        text += Latin1ToUtf8(line) + "\r\n";
    }
    // Written even without tasks, and not passed through FileText, which would spoil the mark the
    // import looks for.
    text += std::string(TASK_SECTION_LINE) + "\r\n";
    for (const sDecl* task : tasks) {
        std::string line = Quoted(FieldText(task->taskName));
        // Zone lines are held back until the task line is out, because the import gives them to
        // the task line last read.
        std::vector<std::string> zones;
        for (std::size_t slot = 0; slot < UsedSlotCount(*task); ++slot) {
            const sTaskPoint& point = task->points[slot];
            if (point.name[0] == '\0') continue;
            line += ',' + Quoted(FieldText(point.name));
            const std::uint32_t style = point.zone.Style();
            // The take-off is left out because zone numbers start at 0 with slot 1.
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
    // A name of 30 characters is reported, one of 29 fits.
    if (name.size() > IMPORTED_TASK_NAME_LENGTH)
        losses.push_back(FormatText("the task name is cut to %zu characters when read back",
                                    IMPORTED_TASK_NAME_LENGTH));
    if (const std::string changes = TextChanges({&name, 1}); !changes.empty())
        losses.push_back("its name: " + changes);
    for (std::size_t slot = 0; slot < UsedSlotCount(task); ++slot) {
        const sTaskPoint& point = task.points[slot];
        const sObsZone& zone = point.zone;
        if (point.name[0] == '\0') continue;
        const std::string label = Latin1ToUtf8(FieldText(point.name)) + ": ";
        if (zone.Style() == ZONE_NONE) continue;
        // The whole zone is dropped here, so its angles and altitude need no sentences of their
        // own.
        if (slot == 0) {
            losses.push_back(label + "the take-off's zone is not written");
            continue;
        }
        if (zone.Style() > LAST_RECORDER_STYLE)
            losses.push_back(
                FormatText("%szone style %u is not written", label.c_str(), zone.Style()));
        // Tenths that ZoneLine's division by 10 drops: 455 loses its half degree, 450 loses
        // nothing.
        if (zone.A1() % 10 != 0 || zone.A2() % 10 != 0 || zone.A12() % 10 != 0)
            losses.push_back(label + "angles are written in whole degrees");
        if (zone.MaxAlt() != 0)
            losses.push_back(FormatText("%sthe maximum altitude %u m is not written", label.c_str(),
                                        zone.MaxAlt()));
    }
    return losses;
}

std::vector<std::string> CupWaypointLosses(const std::vector<const CUPWaypoint*>& waypoints) {
    std::vector<std::string> losses;
    for (const CUPWaypoint* w : waypoints) {
        const std::string fields[] = {FieldText(w->name), FieldText(w->code), FieldText(w->country),
                                      FieldText(w->elevation), FieldText(w->description)};
        const std::string changes = TextChanges(fields);
        // The five fields share one sentence, and the name in it goes through FileText so that a
        // line break cannot split the message.
        if (!changes.empty())
            losses.push_back("waypoint " + Latin1ToUtf8(FileText(fields[0])) + ": " + changes);
    }
    return losses;
}
