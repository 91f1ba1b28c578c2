#include "core/editing/obs_zone_rules.h"

#include <algorithm>
#include <cstdint>

#include "core/common/field_text.h"

namespace {

constexpr int VIEWER_MARGIN = 50;  // pixels between the outer radius and the area's half height
// A keyhole's cylinder of 500 m under a 10 km sector scales to a dot of 3 pixels: it is drawn
// at least this large, so that it can be seen.
constexpr int MIN_INNER_RADIUS = 8;

// A field's leading digits; a field without digits, or whose digits exceed every limit, stays
// within int so the clamps below see a large value rather than a wrapped one.
std::int64_t FieldValue(const std::string& text) {
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return value;
}

std::uint32_t Clamped(std::int64_t value, std::int64_t limit, std::int64_t fallback) {
    return static_cast<std::uint32_t>(value > limit ? fallback : value);
}

}  // namespace

ZoneEntries ZoneEntriesOf(const sObsZone& zone) {
    ZoneEntries entries;
    const std::uint32_t style = zone.Style();
    if (style == ZONE_NONE)
        entries.direction = ZONE_SYMMETRICAL - 1;
    else if (style <= ZONE_DIRECTIONS.size())
        entries.direction = static_cast<int>(style) - 1;
    entries.lineOnly = zone.LineOnly();
    entries.radius1 = FormatInt(static_cast<std::int32_t>(zone.R1()));
    entries.angle1 = FormatInt(static_cast<std::int32_t>(zone.A1() / 10));
    entries.radius2 = FormatInt(static_cast<std::int32_t>(zone.R2()));
    entries.angle2 = FormatInt(static_cast<std::int32_t>(zone.A2() / 10));
    entries.angle = FormatInt(static_cast<std::int32_t>(zone.A12() / 10));
    entries.maxAlt = FormatInt(static_cast<std::int32_t>(zone.MaxAlt()));
    return entries;
}

void StoreZone(const ZoneEntries& entries, sObsZone& zone) {
    const bool known = entries.direction >= 0 &&
                       static_cast<std::size_t>(entries.direction) < ZONE_DIRECTIONS.size();
    zone.SetStyle(known ? static_cast<std::uint32_t>(entries.direction) + 1 : ZONE_NONE);
    zone.SetLineOnly(entries.lineOnly);
    std::uint32_t r1 = Clamped(FieldValue(entries.radius1), ZONE_MAX_RADIUS, ZONE_RADIUS_FALLBACK);
    zone.SetA1(Clamped(FieldValue(entries.angle1) * 10, ZONE_MAX_HALF_ANGLE * 10,
                       ZONE_MAX_HALF_ANGLE * 10));
    const std::uint32_t r2 =
        Clamped(FieldValue(entries.radius2), ZONE_MAX_RADIUS, ZONE_RADIUS_FALLBACK);
    if (r1 < r2) r1 = r2;
    zone.SetR1(r1);
    zone.SetR2(r2);
    zone.SetA2(Clamped(FieldValue(entries.angle2) * 10, ZONE_MAX_HALF_ANGLE * 10,
                       ZONE_MAX_HALF_ANGLE * 10));
    zone.SetA12(
        Clamped(FieldValue(entries.angle) * 10, ZONE_MAX_DIRECTION * 10, ZONE_MAX_DIRECTION * 10));
    zone.SetMaxAlt(Clamped(FieldValue(entries.maxAlt), ZONE_MAX_ALTITUDE, ZONE_MAX_ALTITUDE));
}

ZoneViewerGeometry ComputeZoneViewer(const sObsZone& zone, int width, int height) {
    ZoneViewerGeometry g{};
    g.cx = width / 2;
    g.cy = height / 2;
    // An area too small for the margin draws the zone as a point rather than inside out.
    g.outerRadius = std::max(g.cy - VIEWER_MARGIN, 0);
    if (zone.R2() != 0) {
        // With R1 0 the ratio is infinite and the inner sector is drawn at the outer radius.
        const float scaled = static_cast<float>(zone.R2()) / static_cast<float>(zone.R1()) *
                             static_cast<float>(g.outerRadius);
        g.innerRadius =
            scaled >= static_cast<float>(g.outerRadius) ? g.outerRadius : static_cast<int>(scaled);
        g.innerRadius = std::min(std::max(g.innerRadius, MIN_INNER_RADIUS), g.outerRadius);
    }
    g.lineOnly = zone.LineOnly();
    const ZoneSector first{static_cast<int>(zone.A1() / 10), g.outerRadius};
    const ZoneSector second{static_cast<int>(zone.A2() / 10), g.innerRadius};
    g.sectors = zone.A1() < zone.A2() ? std::array{first, second} : std::array{second, first};
    return g;
}
