#include "records/store.h"

#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>

#include "records/atomic_file.h"
#include "records/field_text.h"
#include "records/xml_document.h"

namespace {

template <std::size_t N>
std::string_view FieldView(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return {field,
            nul == nullptr ? N : static_cast<std::size_t>(static_cast<const char*>(nul) - field)};
}

void AddWaypointElement(XmlDocument& doc, const __CUPWaypoint& waypoint) {
    doc.AddElement("Point");
    doc.SetAttribute("Name", FieldView(waypoint.name));
    doc.SetAttribute("Lat", FormatFixed6(waypoint.latitude));
    doc.SetAttribute("Lon", FormatFixed6(waypoint.longitude));
    doc.SetAttribute("Code", FieldView(waypoint.code));
    doc.SetAttribute("Elevation", FieldView(waypoint.elevation));
    doc.SetAttribute("Country", FieldView(waypoint.country));
    doc.SetAttribute("Description", FieldView(waypoint.description));
}

std::unique_ptr<__CUPWaypoint> ReadWaypointElement(const XmlDocument& doc) {
    auto waypoint = std::make_unique<__CUPWaypoint>();
    SetFieldText(waypoint->name, doc.GetAttribute("Name"));
    waypoint->latitude = static_cast<float>(ParseDecimalReal(doc.GetAttribute("Lat")));
    waypoint->longitude = static_cast<float>(ParseDecimalReal(doc.GetAttribute("Lon")));
    SetFieldText(waypoint->code, doc.GetAttribute("Code"));
    SetFieldText(waypoint->country, doc.GetAttribute("Country"));
    SetFieldText(waypoint->elevation, doc.GetAttribute("Elevation"));
    SetFieldText(waypoint->description, doc.GetAttribute("Description"));
    return waypoint;
}

// The current "Task" element; its points resolve through `index`, unknown names are dropped.
std::unique_ptr<sDecl> ReadTaskElement(XmlDocument& doc, const WaypointIndex& index) {
    auto task = std::make_unique<sDecl>();
    SetFieldText(task->taskName, doc.GetAttribute("Name"));
    std::size_t stored = 0;
    doc.GoInto();
    while (doc.FindElement("Point")) {
        const __CUPWaypoint* waypoint = index.Find(doc.GetAttribute("Name"));
        if (waypoint == nullptr || stored == MAX_DECL_POINTS) continue;
        task->points[stored] = TaskPointFrom(*waypoint);
        task->points[stored].zone = ReadPointZone(doc);
        ++stored;
    }
    doc.GoOut();
    task->count = TurnPointCount(stored);
    return task;
}

}  // namespace

std::string_view WaypointName(const __CUPWaypoint& waypoint) {
    return FieldView(waypoint.name);
}

__CUPWaypoint* FindWaypoint(const WaypointList& list, std::string_view name) {
    for (const auto& waypoint : list) {
        if (WaypointName(*waypoint) == name) return waypoint.get();
    }
    return nullptr;
}

WaypointIndex::WaypointIndex(const WaypointList& list) {
    byName_.reserve(list.size());
    for (const auto& waypoint : list) Add(*waypoint);
}

void WaypointIndex::Add(__CUPWaypoint& waypoint) {
    byName_.emplace(WaypointName(waypoint), &waypoint);
}

__CUPWaypoint* WaypointIndex::Find(std::string_view name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

sTaskPoint TaskPointFrom(const __CUPWaypoint& waypoint) {
    sTaskPoint point;
    static_assert(sizeof point <= sizeof waypoint);
    std::memcpy(&point, &waypoint, sizeof point);
    return point;
}

int LoadStore(WaypointStore& store, const std::filesystem::path& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return -1;
    XmlDocument doc;
    doc.LoadDocument(*text);
    if (!doc.FindElement("Tasks") || !doc.GoInto()) return 1;

    if (doc.FindElement("Points") && doc.GoInto()) {
        while (doc.FindElement("Point")) store.waypoints.push_back(ReadWaypointElement(doc));
        doc.GoOut();
    }
    // Task points resolve against the whole list, earlier contents included.
    const WaypointIndex index(store.waypoints);
    if (doc.FindElement("Tasks") && doc.GoInto()) {
        while (doc.FindElement("Task")) store.tasks.push_back(ReadTaskElement(doc, index));
        doc.GoOut();
    }
    return 1;
}

int SaveStore(const WaypointStore& store, const std::filesystem::path& path) {
    XmlDocument doc;
    doc.AddElement("Tasks");
    doc.GoInto();

    doc.AddElement("Points");
    doc.GoInto();
    std::unordered_set<std::string_view> written;
    written.reserve(store.waypoints.size());
    for (const auto& waypoint : store.waypoints) {
        const std::string_view name = WaypointName(*waypoint);
        if (name.empty() || !written.insert(name).second) continue;
        AddWaypointElement(doc, *waypoint);
    }
    doc.GoOut();

    doc.AddElement("Tasks");
    doc.GoInto();
    for (const auto& task : store.tasks) {
        doc.AddElement("Task");
        doc.SetAttribute("Name", FieldView(task->taskName));
        doc.GoInto();
        AddTaskPointElements(doc, *task);
        doc.GoOut();
    }
    doc.GoOut();
    doc.GoOut();

    std::string text(XML_DECLARATION_STORE);
    text += doc.DocumentText();
    return WriteFileAtomically(path, text) ? 1 : -1;
}
