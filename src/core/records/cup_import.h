#pragma once
// Import of CUP files: comma-separated waypoints, optionally followed by tasks after a
// "Related Tasks" line.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/store.h"

// The longest CUP line read, its line end included. A waypoint line keeps at most a 128-byte
// description and a few short fields, a task line names at most 16 points of 20 characters
// that count; 64 KB leaves room for any real line with long texts in fields that are not read,
// and a longer line is no CUP line at all.
inline constexpr std::size_t CUP_LINE_LIMIT = 64 * 1024;

// What an import left out, and why it imported nothing.
struct CupImportReport {
    // Waypoint lines without a name, or whose coordinates are no possible position.
    std::size_t impossibleWaypoints = 0;
    std::size_t overLongLines = 0;  // longer than CUP_LINE_LIMIT
    // Task zones whose style is not one of the CUP form's 0 to 4: those points have no zone.
    std::size_t unknownZoneStyles = 0;
    // Tasks the store holds already (SameTask): they are not handed back.
    std::size_t storedTasks = 0;
    // Waypoint and task names with letters outside Latin-1, written with the nearest ones.
    std::size_t changedNames = 0;
    std::string problem;  // why nothing was imported; empty otherwise
};

// Appends the file's waypoints to `store.waypoints` and its tasks to `tasks` (the caller
// decides whether they join the store). Lines may end in CR, LF or CR LF. Task points are
// looked up among all waypoints of the store, this import's included. Returns the number of
// waypoints imported, or -1 when the file cannot be read, is no regular file, holds NUL bytes
// or has no readable waypoint line: nothing changes then. `report`, when given, says why and
// what was skipped.
int ImportCupFile(const std::filesystem::path& path, WaypointStore& store, TaskList& tasks,
                  CupImportReport* report = nullptr);

// One sentence for each kind of line the import left out; none when it left nothing out.
std::vector<std::string> CupImportNotes(const CupImportReport& report);

// Metres of a CUP distance, rounded: "500m", "1.5km", "2nm", "3ml" (statute miles), "800ft" or a
// bare number of metres; the leading decimal number counts, and no number gives 0.
int ParseCupDistance(std::string_view text);
