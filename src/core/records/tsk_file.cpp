#include "records/tsk_file.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>

#include "common/field_text.h"
#include "common/format_text.h"
#include "records/latin1.h"
#include "records/xml_document.h"

namespace {

std::string Latin1Text(const char* utf8) {
    std::string text(utf8);
    return IsValidUtf8(text) ? Utf8ToLatin1(std::move(text)) : text;
}

// A number attribute, or none when it is missing or holds no number.
std::optional<double> Number(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    const std::string_view value = a.value();
    if (value.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
    const double number = ParseDecimalReal(value);
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::string ReadPoint(const pugi::xml_node& node, std::size_t index, TskPoint& point) {
    point.type = node.attribute("type").value();
    const pugi::xml_node waypoint = node.child("Waypoint");
    const pugi::xml_node location = waypoint.child("Location");
    const auto latitude = Number(location, "latitude");
    const auto longitude = Number(location, "longitude");
    if (!waypoint || !waypoint.attribute("name") || *waypoint.attribute("name").value() == '\0')
        return FormatText("point %zu has no waypoint name", index + 1);
    if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180)
        return FormatText("point %zu has no location within 90/180 degrees", index + 1);
    point.name = Latin1Text(waypoint.attribute("name").value());
    point.id = Latin1Text(waypoint.attribute("id").value());
    point.comment = Latin1Text(waypoint.attribute("comment").value());
    point.altitude = Number(waypoint, "altitude").value_or(0.0);
    point.latitude = *latitude;
    point.longitude = *longitude;
    if (const pugi::xml_node oz = node.child("ObservationZone")) {
        TskZone& zone = point.zone.emplace();
        zone.type = oz.attribute("type").value();
        for (pugi::xml_attribute a = oz.first_attribute(); a; a = a.next_attribute()) {
            if (std::strcmp(a.name(), "type") == 0) continue;
            if (const auto value = Number(oz, a.name())) zone.values.emplace_back(a.name(), *value);
        }
    }
    return {};
}

std::string Number(double value) {
    // Whole metres and degrees as integers, anything finer with the digits it needs.
    if (value == std::floor(value) && std::fabs(value) < 1e15) return FormatText("%.0f", value);
    return FormatText("%g", value);
}

std::string Attribute(std::string_view name, std::string_view value) {
    std::string text = " ";
    text += name;
    text += "=\"";
    AppendEscaped(text, Latin1ToUtf8(value));
    text += '"';
    return text;
}

}  // namespace

std::optional<double> TskZone::Value(std::string_view name) const {
    for (const auto& [key, value] : values)
        if (key == name) return value;
    return std::nullopt;
}

TskReadResult ParseTskText(std::string_view text) {
    TskReadResult result;
    // Entities of a document type are never expanded: only the five predefined ones and
    // character references are.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed) {
        result.problem =
            FormatText("it is no XML (%s at byte %td)", parsed.description(), parsed.offset);
        return result;
    }
    const pugi::xml_node root = doc.child("Task");
    if (!root) {
        result.problem = "it has no Task element";
        return result;
    }
    std::size_t count = 0;
    for (pugi::xml_node p = root.child("Point"); p; p = p.next_sibling("Point")) {
        if (++count > TSK_POINT_LIMIT) {
            result.problem = FormatText("it holds more than %zu points", TSK_POINT_LIMIT);
            return result;
        }
    }
    TskTask& task = result.task;
    task.type = root.attribute("type").value();
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(a.name(), "type") != 0) task.settings.emplace_back(a.name(), a.value());
    }
    for (pugi::xml_node p = root.child("Point"); p; p = p.next_sibling("Point")) {
        const std::size_t index = task.points.size();
        result.problem = ReadPoint(p, index, task.points.emplace_back());
        if (!result.problem.empty()) return result;
    }
    return result;
}

std::string TskFileText(const TskTask& task) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Task";
    text += Attribute("type", task.type);
    for (const auto& [name, value] : task.settings) text += Attribute(name, value);
    text += ">\n";
    for (const TskPoint& point : task.points) {
        text += "  <Point" + Attribute("type", point.type) + ">\n";
        text += "    <Waypoint" + Attribute("name", point.name) + Attribute("id", point.id) +
                Attribute("comment", point.comment) +
                Attribute("altitude", Number(point.altitude)) + ">\n";
        text += "      <Location" + Attribute("latitude", FormatFixed6(point.latitude)) +
                Attribute("longitude", FormatFixed6(point.longitude)) + "/>\n";
        text += "    </Waypoint>\n";
        if (point.zone) {
            text += "    <ObservationZone" + Attribute("type", point.zone->type);
            for (const auto& [name, value] : point.zone->values)
                text += Attribute(name, Number(value));
            text += "/>\n";
        }
        text += "  </Point>\n";
    }
    text += "</Task>\n";
    return text;
}
