#pragma once
// The observation zone editor's rules: what its fields show for a zone, how their texts are
// stored back into the zone, and the schematic its viewer draws.

#include <array>
#include <string>

#include "core/records/declaration.h"

// The direction list, in order; item i is Style i + 1.
inline constexpr std::array<const char*, 5> ZONE_DIRECTIONS = {
    "Fixed value", "Symetrical", "To next point", "To previous point", "To start point"};

inline constexpr int ZONE_MAX_RADIUS = 99000;      // metres
inline constexpr int ZONE_RADIUS_FALLBACK = 1000;  // a radius above the limit is stored as this
inline constexpr int ZONE_MAX_HALF_ANGLE = 180;    // degrees
inline constexpr int ZONE_MAX_DIRECTION = 360;     // degrees
// maxAlt has 14 bits: higher entries are held at the top rather than wrapped.
inline constexpr int ZONE_MAX_ALTITUDE = 16383;  // metres

// The editor's controls: the selected direction (-1 for none) and the texts of its fields
// (angles in whole degrees).
struct ZoneEntries {
    int direction = -1;
    bool lineOnly = false;
    std::string radius1;
    std::string angle1;
    std::string radius2;
    std::string angle2;
    std::string angle;  // the fixed direction
    std::string maxAlt;
};

// What the editor shows when it opens on `zone`: Style 0 shows "Symetrical", a Style the list
// does not offer shows no direction; angles are cut to whole degrees.
ZoneEntries ZoneEntriesOf(const sObsZone& zone);

// Writes the controls into `zone`: each field's leading digits (none read 0), radii above
// 99000 m as 1000 m, angles above their range at the range's top, R1 raised to R2, angles in
// tenths of a degree. Bits outside the fields stay.
void StoreZone(const ZoneEntries& entries, sObsZone& zone);

// One sector of the schematic: `halfAngle` degrees each side of the axis pointing down.
struct ZoneSector {
    int halfAngle;
    int radius;  // pixels
};

// The schematic in a drawing area of width x height pixels, the leg pointing up from the
// centre. R1 is always drawn at the outer radius and R2 in proportion to it.
struct ZoneViewerGeometry {
    int cx;
    int cy;
    int outerRadius;
    int innerRadius;
    bool lineOnly;  // a horizontal line of the outer radius each side instead of sectors
    std::array<ZoneSector, 2> sectors;  // in painting order, the narrower first
};

ZoneViewerGeometry ComputeZoneViewer(const sObsZone& zone, int width, int height);
