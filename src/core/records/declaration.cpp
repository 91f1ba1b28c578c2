/*
 * Turns a flight declaration record into an XML file and back, checks both forms, and writes a
 * small header text beside the XML. The XML lists waypoints with their positions under Points,
 * while the task names its points and gives each its own zone, so the reader joins the two lists
 * by name. All walking goes through one XmlDocument cursor: FindElement goes on from the current
 * place, and a GoInto that succeeds needs its GoOut before a sibling is sought. Reader and checks
 * share one table of zone fields, so a field added there is both read and checked, but the writer
 * must be extended by hand.
 */
#include "core/records/declaration.h"

#include "core/common/field_text.h"
#include "core/files/atomic_file.h"
#include "core/records/xml_document.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A record without a date gives "0000-00-00", which IsDateText accepts again. The widths are
// minimums, so a year above 9999 comes out longer than four digits.
std::string DateText(const sDecl& decl) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", decl.year, decl.month, decl.day);
    return text;
}

constexpr const char* DATE_EXPECTED = "a real date YYYY-MM-DD";

// A calendar date, or all three zero for none. The record's years since 2000 have the leap
// years of their full years, 2000 being a leap year of the 400-year rule.
bool IsDateOrNone(int year, int month, int day) {
    if (year == 0 && month == 0 && day == 0) return true;
    // Must come before the table lookup below, which uses month - 1 as its index.
    if (month < 1 || month > 12 || day < 1) return false;
    constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // 2024-02-29 passes because 28 + 1 = 29; for 1900 the leap test fails (divisible by 100, not
    // by 400), so February ends at 28.
    return day <= DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsDateText(std::string_view text) {
    // The length is tested first, so the fixed positions read here and below exist. An empty text
    // is therefore refused, while "0000-00-00" passes as no date.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    return IsDateOrNone(int(ParseDecimalInteger(text.substr(0, 4))),
                        int(ParseDecimalInteger(text.substr(5, 2))),
                        int(ParseDecimalInteger(text.substr(8, 2))));
}

// The zone's numeric fields with what each may hold: within its bits, and the angles within
// their meaning (half-angles to 180.0 degrees, the direction to 360.0).
struct ZoneField {
    const char* attribute;
    // Getter and setter are member function pointers, so one loop can read, fill or check all the
    // fields without naming them.
    std::uint32_t (sObsZone::*get)() const;
    void (sObsZone::*set)(std::uint32_t);
    ValueRange range;
};
// The order here is also the order in which problems are reported. Style and Line_only are handled
// apart from this table by each function that uses it.
constexpr ZoneField ZONE_FIELDS[] = {
    {"R1", &sObsZone::R1, &sObsZone::SetR1, {0, 262143, true, "m"}},
    {"A1", &sObsZone::A1, &sObsZone::SetA1, {0, 1800, true, "tenths of a degree"}},
    {"R2", &sObsZone::R2, &sObsZone::SetR2, {0, 262143, true, "m"}},
    {"A2", &sObsZone::A2, &sObsZone::SetA2, {0, 1800, true, "tenths of a degree"}},
    {"A12", &sObsZone::A12, &sObsZone::SetA12, {0, 3600, true, "tenths of a degree"}},
    {"maxAlt", &sObsZone::MaxAlt, &sObsZone::SetMaxAlt, {0, 16383, true, "m"}},
};
constexpr ValueRange ZONE_STYLE_RANGE{ZONE_NONE, ZONE_TO_START};
constexpr ValueRange LINE_ONLY_RANGE{0, 1};

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Date "YYYY-MM-DD": characters 1 to 4, 6 and 7, and 9 and 10 as decimal integers.
void SetDateFromText(sDecl& decl, std::string_view text) {
    // The bound test keeps substr from throwing on a short text. An empty text gives 0 for all
    // three parts, which is the record's form of no date, and "2024-05" gives day 0.
    const auto part = [&](std::size_t from, std::size_t length) {
        return from < text.size() ? ParseDecimalInteger(text.substr(from, length)) : 0;
    };
    // Nothing is refused here: a month of 13 is stored as it is, and CheckDeclarationValues
    // reports it later.
    decl.year = static_cast<std::uint16_t>(part(0, 4));
    decl.month = static_cast<std::uint8_t>(part(5, 2));
    decl.day = static_cast<std::uint8_t>(part(8, 2));
}

// Writes to the current element, which must be the new ObsZone. Values of 0 may be left out
// because ZoneFromAttributes starts from a zeroed zone.
void AddZoneAttributes(XmlDocument& doc, const sObsZone& zone) {
    const auto number = [](std::uint32_t v) { return FormatInt(static_cast<std::int32_t>(v)); };
    doc.SetAttribute("Style", number(zone.Style()));
    // A1 goes out only together with a non-zero R1; without that radius the angle is not written
    // and reads back as 0.
    if (zone.R1() != 0) {
        doc.SetAttribute("R1", number(zone.R1()));
        doc.SetAttribute("A1", number(zone.A1()));
    }
    // R2 goes only with a non-zero A2: peers read a zone without A2 as having no second sector.
    if (zone.A2() != 0) {
        doc.SetAttribute("R2", number(zone.R2()));
        doc.SetAttribute("A2", number(zone.A2()));
    }
    if (zone.A12() != 0) doc.SetAttribute("A12", number(zone.A12()));
    if (zone.MaxAlt() != 0) doc.SetAttribute("maxAlt", number(zone.MaxAlt()));
    if (zone.LineOnly()) doc.SetAttribute("Line_only", "1");
}

// The current element's first missing attribute of `names`, as a reason; empty when it has all.
std::string MissingAttribute(const XmlDocument& doc, std::string_view element,
                             std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (!doc.HasAttribute(name)) return std::string(element) + " has no " + std::string(name);
    return {};
}

}  // namespace

// The count is widened before the addition, so the sum cannot overflow its narrow type, and the
// cap keeps loops over the slots inside the array whatever count the record holds.
std::size_t UsedSlotCount(const sDecl& decl) {
    return std::min<std::size_t>(std::size_t{decl.count} + FIXED_DECL_POINTS, MAX_DECL_POINTS);
}

// Undoes the addition in UsedSlotCount once the fixed points are there. With fewer points the
// number is returned unchanged, since subtracting would wrap below zero.
std::uint16_t TurnPointCount(std::size_t storedPoints) {
    return static_cast<std::uint16_t>(
        storedPoints >= FIXED_DECL_POINTS ? storedPoints - FIXED_DECL_POINTS : storedPoints);
}

// The cursor must be inside the element that takes the points. Slots are written in task order and
// a name may repeat, for instance when a task ends where it starts; slots without a name are
// passed over.
void AddTaskPointElements(XmlDocument& doc, const sDecl& decl) {
    for (std::size_t slot = 0; slot < UsedSlotCount(decl); ++slot) {
        const sTaskPoint& point = decl.points[slot];
        const std::string name = FieldText(point.name);
        if (name.empty()) continue;
        doc.AddElement("Point");
        doc.SetAttribute("Name", name);
        // Style 0 stands for no zone: its other values are not written even when they are set.
        if (point.zone.Style() != 0) {
            // Going in makes the ObsZone a child of the Point just added; going out again makes
            // the next Point its sibling.
            doc.GoInto();
            doc.AddElement("ObsZone");
            AddZoneAttributes(doc, point.zone);
            doc.GoOut();
        }
    }
}

// Enters with the cursor on a Point and leaves it there, so a caller's search for the next Point
// can go on. A Point without an ObsZone gives the zeroed zone.
sObsZone ReadPointZone(XmlDocument& doc) {
    sObsZone zone{};
    if (!doc.GoInto()) return zone;
    if (doc.FindElement("ObsZone"))
        zone = ZoneFromAttributes([&](std::string_view name) { return doc.GetAttribute(name); });
    doc.GoOut();
    return zone;
}

// The attributes come through a function, so the zone's source need not be an XmlDocument. An
// empty text stands for a missing attribute.
sObsZone ZoneFromAttributes(const std::function<std::string(std::string_view)>& attribute) {
    sObsZone zone{};
    zone.SetStyle(static_cast<std::uint32_t>(ParseDecimalInteger(attribute("Style"))));
    // Each field only when its attribute is there and not empty; setters keep the value
    // modulo the field's width.
    for (const ZoneField& field : ZONE_FIELDS) {
        const std::string text = attribute(field.attribute);
        if (!text.empty()) (zone.*field.set)(static_cast<std::uint32_t>(ParseDecimalInteger(text)));
    }
    const std::string lineOnly = attribute("Line_only");
    // Only the lowest bit counts: 1 and 3 set the flag, 2 clears it.
    if (!lineOnly.empty()) zone.SetLineOnly((ParseDecimalInteger(lineOnly) & 1) != 0);
    return zone;
}

// Returns -1, with the record untouched, only when the file cannot be read. Text with missing
// elements still gives 1, with the fields concerned emptied; DeclarationFileProblem is what tells
// such text apart.
int ReadDeclarationFile(sDecl& decl, const std::filesystem::path& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return -1;

    XmlDocument doc;
    doc.LoadDocument(*text);
    // The cursor steps are not checked: a missing element makes what is read from it empty.
    doc.FindElement("Tasks");
    doc.GoInto();
    doc.FindElement("Points");
    doc.GoInto();
    // The file's own waypoints; a task point refers to the first of its name.
    std::vector<sTaskPoint> waypoints;
    // Holds indices, not pointers, because the vector may move its elements as it grows.
    std::unordered_map<std::string, std::size_t> firstByName;
    while (doc.FindElement("Point")) {
        sTaskPoint& waypoint = waypoints.emplace_back();
        SetFieldText(waypoint.name, doc.GetAttribute("Name"));
        waypoint.latitude = static_cast<float>(ParseDecimalReal(doc.GetAttribute("Lat")));
        waypoint.longitude = static_cast<float>(ParseDecimalReal(doc.GetAttribute("Lon")));
        // The key is read back from the field, not taken from the attribute, so names that differ
        // only beyond the field's width count as one. try_emplace keeps the earlier index.
        firstByName.try_emplace(FieldText(waypoint.name), waypoints.size() - 1);
    }
    // Back on Points, so that the search for Flight runs among the elements beside it.
    doc.GoOut();

    doc.FindElement("Flight");
    doc.GoInto();
    doc.FindElement("Pilot");
    SetFieldText(decl.pilotName, doc.GetAttribute("Name"));
    SetFieldText(decl.coPilotName, doc.GetAttribute("Name2"));
    doc.FindElement("Glider");
    SetFieldText(decl.gliderType, doc.GetAttribute("Type"));
    SetFieldText(decl.gliderId, doc.GetAttribute("Id"));
    SetFieldText(decl.compClass, doc.GetAttribute("Class"));
    SetFieldText(decl.compId, doc.GetAttribute("ClassID"));
    doc.GoOut();

    const bool taskFound = doc.FindElement("Task");
    // Without a Task the name and date are still set, to empty and zero, so nothing from an
    // earlier declaration stays in them.
    SetFieldText(decl.taskName, taskFound ? doc.GetAttribute("Name") : std::string());
    SetDateFromText(decl, taskFound ? doc.GetAttribute("Date") : std::string());
    std::size_t stored = 0;
    if (taskFound && doc.GoInto()) {
        while (doc.FindElement("Point")) {
            // Names are cut to the field's width as the waypoints' were.
            char name[sizeof(sTaskPoint::name)];
            SetFieldText(name, doc.GetAttribute("Name"));
            const auto found = firstByName.find(FieldText(name));
            // A point whose name is not in the list takes no slot, and the points after it move
            // up.
            if (found == firstByName.end()) continue;
            const sObsZone zone = ReadPointZone(doc);
            // Keeps the store below within the array; points beyond the limit are read past and
            // dropped.
            if (stored == MAX_DECL_POINTS) continue;
            // The waypoint supplies name and position, the task point its zone. As the waypoint is
            // copied, it can serve several slots with different zones.
            decl.points[stored] = waypoints[found->second];
            decl.points[stored].zone = zone;
            ++stored;
        }
    }
    decl.count = TurnPointCount(stored);
    return 1;
}

// Follows the reader's path but tests the steps the reader leaves unchecked, and returns the first
// problem found, or an empty text. The order of elements matters: Points, Flight, Task, and within
// Flight the Pilot before the Glider.
std::string DeclarationFileProblem(std::string_view text) {
    XmlDocument doc;
    doc.LoadDocument(text);
    if (!doc.FindElement("Tasks") || !doc.GoInto()) return "no Tasks element";
    if (!doc.FindElement("Points")) return "no Points element inside Tasks";
    std::unordered_set<std::string> names;
    doc.GoInto();
    while (doc.FindElement("Point")) {
        if (std::string problem = MissingAttribute(doc, "a Point of Points", {"Name", "Lat", "Lon"});
            !problem.empty())
            return problem;
        // Cut to the field's width as the reader does, so that a long name matches here exactly
        // when it matches there.
        char name[sizeof(sTaskPoint::name)];
        SetFieldText(name, doc.GetAttribute("Name"));
        names.insert(FieldText(name));
    }
    doc.GoOut();

    if (!doc.FindElement("Flight") || !doc.GoInto()) return "no Flight element after Points";
    if (!doc.FindElement("Pilot")) return "no Pilot element inside Flight";
    if (std::string problem = MissingAttribute(doc, "Pilot", {"Name", "Name2"}); !problem.empty())
        return problem;
    if (!doc.FindElement("Glider")) return "no Glider element after Pilot";
    if (std::string problem = MissingAttribute(doc, "Glider", {"Type", "Id", "Class", "ClassID"});
        !problem.empty())
        return problem;
    doc.GoOut();

    if (!doc.FindElement("Task")) return "no Task element after Flight";
    if (std::string problem = MissingAttribute(doc, "Task", {"Name", "Date"}); !problem.empty())
        return problem;
    doc.GoInto();
    while (doc.FindElement("Point")) {
        char name[sizeof(sTaskPoint::name)];
        SetFieldText(name, doc.GetAttribute("Name"));
        if (!names.contains(FieldText(name)))
            return "the task point \"" + FieldText(name) + "\" is not among the file's points";
    }
    return {};
}

// Works on the text rather than on a record because the setters wrap: an R1 of 262144 would be
// stored as 0 and look valid. It collects all problems instead of stopping at the first, and where
// an element is missing it returns what it has so far.
std::vector<FieldProblem> DeclarationFileValueProblems(std::string_view text) {
    XmlDocument doc;
    doc.LoadDocument(text);
    std::vector<FieldProblem> problems;
    const auto check = [&](const std::string& field, std::string_view value,
                           const ValueRange& range) {
        if (auto problem = CheckNumber(field, value, range)) problems.push_back(*problem);
    };
    if (!doc.FindElement("Tasks") || !doc.GoInto()) return problems;
    if (doc.FindElement("Points") && doc.GoInto()) {
        while (doc.FindElement("Point")) {
            const std::string point = "Point " + Quoted(doc.GetAttribute("Name"));
            check(point + " Lat", doc.GetAttribute("Lat"), LATITUDE_RANGE);
            check(point + " Lon", doc.GetAttribute("Lon"), LONGITUDE_RANGE);
        }
        doc.GoOut();
    }
    if (!doc.FindElement("Task")) return problems;
    if (const std::string date = doc.GetAttribute("Date"); !IsDateText(date))
        problems.push_back({"Task Date", date, DATE_EXPECTED});
    if (!doc.GoInto()) return problems;
    while (doc.FindElement("Point")) {
        const std::string zone = "ObsZone of " + Quoted(doc.GetAttribute("Name"));
        // A point without children has no zone to check, and since the cursor did not go in, there
        // is no GoOut to make.
        if (!doc.GoInto()) continue;
        if (doc.FindElement("ObsZone")) {
            // As the reader takes them: each value only when it is there and not empty.
            const auto checkGiven = [&](const char* attribute, const ValueRange& range) {
                if (const std::string value = doc.GetAttribute(attribute); !value.empty())
                    check(zone + " " + attribute, value, range);
            };
            checkGiven("Style", ZONE_STYLE_RANGE);
            for (const ZoneField& field : ZONE_FIELDS) checkGiven(field.attribute, field.range);
            checkGiven("Line_only", LINE_ONLY_RANGE);
        }
        doc.GoOut();
    }
    return problems;
}

// Stops at the first problem. The number returned with it is the slot concerned, or -1 for the
// date. Line_only needs no check here, being a plain flag in the record.
std::optional<DeclarationProblem> CheckDeclarationValues(const sDecl& decl) {
    if (!IsDateOrNone(decl.year, decl.month, decl.day))
        return DeclarationProblem{-1, {"Date", DateText(decl), DATE_EXPECTED}};
    for (std::size_t slot = 0; slot < UsedSlotCount(decl); ++slot) {
        const sTaskPoint& point = decl.points[slot];
        const std::string name = FieldText(point.name);
        // Unnamed slots are not written to the file either, so their values do not matter.
        if (name.empty()) continue;
        const auto problem = [&](const std::string& field, std::string value,
                                 const ValueRange& range) {
            return DeclarationProblem{int(slot),
                                      {Quoted(name) + " " + field, std::move(value), range.Text()}};
        };
        if (!LATITUDE_RANGE.Holds(point.latitude))
            return problem("latitude", FormatFixed6(point.latitude), LATITUDE_RANGE);
        if (!LONGITUDE_RANGE.Holds(point.longitude))
            return problem("longitude", FormatFixed6(point.longitude), LONGITUDE_RANGE);
        if (!ZONE_STYLE_RANGE.Holds(point.zone.Style()))
            return problem("zone Style", FormatInt(int(point.zone.Style())), ZONE_STYLE_RANGE);
        // An A1 of 1900, for example, is over 1800 and comes back as field "zone A1" behind the
        // quoted point name, with value "1900" and the allowed range.
        for (const ZoneField& field : ZONE_FIELDS) {
            const std::uint32_t value = (point.zone.*field.get)();
            if (!field.range.Holds(value))
                return problem(std::string("zone ") + field.attribute,
                               FormatInt(static_cast<std::int32_t>(value)), field.range);
        }
    }
    return std::nullopt;
}

// Keeps the folder and swaps a leading "task", in any letter case, for "hdr": "TaskA.xml" gives
// "hdrA.txt", and "club.xml" gives "hdrclub.txt".
std::filesystem::path HeaderTextPath(const std::filesystem::path& declarationPath) {
    constexpr std::string_view TASK_PREFIX = "task";
    std::string stem = declarationPath.stem().string();
    const bool taskFile =
        stem.size() >= TASK_PREFIX.size() &&
        std::equal(TASK_PREFIX.begin(), TASK_PREFIX.end(), stem.begin(), [](char prefix, char c) {
            // std::tolower is undefined for negative values, which a plain char outside ASCII can
            // have.
            return prefix == std::tolower(static_cast<unsigned char>(c));
        });
    if (taskFile) stem.erase(0, TASK_PREFIX.size());
    return declarationPath.parent_path() / ("hdr" + stem + ".txt");
}

// All six lines are written in this order, also when a value is empty, and each ends in CR LF.
std::string HeaderText(const sDecl& decl) {
    const struct {
        const char* key;
        std::string value;
    } lines[] = {
        {"HFPLTPILOTINCHARGE:", FieldText(decl.pilotName)},
        {"HFCM2CREW2:", FieldText(decl.coPilotName)},
        {"HFGTYGLIDERTYPE:", FieldText(decl.gliderType)},
        {"HFGIDGLIDERID:", FieldText(decl.gliderId)},
        {"HFCIDCOMPETITIONID:", FieldText(decl.compId)},
        {"HFCCLCOMPETITIONCLASS:", FieldText(decl.compClass)},
    };
    std::string text;
    for (const auto& line : lines) {
        text += line.key;
        text += line.value;
        text += "\r\n";
    }
    return text;
}

std::string DeclarationFileText(const sDecl& decl) {
    XmlDocument doc;
    doc.AddElement("Tasks");
    doc.GoInto();
    doc.AddElement("Points");
    doc.GoInto();
    std::unordered_set<std::string> written;
    for (std::size_t slot = 0; slot < UsedSlotCount(decl); ++slot) {
        const sTaskPoint& point = decl.points[slot];
        std::string name = FieldText(point.name);
        // Each name is listed once, with the position of its first slot, matching the reader,
        // which also takes the first. Slots that share a name must therefore share a position, or
        // the later one is lost on reading back.
        if (name.empty() || !written.insert(name).second) continue;
        doc.AddElement("Point");
        doc.SetAttribute("Name", name);
        doc.SetAttribute("Lat", FormatFixed6(point.latitude));
        doc.SetAttribute("Lon", FormatFixed6(point.longitude));
    }
    doc.GoOut();

    doc.AddElement("Flight");
    doc.GoInto();
    doc.AddElement("Pilot");
    doc.SetAttribute("Name", FieldText(decl.pilotName));
    doc.SetAttribute("Name2", FieldText(decl.coPilotName));
    doc.AddElement("Glider");
    doc.SetAttribute("Type", FieldText(decl.gliderType));
    doc.SetAttribute("Id", FieldText(decl.gliderId));
    doc.SetAttribute("Class", FieldText(decl.compClass));
    doc.SetAttribute("ClassID", FieldText(decl.compId));
    doc.GoOut();

    doc.AddElement("Task");
    // Attributes go to the current element, so they are set before going into the Task.
    doc.SetAttribute("Name", FieldText(decl.taskName));
    doc.SetAttribute("Date", DateText(decl));
    doc.GoInto();
    AddTaskPointElements(doc, decl);
    doc.GoOut();

    // The body is made first because the XML declaration put before it is chosen from its text.
    const std::string body = doc.DocumentText();
    std::string text(XmlDeclarationFor(body));
    text += body;
    return text;
}

// Each file is replaced atomically, but not the two as a pair: when the declaration fails the
// header text is left alone, and when the header text fails the new declaration is already in
// place.
FileResult WriteDeclarationFile(const sDecl& decl, const std::filesystem::path& path) {
    if (!WriteFileAtomically(path, DeclarationFileText(decl))) return FileResultOf(false);
    return FileResultOf(WriteFileAtomically(HeaderTextPath(path), HeaderText(decl)));
}
