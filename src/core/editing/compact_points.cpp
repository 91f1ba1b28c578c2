/*
 * Filters the named turn points out of a snapshot of the record and closes the gap before finish
 * and landing.
 */
#include "core/editing/compact_points.h"

#include <algorithm>

void CompactPoints(sDecl& decl) {
    const sDecl old = decl;
    const std::size_t count = std::min<std::size_t>(old.count, MAX_TURN_POINTS);
    constexpr std::size_t FIRST_TURN_SLOT = 2;
    std::size_t kept = 0;
    for (std::size_t slot = FIRST_TURN_SLOT; slot < FIRST_TURN_SLOT + count; ++slot) {
        if (old.points[slot].name[0] == '\0') continue;
        decl.points[FIRST_TURN_SLOT + kept] = old.points[slot];
        ++kept;
    }
    // With count 4 and one unnamed turn point, the finish goes from slot 6 to 5, the landing from
    // 7 to 6.
    decl.points[kept + 2] = old.points[count + 2];  // finish
    decl.points[kept + 3] = old.points[count + 3];  // landing
    decl.count = static_cast<std::uint16_t>(kept);
}
