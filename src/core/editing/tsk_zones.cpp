/*
 * Converts observation zones in both directions and words what changed. ZoneFromTsk has MapTsk
 * build the recorder's zone and say whether it is exact; an inexact one gets a note worded by
 * ZoneText. TskZoneFrom picks a file type through a chain of tests whose order matters, then lists
 * what that type cannot carry. The recorder's zone holds half-angles in tenths of a degree, the
 * file full angles in degrees, so 90° in a file is 450 here.
 */
#include "core/editing/tsk_zones.h"

#include <algorithm>
#include <cmath>

#include "core/common/format_text.h"
#include "core/editing/obs_zone_rules.h"

namespace {

constexpr std::uint32_t FULL_CIRCLE = 1800;  // tenths of a degree, a half-angle
constexpr double DEGREES_PER_TURN = 360.0;

// The fixed zones of the file's types, in metres and half-angles in tenths of a degree.
struct Shape {
    std::uint32_t r1;
    std::uint32_t a1;
    std::uint32_t r2;
    std::uint32_t a2;
};
constexpr Shape KEYHOLE{10000, 450, 500, FULL_CIRCLE};
// TskZoneFrom recognises only KEYHOLE by its figures; this shape goes back out as a CustomKeyhole
// of 20000 m, 90° and 500 m.
constexpr Shape BGA_FIXED_COURSE{20000, 450, 500, FULL_CIRCLE};
constexpr Shape BGA_ENHANCED_OPTION{10000, 900, 500, FULL_CIRCLE};
constexpr Shape BGA_START_SECTOR{5000, 900, 0, 0};
constexpr double MAT_CYLINDER_RADIUS = 1609.344;  // one statute mile
constexpr double DEFAULT_QUADRANT_ANGLE = 90.0;

std::string Distance(std::uint32_t metres) {
    // 999 gives "999 m" and 1500 gives "1.5 km".
    if (metres < 1000) return FormatText("%u m", metres);
    return FormatText("%g km", metres / 1000.0);
}

std::string Degrees(std::uint32_t tenths) {
    return FormatText("%g°", tenths / 10.0);
}

std::string SectorText(std::uint32_t radius, std::uint32_t halfAngle) {
    if (halfAngle >= FULL_CIRCLE) return "Cylinder " + Distance(radius);
    return "Sector " + Distance(radius) + " / " + Degrees(halfAngle);
}

// Radii the zone editor keeps: whole metres up to its limit.
std::uint32_t Radius(double metres) {
    // Clamping comes before rounding, so a negative radius becomes 0 instead of wrapping in the
    // unsigned cast.
    return static_cast<std::uint32_t>(
        std::lround(std::clamp(metres, 0.0, static_cast<double>(ZONE_MAX_RADIUS))));
}

// A full angle in degrees as a half-angle in tenths, at most a full circle.
std::uint32_t HalfAngle(double fullDegrees) {
    // 90 becomes 45 and then 450; 360 or more becomes 1800, which is FULL_CIRCLE.
    return static_cast<std::uint32_t>(
        std::lround(std::clamp(fullDegrees / 2.0, 0.0, 180.0) * 10.0));
}

double Turn(double degrees) {
    // fmod keeps the sign of its argument: -45 stays -45 and is lifted to 315.
    const double d = std::fmod(degrees, DEGREES_PER_TURN);
    return d < 0 ? d + DEGREES_PER_TURN : d;
}

sObsZone Symmetrical(const Shape& shape) {
    sObsZone zone{};
    zone.SetStyle(ZONE_SYMMETRICAL);
    zone.SetR1(shape.r1);
    zone.SetA1(shape.a1);
    zone.SetR2(shape.r2);
    zone.SetA2(shape.a2);
    return zone;
}

// Compares radii and angles only; the style is not looked at.
bool Has(const sObsZone& zone, const Shape& shape) {
    return zone.R1() == shape.r1 && zone.A1() == shape.a1 && zone.R2() == shape.r2 &&
           zone.A2() == shape.a2;
}

// The recorder's zone and whether it is the file's zone itself.
struct Mapped {
    sObsZone zone;
    bool exact;
};

Mapped MapTsk(const TskZone& tsk) {
    const auto value = [&tsk](const char* name, double fallback) {
        return tsk.Value(name).value_or(fallback);
    };
    // A radius is held as it is only in whole metres within the editor's limit. 500.5 would be
    // rounded to 501, so it counts as a change.
    const auto radiusHeld = [](double metres) {
        return metres >= 0 && metres <= ZONE_MAX_RADIUS && metres == std::floor(metres);
    };
    const std::string& type = tsk.type;
    if (type == "Line") {
        const double length = value("length", 0);
        // R1 keeps half the line's length: 1000 m is stored as 500, and 1001 m is inexact because
        // its half is not whole.
        sObsZone zone = Symmetrical({Radius(length / 2), 0, 0, 0});
        zone.SetLineOnly(true);
        return {zone, radiusHeld(length / 2)};
    }
    if (type == "Cylinder" || type == "MatCylinder") {
        // A MatCylinder without a radius gets 1609.344 m, which is stored as 1609 and therefore
        // reported as changed.
        const double radius = value("radius", type == "Cylinder" ? 0 : MAT_CYLINDER_RADIUS);
        return {Symmetrical({Radius(radius), FULL_CIRCLE, 0, 0}), radiusHeld(radius)};
    }
    if (type == "Sector") {
        const double radius = value("radius", 0);
        const double start = value("start_radial", 0);
        // Turn carries the span across north: radials 350 to 10 give -340, so 20, a half-angle of
        // 100 and a middle of 360, stored as 0.
        double span = Turn(value("end_radial", 0) - start);
        // Equal radials mean the whole circle, not an empty sector.
        if (span == 0) span = DEGREES_PER_TURN;
        sObsZone zone = Symmetrical({Radius(radius), HalfAngle(span), 0, 0});
        zone.SetStyle(ZONE_FIXED);
        // The remainder is taken after rounding, as a middle of 359.97° rounds to 3600 and must be
        // stored as 0.
        zone.SetA12(static_cast<std::uint32_t>(std::lround(Turn(start + span / 2) * 10)) %
                    static_cast<std::uint32_t>(DEGREES_PER_TURN * 10));
        // An inner radius cuts a hole the recorder's sectors cannot have.
        return {zone, radiusHeld(radius) && value("inner_radius", 0) == 0};
    }
    if (type == "SymmetricQuadrant") {
        const double radius = value("radius", 0);
        return {
            Symmetrical({Radius(radius), HalfAngle(value("angle", DEFAULT_QUADRANT_ANGLE)), 0, 0}),
            radiusHeld(radius)};
    }
    if (type == "CustomKeyhole") {
        const double radius = value("radius", 0);
        const double inner = value("inner_radius", 0);
        return {Symmetrical({Radius(radius), HalfAngle(value("angle", DEFAULT_QUADRANT_ANGLE)),
                             Radius(inner), FULL_CIRCLE}),
                radiusHeld(radius) && radiusHeld(inner)};
    }
    if (type == "Keyhole") return {Symmetrical(KEYHOLE), true};
    if (type == "BGAFixedCourse") return {Symmetrical(BGA_FIXED_COURSE), true};
    if (type == "BGAEnhancedOption") return {Symmetrical(BGA_ENHANCED_OPTION), true};
    if (type == "BGAStartSector") return {Symmetrical(BGA_START_SECTOR), true};
    // Never exact, since the radius is a limit the file's sector does not have; the note is given
    // each time.
    if (type == "FAISector") return {Symmetrical({FAI_SECTOR_RADIUS, 450, 0, 0}), false};
    return {Symmetrical({FALLBACK_CYLINDER_RADIUS, FULL_CIRCLE, 0, 0}), false};
}

}  // namespace

RecorderZone ZoneFromTsk(const std::optional<TskZone>& tsk) {
    if (!tsk) {
        const sObsZone zone = Symmetrical({FALLBACK_CYLINDER_RADIUS, FULL_CIRCLE, 0, 0});
        return {zone, "no zone became " + ZoneText(zone)};
    }
    const Mapped mapped = MapTsk(*tsk);
    // An empty change tells the caller that the zone was held as it is.
    if (mapped.exact) return {mapped.zone, {}};
    const std::string type = tsk->type.empty() ? "a zone without type" : tsk->type;
    return {mapped.zone, type + " became " + ZoneText(mapped.zone)};
}

FileZone TskZoneFrom(const sObsZone& zone) {
    if (zone.Style() == ZONE_NONE) return {};
    FileZone out;
    std::vector<std::string> lost;
    // A reference into the result, so each assignment below fills out.zone.
    TskZone& tsk = out.zone.emplace();
    const double r1 = zone.R1();
    const double fullAngle = std::min(zone.A1(), FULL_CIRCLE) / 10.0 * 2;
    // A second sector counts only with both a radius and an angle; a line has none, whatever R2
    // and A2 hold.
    const bool second = !zone.LineOnly() && zone.R2() != 0 && zone.A2() != 0;
    // The line flag is tested first because it overrides the angles, and KEYHOLE before the
    // general case, which would otherwise write it as a CustomKeyhole.
    if (zone.LineOnly()) {
        tsk = {"Line", {{"length", r1 * 2}}};
    } else if (Has(zone, KEYHOLE)) {
        tsk = {"Keyhole", {}};
    } else if (second && zone.A2() >= FULL_CIRCLE && zone.A1() >= FULL_CIRCLE) {
        // Of two full circles around one point the larger covers the other, so nothing is lost.
        tsk = {"Cylinder", {{"radius", static_cast<double>(std::max(zone.R1(), zone.R2()))}}};
    } else if (second && zone.A2() >= FULL_CIRCLE) {
        tsk = {"CustomKeyhole",
               {{"radius", r1}, {"angle", fullAngle}, {"inner_radius", double(zone.R2())}}};
    } else if (zone.A1() >= FULL_CIRCLE) {
        tsk = {"Cylinder", {{"radius", r1}}};
    } else if (zone.Style() == ZONE_FIXED) {
        // A middle of 0° with a half-angle of 45° gives radials 315 and 45.
        const double middle = zone.A12() / 10.0;
        tsk = {"Sector",
               {{"radius", r1},
                {"start_radial", Turn(middle - fullAngle / 2)},
                {"end_radial", Turn(middle + fullAngle / 2)}}};
    } else {
        tsk = {"SymmetricQuadrant", {{"radius", r1}, {"angle", fullAngle}}};
    }
    if (second && zone.A2() < FULL_CIRCLE)
        lost.push_back("its second sector " + SectorText(zone.R2(), zone.A2()));
    // A Sector carries its direction in its radials and circles need none; these two types are
    // written without one, so a direction must be reported.
    const bool directed = tsk.type == "CustomKeyhole" || tsk.type == "SymmetricQuadrant";
    if (directed && zone.Style() == ZONE_FIXED) lost.push_back("its fixed direction");
    // The table starts at style 1, hence the minus one; the upper bound keeps the index to the
    // named directions.
    if (directed && zone.Style() > ZONE_SYMMETRICAL && zone.Style() <= ZONE_TO_START)
        lost.push_back(FormatText("its direction \"%s\"", ZONE_DIRECTIONS[zone.Style() - 1]));
    if (zone.MaxAlt() != 0) lost.push_back(FormatText("its maximum altitude %u m", zone.MaxAlt()));
    // The zone's own text opens the note once and commas join the rest: "Sector 5 km / 45° +
    // Sector 1 km / 90° lost its second sector Sector 1 km / 90°, its maximum altitude 1200 m".
    for (const std::string& what : lost)
        out.change += (out.change.empty() ? ZoneText(zone) + " lost " : ", ") + what;
    return out;
}

std::string ZoneText(const sObsZone& zone) {
    if (zone.Style() == ZONE_NONE) return "no zone";
    if (zone.LineOnly()) return "Line " + Distance(zone.R1() * 2);
    std::string text = SectorText(zone.R1(), zone.A1());
    if (zone.Style() == ZONE_FIXED && zone.A1() < FULL_CIRCLE)
        text += " fixed at " + Degrees(zone.A12());
    if (zone.R2() != 0 && zone.A2() != 0) text += " + " + SectorText(zone.R2(), zone.A2());
    return text;
}
