#include "core/records/tsk_file.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/records/latin1.h"
#include "core/records/xml_document.h"

namespace {

std::string Latin1Text(const char* utf8) {
    std::string text(utf8);
    return IsValidUtf8(text) ? Utf8ToLatin1(std::move(text)) : text;
}

// A decimal number: an optional sign, digits and an optional fraction, nothing else (no
// exponent, no comma, no hexadecimal, no minutes); spaces around it are allowed.
std::optional<double> DecimalNumber(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// An attribute that must be a decimal number when it is there.
struct NumberRead {
    std::optional<double> value;  // none when the attribute is missing
    std::string problem;          // why it is no number; empty when it is one or missing
};

// A file's value in a message: its start, control characters as "?", so that it stays one
// short line.
std::string Shown(std::string_view value) {
    constexpr std::size_t SHOWN_LENGTH = 24;
    std::string text(value.substr(0, SHOWN_LENGTH));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return value.size() > SHOWN_LENGTH ? text + "..." : text;
}

NumberRead Number(const pugi::xml_node& node, const char* name, std::size_t index) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return {};
    if (const auto value = DecimalNumber(a.value())) return {value, {}};
    return {std::nullopt, FormatText("point %zu: %s \"%s\" is no decimal number", index + 1, name,
                                     Shown(a.value()).c_str())};
}

// The zone attributes that are numbers, the range each may take, and which zone types cannot
// do without them: a zone missing one would be read as one of 0 m or 0°.
struct ZoneNumber {
    const char* name;
    double lowest;
    double highest;
    std::array<std::string_view, 4> neededBy;  // empty names fill the rest
};
constexpr double MOST_METRES = 1e9;
constexpr double MOST_DEGREES = 360;
const ZoneNumber ZONE_NUMBERS[] = {
    {"length", 0, MOST_METRES, {"Line"}},
    {"radius", 0, MOST_METRES, {"Cylinder", "Sector", "SymmetricQuadrant", "CustomKeyhole"}},
    {"inner_radius", 0, MOST_METRES, {}},
    {"start_radial", -MOST_DEGREES, MOST_DEGREES, {"Sector"}},
    {"end_radial", -MOST_DEGREES, MOST_DEGREES, {"Sector"}},
    {"angle", 0, MOST_DEGREES, {}},
};

std::string ReadZone(const pugi::xml_node& oz, std::size_t index, TskZone& zone) {
    zone.type = oz.attribute("type").value();
    for (const ZoneNumber& number : ZONE_NUMBERS) {
        const NumberRead read = Number(oz, number.name, index);
        if (!read.problem.empty()) return read.problem;
        if (!read.value) {
            for (const std::string_view type : number.neededBy)
                if (!type.empty() && type == zone.type)
                    return FormatText("point %zu: its %s zone has no %s", index + 1,
                                      zone.type.c_str(), number.name);
            continue;
        }
        if (*read.value < number.lowest || *read.value > number.highest)
            return FormatText("point %zu: %s %s is not within %.0f to %.0f", index + 1, number.name,
                              Shown(oz.attribute(number.name).value()).c_str(), number.lowest,
                              number.highest);
    }
    // In the file's order; attributes of other planners are kept when they are numbers.
    for (pugi::xml_attribute a = oz.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(a.name(), "type") == 0) continue;
        if (const auto value = DecimalNumber(a.value())) zone.values.emplace_back(a.name(), *value);
    }
    return {};
}

std::string ReadPoint(const pugi::xml_node& node, std::size_t index, TskPoint& point) {
    point.type = node.attribute("type").value();
    const pugi::xml_node waypoint = node.child("Waypoint");
    const pugi::xml_node location = waypoint.child("Location");
    if (!waypoint || !waypoint.attribute("name") || *waypoint.attribute("name").value() == '\0')
        return FormatText("point %zu has no waypoint name", index + 1);
    const NumberRead latitude = Number(location, "latitude", index);
    const NumberRead longitude = Number(location, "longitude", index);
    const NumberRead altitude = Number(waypoint, "altitude", index);
    for (const NumberRead* read : {&latitude, &longitude, &altitude})
        if (!read->problem.empty()) return read->problem;
    if (!latitude.value || !longitude.value || std::fabs(*latitude.value) > 90 ||
        std::fabs(*longitude.value) > 180)
        return FormatText("point %zu has no location within 90/180 degrees", index + 1);
    point.name = Latin1Text(waypoint.attribute("name").value());
    point.id = Latin1Text(waypoint.attribute("id").value());
    point.comment = Latin1Text(waypoint.attribute("comment").value());
    point.altitude = altitude.value.value_or(0.0);
    point.latitude = *latitude.value;
    point.longitude = *longitude.value;
    if (const pugi::xml_node oz = node.child("ObservationZone"))
        return ReadZone(oz, index, point.zone.emplace());
    return {};
}

// UTF-16 (and UTF-32) files start with a byte-order mark or a NUL beside the first "<"; all
// others are read as UTF-8, whose bytes that are not UTF-8 are kept as they are.
pugi::xml_encoding EncodingOf(std::string_view text) {
    const bool wide = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
                      (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0'));
    return wide ? pugi::encoding_auto : pugi::encoding_utf8;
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
        text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype, EncodingOf(text));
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
