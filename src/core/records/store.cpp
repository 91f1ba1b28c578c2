#include "core/records/store.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/files/atomic_file.h"
#include "core/files/regular_file.h"
#include "core/records/xml_document.h"

#include <pugixml.hpp>

namespace {

// Bytes of a typical waypoint element, to size the store text once.
constexpr std::size_t WAYPOINT_TEXT_ESTIMATE = 160;

template <std::size_t N>
std::string_view FieldView(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return {field,
            nul == nullptr ? N : static_cast<std::size_t>(static_cast<const char*>(nul) - field)};
}

// One empty "Point" element in the document's text form (attributes in this order, values
// escaped, CR LF). Written straight into the text: a tree of a large store's waypoints would
// cost far more than the text itself.
void AppendWaypointElement(std::string& out, const CUPWaypoint& waypoint) {
    const std::string latitude = FormatFixed6(waypoint.latitude);
    const std::string longitude = FormatFixed6(waypoint.longitude);
    const std::pair<std::string_view, std::string_view> attributes[] = {
        {"Name", FieldView(waypoint.name)},
        {"Lat", latitude},
        {"Lon", longitude},
        {"Code", FieldView(waypoint.code)},
        {"Elevation", FieldView(waypoint.elevation)},
        {"Country", FieldView(waypoint.country)},
        {"Description", FieldView(waypoint.description)},
    };
    out += "<Point";
    for (const auto& [name, value] : attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        AppendEscaped(out, value);
        out += '"';
    }
    out += "/>\r\n";
}

// The decoded value of a parsed element's attribute; empty when it is absent. Values without
// an entity are handed out as they stand in the parsed text, without a copy.
std::string_view AttributeText(const pugi::xml_node& node, std::string_view name,
                               std::string& decoded) {
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        if (name != attribute.name()) continue;
        const char* value = attribute.value();
        if (std::strchr(value, '&') == nullptr) return value;
        decoded = DecodeEntities(value);
        return decoded;
    }
    return {};
}

std::string Attribute(const pugi::xml_node& node, std::string_view name) {
    std::string decoded;
    return std::string(AttributeText(node, name, decoded));
}

std::unique_ptr<CUPWaypoint> ReadWaypointElement(const pugi::xml_node& point) {
    auto waypoint = std::make_unique<CUPWaypoint>();
    std::string decoded;
    const auto text = [&](const char* name) { return AttributeText(point, name, decoded); };
    SetFieldText(waypoint->name, text("Name"));
    waypoint->latitude = static_cast<float>(ParseDecimalReal(text("Lat")));
    waypoint->longitude = static_cast<float>(ParseDecimalReal(text("Lon")));
    SetFieldText(waypoint->code, text("Code"));
    SetFieldText(waypoint->country, text("Country"));
    SetFieldText(waypoint->elevation, text("Elevation"));
    SetFieldText(waypoint->description, text("Description"));
    return waypoint;
}

// A "Task" element; its points resolve through `index`, unknown names are dropped.
std::unique_ptr<sDecl> ReadTaskElement(const pugi::xml_node& element, const WaypointIndex& index) {
    auto task = std::make_unique<sDecl>();
    std::string decoded;
    SetFieldText(task->taskName, AttributeText(element, "Name", decoded));
    std::size_t stored = 0;
    for (pugi::xml_node point = element.child("Point"); point;
         point = point.next_sibling("Point")) {
        const CUPWaypoint* waypoint = index.Find(AttributeText(point, "Name", decoded));
        if (waypoint == nullptr || stored == MAX_DECL_POINTS) continue;
        task->points[stored] = TaskPointFrom(*waypoint);
        if (const pugi::xml_node zone = point.child("ObsZone")) {
            task->points[stored].zone =
                ZoneFromAttributes([&](std::string_view name) { return Attribute(zone, name); });
        }
        ++stored;
    }
    task->count = TurnPointCount(stored);
    return task;
}

}  // namespace

std::string_view WaypointName(const CUPWaypoint& waypoint) {
    return FieldView(waypoint.name);
}

CUPWaypoint* FindWaypoint(const WaypointList& list, std::string_view name) {
    for (const auto& waypoint : list) {
        if (WaypointName(*waypoint) == name) return waypoint.get();
    }
    return nullptr;
}

WaypointIndex::WaypointIndex(const WaypointList& list) {
    byName_.reserve(list.size());
    for (const auto& waypoint : list) Add(*waypoint);
}

void WaypointIndex::Add(CUPWaypoint& waypoint) {
    byName_.emplace(WaypointName(waypoint), &waypoint);
}

CUPWaypoint* WaypointIndex::Find(std::string_view name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

sTaskPoint TaskPointFrom(const CUPWaypoint& waypoint) {
    sTaskPoint point;
    static_assert(sizeof point <= sizeof waypoint);
    std::memcpy(&point, &waypoint, sizeof point);
    return point;
}

bool SameTask(const sDecl& a, const sDecl& b) {
    const std::size_t slots = UsedSlotCount(a);
    if (slots != UsedSlotCount(b) || FieldText(a.taskName) != FieldText(b.taskName)) return false;
    for (std::size_t i = 0; i < slots; ++i) {
        const sTaskPoint& p = a.points[i];
        const sTaskPoint& q = b.points[i];
        if (p.latitude != q.latitude || p.longitude != q.longitude ||
            FieldText(p.name) != FieldText(q.name) || p.zone.wordA != q.zone.wordA ||
            p.zone.wordB != q.zone.wordB || p.zone.wordC != q.zone.wordC)
            return false;
    }
    return true;
}

int LoadStore(WaypointStore& store, const std::filesystem::path& path, std::string* problem) {
    const auto fail = [problem](std::string reason) {
        if (problem != nullptr) *problem = std::move(reason);
        return 0;
    };
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        if (errno == ENOENT || errno == ENOTDIR) return -1;
        return fail(ReadErrorText(errno));
    }
    // Parsed as XmlDocument parses (declarations skipped, values kept as raw bytes), but walked
    // directly: a copy of a large store into the document's tree would dominate the load.
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer_inplace(
        text->data(), text->size(), pugi::parse_minimal, pugi::encoding_utf8);
    if (!result)
        return fail(FormatText("%s at byte %td", result.description(), result.offset));
    const pugi::xml_node root = parsed.document_element();
    if (std::strcmp(root.name(), "Tasks") != 0)
        return fail("it holds no waypoints and tasks");
    const pugi::xml_node points = root.child("Points");
    for (pugi::xml_node point = points.child("Point"); point; point = point.next_sibling("Point"))
        store.waypoints.push_back(ReadWaypointElement(point));

    // Task points resolve against the whole list, earlier contents included.
    const WaypointIndex index(store.waypoints);
    const pugi::xml_node tasks = points ? points.next_sibling("Tasks") : root.child("Tasks");
    for (pugi::xml_node task = tasks.child("Task"); task; task = task.next_sibling("Task"))
        store.tasks.push_back(ReadTaskElement(task, index));
    return 1;
}

StoreRescue OpenStore(WaypointStore& store, const std::filesystem::path& path, std::time_t now) {
    StoreRescue rescue;
    if (LoadStore(store, path, &rescue.problem) != 0) return rescue;

    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".unreadable-%Y%m%d-%H%M%S", &local);
    // Behind a link the file itself is moved, so the link stays for the next save.
    const std::filesystem::path file = LinkTarget(path);
    // A second rescue within the same second gets a number rather than replacing the first.
    std::filesystem::path keptAs = file;
    keptAs += stamp;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(keptAs)); ++n) {
        keptAs = file;
        keptAs += stamp + ("-" + std::to_string(n));
    }
    std::error_code error;
    std::filesystem::rename(file, keptAs, error);
    if (error)
        rescue.moveError = error.message();
    else
        rescue.keptAs = keptAs;
    return rescue;
}

std::string StoreRescueMessage(const std::filesystem::path& path, const StoreRescue& rescue) {
    if (rescue.problem.empty()) return {};
    const std::string kept = rescue.moveError.empty()
                                 ? "it was kept as " + rescue.keptAs.string()
                                 : "it could not be moved aside (" + rescue.moveError + ")";
    return "The waypoint and task store " + path.string() + " could not be read (" +
           rescue.problem + "); " + kept + " and the program starts with an empty store.";
}

std::string StoreFileText(const WaypointStore& store) {
    std::string text(XML_DECLARATION_STORE);
    text.reserve(text.size() + store.waypoints.size() * WAYPOINT_TEXT_ESTIMATE);
    text += "<Tasks>\r\n";
    const std::size_t pointsStart = text.size();
    text += "<Points>\r\n";
    std::unordered_set<std::string_view> written;
    written.reserve(store.waypoints.size());
    for (const auto& waypoint : store.waypoints) {
        const std::string_view name = WaypointName(*waypoint);
        if (name.empty() || !written.insert(name).second) continue;
        AppendWaypointElement(text, *waypoint);
    }
    if (written.empty()) {
        text.resize(pointsStart);
        text += "<Points/>\r\n";
    } else {
        text += "</Points>\r\n";
    }

    XmlDocument tasks;
    tasks.AddElement("Tasks");
    tasks.GoInto();
    for (const auto& task : store.tasks) {
        tasks.AddElement("Task");
        tasks.SetAttribute("Name", FieldView(task->taskName));
        tasks.GoInto();
        AddTaskPointElements(tasks, *task);
        tasks.GoOut();
    }
    text += tasks.DocumentText();
    text += "</Tasks>\r\n";
    return text;
}

FileResult SaveStore(const WaypointStore& store, const std::filesystem::path& path) {
    return FileResultOf(WriteFileAtomically(path, StoreFileText(store)));
}
