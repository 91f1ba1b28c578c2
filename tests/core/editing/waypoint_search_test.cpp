/*
 * Checks the waypoint list's name filter, its type-ahead search and the map address of a position.
 * The filter yields indexes into the list, and the search takes such rows and answers with a place
 * among them, so the two work in sequence.
 */
#include "core/editing/waypoint_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/common/field_text.h"

namespace {

WaypointList Named(std::initializer_list<const char*> names) {
    WaypointList list;
    for (const char* name : names) {
        auto w = std::make_unique<CUPWaypoint>();
        *w = {};
        SetFieldText(w->name, name);
        list.push_back(std::move(w));
    }
    return list;
}

TEST(WaypointSearchTest, FilterKeepsStoreOrderAndCase) {
    // A 20-character name fills its field without terminator; the filter must not read past it.
    const WaypointList list =
        Named({"Hill Top", "hill", "Big Hill", "", "Hillside Airfield AB", "Valley"});
    struct Case {
        const char* filter;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4, 5}},
        {"Hill", {0, 2, 4}},
        {"hill", {1}},
        {"AB", {4}},
        {"ABC", {}},
        {"Hill Top and more than twenty", {}},
    };
    // The stale 99 and the results of earlier cases must be gone after each call: the rows are
    // replaced, not added to.
    std::vector<int> rows{99};
    for (const Case& c : cases) {
        FilterWaypoints(list, c.filter, rows);
        EXPECT_EQ(rows, c.expected) << c.filter;
    }
}

TEST(WaypointSearchTest, FirstNameStartIgnoresCaseWithinTheRows) {
    // "\xC4" and "\xE4" are the Latin-1 A and a with diaeresis.
    const WaypointList list = Named({"Airfield", "home base", "HOMER", "Home", "\xC4lm"});
    const std::vector<int> all{0, 1, 2, 3, 4};
    // The answer is a position in the rows, not in the list: "home" first fits list entry 2, which
    // is row 0 here. "Air" gives -1 because Airfield is not among these rows.
    const std::vector<int> filtered{2, 3};
    struct Case {
        const std::vector<int>* rows;
        const char* prefix;
        int expected;
    };
    const Case cases[] = {
        {&all, "HOME", 1},   {&all, "homer", 2}, {&filtered, "home", 0}, {&all, "Homes", -1},
        {&all, "\xE4lm", 4}, {&all, "", 0},      {&filtered, "Air", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNameStart(list, *c.rows, c.prefix), c.expected) << c.prefix;
}

TEST(WaypointSearchTest, MapAddressHasSixDecimalsAndTheHost) {
    // These coordinates are exact in a float, so the six decimals show no rounding. The plus sign
    // separates the two numbers and stays in front of a negative longitude.
    EXPECT_EQ(MapAddress(DEFAULT_MAP_HOST, 50.5f, 19.75f),
              "https://www.google.com/maps?z=12&t=h&q=loc:50.500000+19.750000");
    EXPECT_EQ(MapAddress("http://maps.example.org/", -33.25f, -70.5f),
              "http://maps.example.org/maps?z=12&t=h&q=loc:-33.250000+-70.500000");
}

}  // namespace
