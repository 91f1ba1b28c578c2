#pragma once
// The waypoint and task store: the user's waypoints and prepared tasks, kept in "tasks.xml" in
// the data folder.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/common/file_result.h"
#include "core/records/declaration.h"

inline constexpr const char* STORE_FILE_NAME = "tasks.xml";

// A waypoint. Its first 60 bytes have the layout of a task point with an empty zone, so a
// point is made by copying them and then setting the zone. Texts are NUL-padded Latin-1; a
// text as long as its field has no terminator.
struct CUPWaypoint {
    float longitude;  // degrees, east positive
    float latitude;   // degrees, north positive
    char name[20];
    std::uint8_t zero[32];
    char code[32];
    char country[32];
    char elevation[16];  // as supplied, unit included ("504.0m")
    char description[128];
};
static_assert(sizeof(CUPWaypoint) == 268);
static_assert(offsetof(CUPWaypoint, longitude) == offsetof(sTaskPoint, longitude));
static_assert(offsetof(CUPWaypoint, latitude) == offsetof(sTaskPoint, latitude));
static_assert(offsetof(CUPWaypoint, name) == offsetof(sTaskPoint, name));
static_assert(offsetof(CUPWaypoint, zero) == 28);
static_assert(offsetof(CUPWaypoint, code) == 60);
static_assert(offsetof(CUPWaypoint, country) == 92);
static_assert(offsetof(CUPWaypoint, elevation) == 124);
static_assert(offsetof(CUPWaypoint, description) == 140);

using WaypointList = std::vector<std::unique_ptr<CUPWaypoint>>;
using TaskList = std::vector<std::unique_ptr<sDecl>>;

// Both lists keep insertion order. Waypoint names need not be unique and may be empty; a task
// uses only its name, count and point slots, the points being copies taken when it was built.
struct WaypointStore {
    WaypointList waypoints;
    TaskList tasks;
};

// The name of a waypoint (at most 20 bytes, without the padding).
std::string_view WaypointName(const CUPWaypoint& waypoint);

// The first waypoint of `list` whose name equals `name` exactly, or null.
CUPWaypoint* FindWaypoint(const WaypointList& list, std::string_view name);

// FindWaypoint for many look-ups: a hash from name to the first waypoint of that name. The
// waypoints must outlive the index; waypoints appended to the list are added with Add.
class WaypointIndex {
public:
    explicit WaypointIndex(const WaypointList& list);
    // Keeps an earlier waypoint of the same name.
    void Add(CUPWaypoint& waypoint);
    CUPWaypoint* Find(std::string_view name) const;

private:
    std::unordered_map<std::string_view, CUPWaypoint*> byName_;
};

// A task point made from a waypoint: its first 60 bytes, with an empty zone.
sTaskPoint TaskPointFrom(const CUPWaypoint& waypoint);

// Whether two tasks are the same: the same name, and the same points (name, place and zone) in
// the same slots. What else the records hold is not the task.
bool SameTask(const sDecl& a, const sDecl& b);

// Appends the waypoints and tasks of the store file to `store`. 1 when the file was loaded, -1
// when there is no such file, 0 when it exists but cannot be read or is no store: nothing is
// added then, and `problem` (when given) says why.
int LoadStore(WaypointStore& store, const std::filesystem::path& path,
              std::string* problem = nullptr);

// What start-up did about a store file that could not be loaded.
struct StoreRescue {
    std::string problem;           // why it could not be loaded; empty when nothing was wrong
    std::filesystem::path keptAs;  // where it was moved
    std::string moveError;         // why it could not be moved; empty when it was
};

// Start-up's load. A file that exists but cannot be loaded is the user's data that a later save
// would destroy: it is moved aside as "<name>.unreadable-YYYYMMDD-HHMMSS" (the local time `now`)
// and the store starts empty. Behind a symbolic link, the file the link leads to is moved.
StoreRescue OpenStore(WaypointStore& store, const std::filesystem::path& path, std::time_t now);

// The one-line message that tells the user of a rescue; empty when there was none.
std::string StoreRescueMessage(const std::filesystem::path& path, const StoreRescue& rescue);

// The store file's text: each waypoint name once (the first of that name; no empty names),
// then the tasks.
std::string StoreFileText(const WaypointStore& store);

// Replaces the store file atomically: each waypoint name once (the first of that name; no
// empty names), then the tasks. When the new file cannot be written the old one is left as it
// was (errno set too).
FileResult SaveStore(const WaypointStore& store, const std::filesystem::path& path);
