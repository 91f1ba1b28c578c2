#include "core/records/cup_import.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/files/line_cutter.h"
#include "core/files/regular_file.h"
#include "core/records/coordinates.h"
#include "core/records/latin1.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view TASK_SECTION_MARK = "Related Tasks";
constexpr std::string_view OPTIONS_MARK = "Options,";
constexpr std::string_view ZONE_MARK = "ObsZone=";
constexpr std::string_view POINT_MARK = "Point=";
// A line with more commas than this is no waypoint, unless the header names more columns.
constexpr std::size_t FIXED_COMMA_LIMIT = 12;
constexpr std::size_t MIN_TASK_COMMAS = 3;
// One byte short of the field, so an imported task name always ends in a NUL.
constexpr std::size_t TASK_NAME_LENGTH = 29;
constexpr std::int64_t ZONE_INDEX_LIMIT = 16;
constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);
// Zone styles of the CUP form: 0 fixed, 1 symmetrical, 2 to next, 3 to previous, 4 to start.
constexpr std::int64_t LAST_CUP_STYLE = 4;
constexpr std::string_view STYLE_KEY = "Style";
constexpr std::size_t CUP_READ_PIECE_SIZE = 64 * 1024;

// The fields of one line. A double quote that opens a comma-separated field protects its commas
// and bars up to the quote that is followed by a comma or the line end; inside, two quotes are
// one quote of the text (as CUP writers double them), and every other quote is dropped. Outside
// protection both "," and "|" separate fields, and only the commas are counted.
class CupFields {
public:
    void Split(std::string_view line) {
        text_.clear();
        ends_.clear();
        commas_ = 0;
        // Once no closing quote is left in the line, later opening quotes need no search.
        bool closable = true;
        std::size_t i = 0;
        for (;;) {
            if (closable && i < line.size() && line[i] == '"') {
                const std::size_t close = ClosingQuote(line, i + 1);
                if (close == std::string_view::npos) {
                    closable = false;
                } else {
                    AppendProtected(line.substr(i + 1, close - i - 1));
                    i = close + 1;
                }
            }
            const std::size_t comma = std::min(line.find(',', i), line.size());
            for (std::string_view rest = line.substr(i, comma - i);;) {
                const std::size_t bar = rest.find('|');
                AppendWithoutQuotes(rest.substr(0, bar));
                if (bar == std::string_view::npos) break;
                ends_.push_back(text_.size());
                rest.remove_prefix(bar + 1);
            }
            ends_.push_back(text_.size());
            if (comma == line.size()) break;
            ++commas_;
            i = comma + 1;
        }
    }

    std::size_t Size() const { return ends_.size(); }
    std::size_t Commas() const { return commas_; }
    // A field that does not exist is empty.
    std::string_view operator[](std::size_t i) const {
        if (i >= ends_.size()) return {};
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }

private:
    // The first quote from `from` on that a comma or the line end follows, doubled quotes
    // passed over.
    static std::size_t ClosingQuote(std::string_view line, std::size_t from) {
        for (std::size_t q = line.find('"', from); q != std::string_view::npos;
             q = line.find('"', q + 1)) {
            if (q + 1 == line.size() || line[q + 1] == ',') return q;
            if (line[q + 1] == '"') ++q;
        }
        return std::string_view::npos;
    }

    // A protected field's text: doubled quotes as one, lone ones dropped.
    void AppendProtected(std::string_view text) {
        for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
            text_.append(text.substr(0, quote));
            const bool doubled = quote + 1 < text.size() && text[quote + 1] == '"';
            if (doubled) text_.push_back('"');
            text.remove_prefix(quote + (doubled ? 2 : 1));
        }
        text_.append(text);
    }

    // Copies the runs between the quotes, not byte by byte.
    void AppendWithoutQuotes(std::string_view text) {
        for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
            text_.append(text.substr(0, quote));
            text.remove_prefix(quote + 1);
        }
        text_.append(text);
    }

    std::string text_;
    std::vector<std::size_t> ends_;
    std::size_t commas_ = 0;
};

// Where the waypoint fields stand and how many commas a waypoint line may hold.
struct Columns {
    std::size_t name = 0;
    std::size_t code = 1;
    std::size_t country = 2;
    std::size_t latitude = 3;
    std::size_t longitude = 4;
    std::size_t elevation = 5;
    std::size_t description = 10;
    std::size_t commaLimit = FIXED_COMMA_LIMIT;
};

std::string HeaderKey(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    std::string key(field);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// A header that names at least the name and both coordinates gives the columns by name and
// allows as many commas as it has columns, and never fewer than the fixed limit; any other
// first line keeps the fixed positions.
Columns ColumnsFromHeader(const CupFields& header) {
    Columns named{NO_COLUMN, NO_COLUMN, NO_COLUMN, NO_COLUMN,
                  NO_COLUMN, NO_COLUMN, NO_COLUMN,
                  std::max(FIXED_COMMA_LIMIT, header.Size())};
    const struct {
        std::string_view key;
        std::size_t Columns::*column;
    } keys[] = {
        {"name", &Columns::name},        {"code", &Columns::code},
        {"country", &Columns::country},  {"lat", &Columns::latitude},
        {"lon", &Columns::longitude},    {"elev", &Columns::elevation},
        {"desc", &Columns::description},
    };
    for (std::size_t i = 0; i < header.Size(); ++i) {
        const std::string key = HeaderKey(header[i]);
        for (const auto& k : keys) {
            if (key == k.key && named.*k.column == NO_COLUMN) named.*k.column = i;
        }
    }
    if (named.name == NO_COLUMN || named.latitude == NO_COLUMN || named.longitude == NO_COLUMN)
        return Columns{};
    return named;
}

// The waypoint of a line, or null when it has no name or no possible position.
std::unique_ptr<CUPWaypoint> MakeWaypoint(const CupFields& fields, const Columns& columns) {
    const ParsedCoordinate latitude = ParseCupLatitude(fields[columns.latitude]);
    const ParsedCoordinate longitude = ParseCupLongitude(fields[columns.longitude]);
    if (fields[columns.name].empty() || !latitude.problem.empty() || !longitude.problem.empty()) {
        return nullptr;
    }
    auto waypoint = std::make_unique<CUPWaypoint>();
    SetFieldText(waypoint->name, fields[columns.name]);
    SetFieldText(waypoint->code, fields[columns.code]);
    SetFieldText(waypoint->country, fields[columns.country]);
    waypoint->latitude = latitude.degrees;
    waypoint->longitude = longitude.degrees;
    SetFieldText(waypoint->elevation, fields[columns.elevation]);
    SetFieldText(waypoint->description, fields[columns.description]);
    return waypoint;
}

// A task of the task section while its lines are read: the points its line names, in the line's
// order, each found among the waypoints or filled later by an inline "Point=n" line, and the zones
// of its "ObsZone=n" lines. Point n and zone n are the line's n-th point after the take-off.
struct TaskLines {
    sDecl* task = nullptr;
    std::vector<std::optional<sTaskPoint>> points;
    std::vector<std::pair<std::size_t, sObsZone>> zones;

    sObsZone& ZoneOf(std::size_t position) {
        for (auto& [at, zone] : zones) {
            if (at == position) return zone;
        }
        return zones.emplace_back(position, sObsZone{}).second;
    }

    // Stores the first points found, up to the record's points, and each zone with its point. A
    // zone of a point never found is dropped; any other zone without a stored point goes to the
    // slot its number gives once the unknown points before it are left out (the spare slot
    // included), as in a line that names no unknown point.
    void Close() {
        if (task == nullptr) return;
        constexpr std::size_t NOT_STORED = DECL_SLOTS;
        std::vector<std::size_t> slotOf(points.size(), NOT_STORED);
        std::vector<std::size_t> missingBefore(points.size() + 1, 0);
        std::size_t stored = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            missingBefore[i + 1] = missingBefore[i] + (points[i] ? 0 : 1);
            if (points[i] && stored < MAX_DECL_POINTS) {
                slotOf[i] = stored;
                task->points[stored++] = *points[i];
            }
        }
        for (const auto& [position, zone] : zones) {
            std::size_t slot = NOT_STORED;
            if (position >= points.size())
                slot = position - missingBefore.back();
            else if (points[position])
                slot = slotOf[position] != NOT_STORED ? slotOf[position]
                                                      : position - missingBefore[position];
            if (slot < DECL_SLOTS) task->points[slot].zone = zone;
        }
        task->count = TurnPointCount(stored);
        *this = {};
    }
};

std::unique_ptr<sDecl> MakeTask(const CupFields& fields, const WaypointIndex& index,
                                int& unnamedTasks, TaskLines& lines) {
    auto task = std::make_unique<sDecl>();
    std::string name(fields[0]);
    if (name.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "Task %03d", unnamedTasks++);
        name = text;
    }
    SetFieldText(task->taskName, TASK_NAME_LENGTH, name);
    lines.task = task.get();
    for (std::size_t i = 1; i < fields.Size(); ++i) {
        // Waypoint names were cut to their field when imported; a task names them in full.
        const CUPWaypoint* waypoint = index.Find(fields[i].substr(0, sizeof(CUPWaypoint::name)));
        lines.points.push_back(waypoint ? std::optional(TaskPointFrom(*waypoint)) : std::nullopt);
    }
    return task;
}

// The n of a "Key=n,..." line, or -1 when it has none within the record's slots.
std::int64_t LinePosition(std::string_view first) {
    const std::size_t equals = first.find('=');
    if (equals == std::string_view::npos) return -1;
    const std::int64_t index = ParseDecimalInteger(first.substr(equals + 1));
    return index >= 0 && index < ZONE_INDEX_LIMIT ? index + 1 : -1;
}

std::uint32_t Integer(std::string_view text) {
    return static_cast<std::uint32_t>(ParseDecimalInteger(text));
}

// "ObsZone=n,Key=value,...": the zone of the task's point n. Each item goes to the first key of
// the table that occurs in it; setters keep the values to their fields' widths. The CUP form
// counts its styles from 0 (fixed) to 4 (to start), the recorder from 1, with 0 for no zone: a
// style outside the form's leaves the point without a zone, and false is returned.
bool ApplyZoneLine(TaskLines& task, std::string_view line, CupFields& items) {
    items.Split(line);
    const std::int64_t position = LinePosition(items[0]);
    if (position < 0) return true;
    sObsZone& zone = task.ZoneOf(static_cast<std::size_t>(position));

    // "Style" is the first key tried; the others follow in this order.
    const struct {
        std::string_view key;
        void (*apply)(sObsZone&, std::string_view);
    } keys[] = {
        {"R1", [](sObsZone& z, std::string_view v) { z.SetR1(ParseCupDistance(v)); }},
        {"A12", [](sObsZone& z, std::string_view v) { z.SetA12(Integer(v) * 10); }},
        {"A1", [](sObsZone& z, std::string_view v) { z.SetA1(Integer(v) * 10); }},
        {"R2", [](sObsZone& z, std::string_view v) { z.SetR2(ParseCupDistance(v)); }},
        {"A2", [](sObsZone& z, std::string_view v) { z.SetA2(Integer(v) * 10); }},
        {"Line", [](sObsZone& z, std::string_view v) { z.SetLineOnly((Integer(v) & 1) != 0); }},
    };
    bool knownStyle = true;
    for (std::size_t i = 1; i < items.Size(); ++i) {
        const std::string_view item = items[i];
        const std::size_t itemEquals = item.find('=');
        if (itemEquals == std::string_view::npos) continue;
        if (item.find(STYLE_KEY) != std::string_view::npos) {
            const std::int64_t style = ParseDecimalInteger(item.substr(itemEquals + 1));
            knownStyle = style >= 0 && style <= LAST_CUP_STYLE;
            if (knownStyle) zone.SetStyle(static_cast<std::uint32_t>(style + 1));
            continue;
        }
        for (const auto& k : keys) {
            if (item.find(k.key) != std::string_view::npos) {
                k.apply(zone, item.substr(itemEquals + 1));
                break;
            }
        }
    }
    if (!knownStyle) zone = sObsZone{};
    return knownStyle;
}

bool HasNonAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// Reads the lines of a CUP text one by one; only this import's waypoints and tasks and one line
// are held, never the file.
class CupImporter {
public:
    CupImporter(const WaypointStore& store, CupImportReport& report)
        : store_(store), report_(report) {}

    void TakeLine(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (firstLine_ && line.starts_with(UTF8_BOM)) line.remove_prefix(UTF8_BOM.size());
        // Newer files are UTF-8; record texts are Latin-1. A line that is not UTF-8 is taken
        // byte for byte.
        bool nameChanged = false;
        if (HasNonAscii(line) && IsValidUtf8(line)) {
            if (!firstLine_ && BeyondLatin1(line)) {
                fields_.Split(line);
                nameChanged = BeyondLatin1(fields_[inTasks_ ? 0 : columns_.name]);
            }
            latin1_ = Utf8ToLatin1(std::string(line));
            line = latin1_;
        }
        if (std::exchange(firstLine_, false)) {
            fields_.Split(line);
            columns_ = ColumnsFromHeader(fields_);
        } else if (inTasks_) {
            TakeTaskLine(line, nameChanged);
        } else if (line.find(TASK_SECTION_MARK) != std::string_view::npos) {
            inTasks_ = true;
            // Task points name the store's waypoints and this import's, the first of a name.
            index_.emplace(store_.waypoints);
            for (const auto& waypoint : waypoints_) index_->Add(*waypoint);
        } else {
            TakeWaypointLine(line, nameChanged);
        }
    }

    void SkipOverLongLine() {
        ++report_.overLongLines;
        // Zone and point lines after it belong to no task.
        currentTask_.Close();
    }

    // The last task is complete once the file has ended.
    void Finish() { currentTask_.Close(); }

    WaypointList& Waypoints() { return waypoints_; }
    TaskList& Tasks() { return tasks_; }

private:
    void TakeWaypointLine(std::string_view line, bool nameChanged) {
        if (line.find_first_not_of(" \t") == std::string_view::npos) return;
        fields_.Split(line);
        if (fields_.Commas() > columns_.commaLimit) return;
        std::unique_ptr<CUPWaypoint> waypoint = MakeWaypoint(fields_, columns_);
        if (!waypoint) {
            ++report_.impossibleWaypoints;
            return;
        }
        waypoints_.push_back(std::move(waypoint));
        if (nameChanged) ++report_.changedNames;
    }

    // A task line, or an option line of the task line just before it (those of a line that
    // made no task belong to none).
    void TakeTaskLine(std::string_view line, bool nameChanged) {
        if (line.find(OPTIONS_MARK) != std::string_view::npos) return;
        if (line.find(ZONE_MARK) != std::string_view::npos) {
            if (currentTask_.task != nullptr && !ApplyZoneLine(currentTask_, line, items_))
                ++report_.unknownZoneStyles;
            return;
        }
        if (line.starts_with(POINT_MARK)) {
            if (currentTask_.task != nullptr) TakeInlinePoint(line);
            return;
        }
        currentTask_.Close();
        fields_.Split(line);
        if (fields_.Commas() < MIN_TASK_COMMAS) return;
        tasks_.push_back(MakeTask(fields_, *index_, unnamedTasks_, currentTask_));
        if (nameChanged) ++report_.changedNames;
    }

    // "Point=n,name,code,...": the task's point n given in the line itself, in the columns of the
    // file's waypoints; it takes the place of what the task line named there.
    void TakeInlinePoint(std::string_view line) {
        items_.Split(line);
        const std::int64_t position = LinePosition(items_[0]);
        if (position < 0 || static_cast<std::size_t>(position) >= currentTask_.points.size())
            return;
        Columns shifted = columns_;
        for (std::size_t* column : {&shifted.name, &shifted.code, &shifted.country,
                                    &shifted.latitude, &shifted.longitude, &shifted.elevation,
                                    &shifted.description}) {
            if (*column != NO_COLUMN) ++*column;
        }
        const std::unique_ptr<CUPWaypoint> waypoint = MakeWaypoint(items_, shifted);
        if (!waypoint) {
            ++report_.impossibleWaypoints;
            return;
        }
        currentTask_.points[static_cast<std::size_t>(position)] = TaskPointFrom(*waypoint);
    }

    const WaypointStore& store_;
    std::optional<WaypointIndex> index_;  // made when the tasks begin
    CupImportReport& report_;
    CupFields fields_;
    CupFields items_;
    Columns columns_;
    std::string latin1_;
    WaypointList waypoints_;
    TaskList tasks_;
    TaskLines currentTask_;
    int unnamedTasks_ = 0;
    bool firstLine_ = true;
    bool inTasks_ = false;
};

// Reads the file into `importer`; the reason when it cannot be imported.
std::string ReadCupFile(const std::filesystem::path& path, CupImporter& importer) {
    std::FILE* file = OpenRegularFileStream(path);
    if (file == nullptr) return ReadErrorText(errno);
    LineCutter cutter(CUP_LINE_LIMIT, LineCutter::Ends::AnyOfCrLf);
    const auto take = [&importer](std::string_view line, bool) { importer.TakeLine(line); };
    const auto skip = [&importer] { importer.SkipOverLongLine(); };
    std::unique_ptr<char[]> piece(new char[CUP_READ_PIECE_SIZE]);
    std::string problem;
    std::size_t count;
    while (problem.empty() && (count = std::fread(piece.get(), 1, CUP_READ_PIECE_SIZE, file)) > 0) {
        // A text file holds no NUL byte; a picture or an archive does.
        if (std::memchr(piece.get(), '\0', count) != nullptr)
            problem = "it holds NUL bytes: it is no CUP text";
        else
            cutter.Feed({piece.get(), count}, take, skip);
    }
    if (problem.empty() && std::ferror(file) != 0) problem = ReadErrorText(errno);
    std::fclose(file);
    if (!problem.empty()) return problem;
    cutter.Finish(take, skip);
    importer.Finish();
    if (importer.Waypoints().empty()) return "it holds no readable waypoint line";
    return {};
}

bool IsStored(const sDecl& task, const TaskList& stored) {
    return std::any_of(stored.begin(), stored.end(),
                       [&task](const auto& other) { return SameTask(*other, task); });
}

}  // namespace

int ParseCupDistance(std::string_view text) {
    struct Unit {
        std::string_view suffix;
        double metres;
    };
    // Statute miles and feet as the planners write them; "m" last, as it ends "km" and "nm".
    static constexpr Unit units[] = {
        {"km", 1000.0}, {"nm", 1852.0}, {"ml", 1609.344}, {"ft", 0.3048}, {"m", 1.0}};
    double factor = 1.0;
    for (const Unit& unit : units) {
        if (text.size() <= unit.suffix.size()) continue;
        const std::string_view end = text.substr(text.size() - unit.suffix.size());
        const bool same = std::equal(end.begin(), end.end(), unit.suffix.begin(),
                                     [](char a, char b) { return (a | 0x20) == b; });
        if (same) {
            text.remove_suffix(unit.suffix.size());
            factor = unit.metres;
            break;
        }
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The leading decimal number, fraction included ("1.5km" is 1500 m); no exponent. A radius
    // is never negative.
    double value = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed)
                .ec != std::errc{} ||
        !std::isfinite(value) || value < 0) {
        return 0;
    }
    const double metres = std::round(value * factor);
    return metres >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                             : static_cast<int>(metres);
}

int ImportCupFile(const std::filesystem::path& path, WaypointStore& store, TaskList& tasks,
                  CupImportReport* report) {
    CupImportReport local;
    CupImportReport& out = report != nullptr ? *report : local;
    out = {};
    CupImporter importer(store, out);
    out.problem = ReadCupFile(path, importer);
    if (!out.problem.empty()) return -1;
    const int imported = static_cast<int>(importer.Waypoints().size());
    for (auto& waypoint : importer.Waypoints()) store.waypoints.push_back(std::move(waypoint));
    // Importing a file again brings its tasks again; those stored already are not offered.
    for (auto& task : importer.Tasks()) {
        if (IsStored(*task, store.tasks))
            ++out.storedTasks;
        else
            tasks.push_back(std::move(task));
    }
    return imported;
}

std::vector<std::string> CupImportNotes(const CupImportReport& report) {
    std::vector<std::string> notes;
    if (report.impossibleWaypoints > 0)
        notes.push_back(
            FormatText("skipped %zu waypoint lines without a name or with "
                       "coordinates beyond 90/180 degrees or minutes of 60 or more",
                       report.impossibleWaypoints));
    if (report.overLongLines > 0)
        notes.push_back(FormatText("skipped %zu lines longer than %zu bytes", report.overLongLines,
                                   CUP_LINE_LIMIT));
    if (report.unknownZoneStyles > 0)
        notes.push_back(
            FormatText("left %zu task points without a zone: their style is not 0 "
                       "to 4",
                       report.unknownZoneStyles));
    if (report.storedTasks > 0)
        notes.push_back(
            FormatText("%zu tasks of the file are stored already and are not added "
                       "again",
                       report.storedTasks));
    if (report.changedNames > 0)
        notes.push_back(
            FormatText("%zu names hold letters outside Latin-1 and were written with "
                       "the nearest ones (\xC5\xBB as Z)",
                       report.changedNames));
    return notes;
}
