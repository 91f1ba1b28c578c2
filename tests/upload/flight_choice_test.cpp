/*
 * Checks two decisions made before a flight is sent: which contest aircraft a glider type means,
 * and whether the file's pilot differs from the account's. Both run over tables of cases and then
 * compare one full message.
 */
#include "upload/flight_choice.h"

#include "upload/upload_fixture.h"

namespace {

// Chosen for its near misses: one name that begins another, two variants of the Ventus 3, and one
// name listed twice with different classes.
const std::vector<ContestAircraft> AIRCRAFT = {
    {56, "ASW 28", "GL", "Standard"},    {57, "ASW 28-18", "GL", "18m"},
    {60, "Discus 2b", "GL", "Standard"}, {61, "LS 8-18", "GL", "18m"},
    {62, "Ventus 3T", "MG", "15m"},      {63, "Ventus 3M", "MG", "18m"},
    {64, "Duo Discus", "GL", "Double"},  {65, "Duo Discus", "GL", "Club"},
};

TEST(FlightChoiceTest, AGliderTypeGoesAsTheOneAircraftOfItsNameAndOtherwiseAsks) {
    struct Case {
        const char* type;
        std::int64_t id;
        std::vector<std::int64_t> candidates;
    };
    // An id of 0 means no single match. Candidates are given only when several fit; no fit at all,
    // as for Arcus M, leaves them empty too.
    const Case cases[] = {
        {"Discus 2b", 60, {}},       {"DISCUS-2B", 60, {}},
        {"LS8-18", 61, {}},          {"ASW 28", 56, {}},  // not the ASW 28-18 that holds its name
        {"Ventus 3", 0, {62, 63}},                        // a T or an M: the pilot says
        {"Duo Discus", 0, {64, 65}},                      // two of one name
        {"Arcus M", 0, {}},          {"", 0, {}},
    };
    for (const Case& c : cases) {
        const AircraftMatch match = MatchAircraft(AIRCRAFT, QString::fromUtf8(c.type));
        EXPECT_EQ(match.id, c.id) << c.type;
        std::vector<std::int64_t> candidates;
        for (const ContestAircraft& aircraft : match.candidates) candidates.push_back(aircraft.id);
        EXPECT_EQ(candidates, c.candidates) << c.type;
        // A reason is due exactly when no aircraft was settled on.
        EXPECT_EQ(NoAircraftReason({{}, QString::fromUtf8(c.type), {}}, match).isEmpty(), c.id > 0)
            << c.type;
    }
    EXPECT_EQ(NoAircraftReason({{}, "Ventus 3", {}}, MatchAircraft(AIRCRAFT, "Ventus 3")),
              "its glider type \"Ventus 3\" may be Ventus 3T (62) or Ventus 3M (63)");
}

TEST(FlightChoiceTest, APilotIsTheAccountsWhateverTheCaseOrderAndInitials) {
    struct Case {
        const char* file;
        const char* account;
        bool warned;
    };
    // An initial matches a full first name, so A. Example passes for Anna Example, but A. Sample
    // fails on the surname. An additional name, as in Anna Maria, does warn.
    const Case cases[] = {
        {"Anna Example", "Anna Example", false},
        {"EXAMPLE, Anna", "Anna Example", false},
        {"A. Example", "Anna Example", false},
        {"Anna Example", "Ben Sample", true},
        {"Anna Maria Example", "Anna Example", true},
        {"A. Sample", "Anna Example", true},
        {"", "Anna Example", false},  // unknown: nothing to say
        {"Anna Example", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!PilotWarning(c.file, c.account).isEmpty(), c.warned)
            << c.file << " / " << c.account;
    }
    EXPECT_EQ(PilotWarning("Ben Sample", "Anna Example"),
              "the file names the pilot Ben Sample, but the flight goes to the account of Anna "
              "Example");
}

}  // namespace
