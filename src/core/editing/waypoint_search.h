#pragma once
// The waypoints dialog's rules: which waypoints a search text shows, which row a name
// preselects, and the web map address of a position.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/store.h"

// The map service used when the profile names none.
inline constexpr char DEFAULT_MAP_HOST[] = "https://www.google.com";

// Store indexes, in store order, of the waypoints whose name contains `filter` (compared
// case-sensitively); every waypoint when `filter` is empty. `rows` is replaced, so a caller
// that refilters on each keystroke keeps its capacity.
void FilterWaypoints(const WaypointList& list, std::string_view filter, std::vector<int>& rows);

// The first position in `rows` whose waypoint name begins with `prefix`, ignoring the case of
// Latin-1 letters; -1 when there is none.
int FindNameStart(const WaypointList& list, std::span<const int> rows, std::string_view prefix);

// "<host>/maps?z=12&t=h&q=loc:<lat>+<lon>", each coordinate with six decimals and a decimal
// point whatever the locale.
std::string MapAddress(std::string_view host, float latitude, float longitude);
