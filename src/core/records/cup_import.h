#pragma once
// Import of CUP files: comma-separated waypoints, optionally followed by tasks after a
// "Related Tasks" line.

#include <filesystem>
#include <string_view>

#include "records/store.h"

// Appends every waypoint line of the file to `store.waypoints` and each task to `tasks` (the
// caller decides whether they join the store). Task points are looked up among all waypoints
// of the store, this import's included. Returns the number of waypoint lines imported, or -1
// when the file cannot be opened (nothing changes then).
int ImportCupFile(const std::filesystem::path& path, WaypointStore& store, TaskList& tasks);

// Metres of a CUP distance: "500m", "3km", "2nm" or a bare number of metres; the leading
// decimal integer counts, so "1.5km" is 1000.
int ParseCupDistance(std::string_view text);
