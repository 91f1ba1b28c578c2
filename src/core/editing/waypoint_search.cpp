/*
 * Searches the waypoint list by name and builds a map address. FilterWaypoints turns a search text
 * into store indexes; FindNameStart walks such rows and returns a position in them, not a store
 * index. The filter compares exact bytes, while the prefix search folds case.
 */
#include "core/editing/waypoint_search.h"

#include <algorithm>

#include "core/common/field_text.h"

namespace {

// Latin-1 upper-case letters, ASCII and accented (0xC0-0xDE without the multiplication sign),
// to their lower-case forms.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    // Ä, 0xC4, becomes ä, 0xE4. Without the exception the multiplication sign 0xD7 would turn into
    // the division sign 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    return c;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
    // std::equal reads as many characters of text as prefix has, so a shorter text must be refused
    // first.
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return FoldCase(static_cast<unsigned char>(a)) == FoldCase(static_cast<unsigned char>(b));
    });
}

}  // namespace

void FilterWaypoints(const WaypointList& list, std::string_view filter, std::vector<int>& rows) {
    rows.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (filter.empty() || WaypointName(*list[i]).find(filter) != std::string_view::npos)
            rows.push_back(static_cast<int>(i));
    }
}

int FindNameStart(const WaypointList& list, std::span<const int> rows, std::string_view prefix) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int index = rows[row];
        // An index outside the list is passed over, so rows made for a longer list cause no read
        // past its end.
        if (index < 0 || static_cast<std::size_t>(index) >= list.size()) continue;
        if (StartsWithFolded(WaypointName(*list[static_cast<std::size_t>(index)]), prefix))
            return static_cast<int>(row);
    }
    return -1;
}

std::string MapAddress(std::string_view host, float latitude, float longitude) {
    // A host given with a closing slash must not double the path's own.
    while (!host.empty() && host.back() == '/') host.remove_suffix(1);
    std::string address(host);
    address += "/maps?z=12&t=h&q=loc:";
    // Latitude 47.5 and longitude 19 end the address with "47.500000+19.000000".
    address += FormatFixed6(latitude);
    address += '+';
    address += FormatFixed6(longitude);
    return address;
}
