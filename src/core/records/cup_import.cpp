#include "records/cup_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/atomic_file.h"
#include "records/coordinates.h"
#include "records/field_text.h"
#include "records/latin1.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view TASK_SECTION_MARK = "Related Tasks";
constexpr std::string_view OPTIONS_MARK = "Options,";
constexpr std::string_view ZONE_MARK = "ObsZone=";
// A line with more commas than this is no waypoint, unless the header names more columns.
constexpr std::size_t FIXED_COMMA_LIMIT = 12;
constexpr std::size_t MIN_TASK_COMMAS = 3;
// One byte short of the field, so an imported task name always ends in a NUL.
constexpr std::size_t TASK_NAME_LENGTH = 29;
constexpr std::int64_t ZONE_INDEX_LIMIT = 16;
constexpr std::size_t NO_COLUMN = static_cast<std::size_t>(-1);

// The fields of one line. A double quote that opens a comma-separated field protects its commas
// and bars up to the quote that is followed by a comma or the line end; every other quote is
// dropped. Outside protection both "," and "|" separate fields, and only the commas are counted.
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
                    AppendWithoutQuotes(line.substr(i + 1, close - i - 1));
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
    // The first quote from `from` on that a comma or the line end follows.
    static std::size_t ClosingQuote(std::string_view line, std::size_t from) {
        for (std::size_t q = line.find('"', from); q != std::string_view::npos;
             q = line.find('"', q + 1)) {
            if (q + 1 == line.size() || line[q + 1] == ',') return q;
        }
        return std::string_view::npos;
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

// Lines ended by LF or CR LF; a last line without an end counts too.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        if (position_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(position_, end - position_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        position_ = end + 1;
        return true;
    }
    std::size_t Position() const { return position_; }
    void Restore(std::size_t position) { position_ = position; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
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

std::unique_ptr<__CUPWaypoint> MakeWaypoint(const CupFields& fields, const Columns& columns) {
    auto waypoint = std::make_unique<__CUPWaypoint>();
    SetFieldText(waypoint->name, fields[columns.name]);
    SetFieldText(waypoint->code, fields[columns.code]);
    SetFieldText(waypoint->country, fields[columns.country]);
    waypoint->latitude = ParseCupLatitude(fields[columns.latitude]);
    waypoint->longitude = ParseCupLongitude(fields[columns.longitude]);
    SetFieldText(waypoint->elevation, fields[columns.elevation]);
    SetFieldText(waypoint->description, fields[columns.description]);
    return waypoint;
}

std::unique_ptr<sDecl> MakeTask(const CupFields& fields, const WaypointIndex& index,
                                int& unnamedTasks) {
    auto task = std::make_unique<sDecl>();
    std::string name(fields[0]);
    if (name.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "Task %03d", unnamedTasks++);
        name = text;
    }
    SetFieldText(task->taskName, TASK_NAME_LENGTH, name);
    std::size_t stored = 0;
    for (std::size_t i = 1; i < fields.Size() && stored < MAX_DECL_POINTS; ++i) {
        // Waypoint names were cut to their field when imported; a task names them in full.
        const __CUPWaypoint* waypoint =
            index.Find(fields[i].substr(0, sizeof(__CUPWaypoint::name)));
        if (waypoint != nullptr) task->points[stored++] = TaskPointFrom(*waypoint);
    }
    task->count = TurnPointCount(stored);
    return task;
}

std::uint32_t Integer(std::string_view text) {
    return static_cast<std::uint32_t>(ParseDecimalInteger(text));
}

// "ObsZone=n,Key=value,...": the zone of slot n + 1. Each item goes to the first key of the
// table that occurs in it; setters keep the values to their fields' widths.
void ApplyZoneLine(sDecl& task, std::string_view line, CupFields& items) {
    items.Split(line);
    const std::string_view first = items[0];
    const std::size_t equals = first.find('=');
    if (equals == std::string_view::npos) return;
    const std::int64_t zoneIndex = ParseDecimalInteger(first.substr(equals + 1));
    if (zoneIndex < 0 || zoneIndex >= ZONE_INDEX_LIMIT) return;
    sObsZone& zone = task.points[zoneIndex + 1].zone;

    const struct {
        std::string_view key;
        void (*apply)(sObsZone&, std::string_view);
    } keys[] = {
        {"Style", [](sObsZone& z, std::string_view v) { z.SetStyle(Integer(v)); }},
        {"R1", [](sObsZone& z, std::string_view v) { z.SetR1(ParseCupDistance(v)); }},
        {"A12", [](sObsZone& z, std::string_view v) { z.SetA12(Integer(v) * 10); }},
        {"A1", [](sObsZone& z, std::string_view v) { z.SetA1(Integer(v) * 10); }},
        {"R2", [](sObsZone& z, std::string_view v) { z.SetR2(ParseCupDistance(v)); }},
        {"A2", [](sObsZone& z, std::string_view v) { z.SetA2(Integer(v) * 10); }},
        {"Line", [](sObsZone& z, std::string_view v) { z.SetLineOnly((Integer(v) & 1) != 0); }},
    };
    for (std::size_t i = 1; i < items.Size(); ++i) {
        const std::string_view item = items[i];
        const std::size_t itemEquals = item.find('=');
        if (itemEquals == std::string_view::npos) continue;
        for (const auto& k : keys) {
            if (item.find(k.key) != std::string_view::npos) {
                k.apply(zone, item.substr(itemEquals + 1));
                break;
            }
        }
    }
}

bool IsOptionLine(std::string_view line) {
    return line.find(OPTIONS_MARK) != std::string_view::npos ||
           line.find(ZONE_MARK) != std::string_view::npos;
}

void ImportTasks(LineReader& reader, const WaypointIndex& index, TaskList& tasks) {
    CupFields fields;
    CupFields items;
    int unnamedTasks = 0;
    std::string_view line;
    while (reader.Next(line)) {
        // Option lines of a task line that was skipped belong to no task.
        if (IsOptionLine(line)) continue;
        fields.Split(line);
        if (fields.Commas() < MIN_TASK_COMMAS) continue;
        tasks.push_back(MakeTask(fields, index, unnamedTasks));
        for (;;) {
            const std::size_t position = reader.Position();
            if (!reader.Next(line)) return;
            if (line.find(OPTIONS_MARK) != std::string_view::npos) continue;
            if (line.find(ZONE_MARK) == std::string_view::npos) {
                reader.Restore(position);
                break;
            }
            ApplyZoneLine(*tasks.back(), line, items);
        }
    }
}

}  // namespace

int ParseCupDistance(std::string_view text) {
    std::uint64_t factor = 1;
    if (text.size() > 2 && text.back() == 'm') {
        text.remove_suffix(1);
        if (text.back() == 'k') {
            text.remove_suffix(1);
            factor = 1000;
        } else if (text.back() == 'n') {
            text.remove_suffix(1);
            factor = 1852;
        }
    }
    return static_cast<int>(static_cast<std::uint64_t>(ParseDecimalInteger(text)) * factor);
}

int ImportCupFile(const std::filesystem::path& path, WaypointStore& store, TaskList& tasks) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return -1;
    // Newer files are UTF-8; record texts are Latin-1. Anything else is taken byte for byte.
    if (IsValidUtf8(*bytes)) {
        if (bytes->starts_with(UTF8_BOM)) bytes->erase(0, UTF8_BOM.size());
        *bytes = Utf8ToLatin1(std::move(*bytes));
    }

    LineReader reader(*bytes);
    std::string_view line;
    if (!reader.Next(line)) return 0;
    CupFields fields;
    fields.Split(line);
    const Columns columns = ColumnsFromHeader(fields);

    int imported = 0;
    while (reader.Next(line)) {
        if (line.find(TASK_SECTION_MARK) != std::string_view::npos) {
            ImportTasks(reader, WaypointIndex(store.waypoints), tasks);
            break;
        }
        fields.Split(line);
        if (fields.Commas() > columns.commaLimit) continue;
        store.waypoints.push_back(MakeWaypoint(fields, columns));
        ++imported;
    }
    return imported;
}
