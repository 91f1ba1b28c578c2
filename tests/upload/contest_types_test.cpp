/*
 * One JSON list with two usable entries among four feeds all the search cases, and two inputs that
 * are no list check the refusal.
 */
#include "upload/contest_types.h"

#include <gtest/gtest.h>

namespace {

TEST(ContestServiceTest, TheAircraftListKeepsEntriesWithAnIdAndIsSearchedByNameOrId) {
    const std::optional<std::vector<ContestAircraft>> list = ParseAircraftList(
        R"([{"id": 1, "name": "ASW 28", "kind": "GL", "sc_class": "Standard"},
            {"id": 0, "name": "no id"}, "not an object",
            {"id": 211, "name": "LS 8-18", "kind": "GL", "sc_class": "18 Meter"}])");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(1), (ContestAircraft{211, "LS 8-18", "GL", "18 Meter"}));

    struct Case {
        const char* search;
        std::vector<std::int64_t> ids;
    };
    // The ids come in list order: an empty search keeps both, case is ignored, and " 211 " is
    // trimmed before it matches the id.
    const Case cases[] = {
        {"", {1, 211}}, {"asw", {1}}, {" 211 ", {211}}, {"ls 8", {211}}, {"x", {}}};
    for (const Case& c : cases) {
        std::vector<std::int64_t> ids;
        for (const ContestAircraft& aircraft : SearchAircraft(*list, c.search))
            ids.push_back(aircraft.id);
        EXPECT_EQ(ids, c.ids) << c.search;
    }
    // No list differs from an empty one.
    EXPECT_FALSE(ParseAircraftList(R"({"detail": "no list"})"));
    EXPECT_FALSE(ParseAircraftList("<html>"));
}

}  // namespace
