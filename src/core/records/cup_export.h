#pragma once
// CUP files written from the store: the waypoints, then the tasks after the "Related Tasks"
// line, each with an ObsZone line per point with a zone. The CUP import reads such a file back
// to the same records, but for what the form cannot hold, which CupExportLosses names.

#include <string>
#include <vector>

#include "core/records/store.h"

// The file's text, UTF-8 with CR LF line ends: a header line, the waypoints in the given order,
// then the tasks with the names of their points (take-off to landing). Coordinates carry one
// count of minute decimals throughout, the fewest (at least three) that read every one back.
std::string CupFileText(const std::vector<const CUPWaypoint*>& waypoints,
                        const std::vector<const sDecl*>& tasks);

// What the CUP form loses of `task`: a take-off zone (zones start at the start point), angles
// finer than a degree, a maximum altitude, a direction the form does not have, a task name
// longer than the import keeps, a line break or "Related Tasks" in its name (as
// CupWaypointLosses). One sentence each; none when nothing is lost.
std::vector<std::string> CupExportLosses(const sDecl& task);

// What the CUP form changes of `waypoints`: line breaks in their texts become spaces, and
// "Related Tasks", which opens the task section wherever it stands, "Related tasks" (quotes are
// doubled and read back). One sentence per waypoint; none when nothing changes.
std::vector<std::string> CupWaypointLosses(const std::vector<const CUPWaypoint*>& waypoints);
