#pragma once
// Observation zones between the recorder's fields and the task file's zone types. The recorder
// holds one sector (R1, half-angle A1) and a second one (R2, A2) around the point, or a line;
// what it cannot hold becomes the nearest zone it can, and each such change is told.

#include <optional>
#include <string>

#include "core/records/declaration.h"
#include "core/records/tsk_file.h"

// The radius an FAI sector is given: the recorder's sectors end, the file's do not.
inline constexpr std::uint32_t FAI_SECTOR_RADIUS = 10000;  // metres
// The zone a point without a zone type the recorder knows gets.
inline constexpr std::uint32_t FALLBACK_CYLINDER_RADIUS = 500;  // metres

struct RecorderZone {
    sObsZone zone;
    std::string change;  // "Keyhole became Sector 10 km / 45°"; empty when held as it is
};

struct FileZone {
    std::optional<TskZone> zone;  // none for a point without a zone
    std::string change;           // what the file cannot hold; empty when nothing
};

// The recorder's zone for a task file's zone; a missing zone gets the fallback cylinder.
RecorderZone ZoneFromTsk(const std::optional<TskZone>& tsk);

// The task file's zone for the recorder's.
FileZone TskZoneFrom(const sObsZone& zone);

// "Cylinder 500 m", "Line 1 km", "Sector 10 km / 45°", "Sector 10 km / 45° + Cylinder 500 m",
// "Sector 5 km / 30° fixed at 90°", "no zone".
std::string ZoneText(const sObsZone& zone);
