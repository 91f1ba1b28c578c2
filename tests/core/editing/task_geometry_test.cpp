/*
 * Checks the leg and task distance functions on hand-made positions. At and Task build points and
 * declarations, whose legs are compared first with printed figures and then, in the task tests,
 * with a leg the code under test measured itself. The expected kilometres fit a sphere of 6371 km
 * radius, on which one degree of latitude is 111.20 km.
 */
#include "core/editing/task_geometry.h"

#include "core/common/format_text.h"

#include <gtest/gtest.h>

namespace {

// The name is set even for a point at 0/0, so a point that is passed over is passed over for its
// position and not for an empty name.
sTaskPoint At(float latitude, float longitude) {
    sTaskPoint p{};
    p.latitude = latitude;
    p.longitude = longitude;
    p.name[0] = 'P';
    return p;
}

// Slots 1.. from the given positions (slot 0, the take-off, far away), count from their number.
sDecl Task(std::initializer_list<sTaskPoint> fromStart, sTaskPoint takeOff = At(10, 10)) {
    sDecl d{};
    d.points[0] = takeOff;
    std::size_t slot = 1;
    for (const sTaskPoint& p : fromStart) d.points[slot++] = p;
    // Start, finish and landing are not turn points: four positions give a count of 1. Fewer than
    // three would wrap the unsigned subtraction.
    d.count = static_cast<std::uint16_t>(fromStart.size() - 3);
    return d;
}

TEST(LegDistanceAndCourse, GivesTheListFigures) {
    struct Case {
        sTaskPoint from, to;
        const char* distanceKm;
        const char* course;
    };
    const Case cases[] = {
        {At(50, 20), At(50, 21), "71.47", "090"},
        {At(50, 20), At(49, 20), "111.20", "180"},
        {At(50, 20), At(50, 20), "0.00", "000"},
        {At(50, 21), At(50, 20), "71.47", "270"},
        {At(-33.5f, 151), At(-33.5f, 150), "92.72", "270"},
        {At(0, 179.5f), At(0, -179.5f), "111.20", "090"},  // across the date line
        {At(49, 20), At(50, 20), "111.20", "000"},
        {At(0, 0), At(90, 0), "10007.54", "000"},  // straight north gives no -0
    };
    // The course is checked as text as well as by range because -0 passes the range check but
    // would print as "-00".
    for (const Case& c : cases) {
        const LegFigures leg = LegDistanceAndCourse(c.from, c.to);
        EXPECT_EQ(FormatText("%4.2f", leg.distance * 0.001), c.distanceKm)
            << c.from.latitude << "," << c.from.longitude << " -> " << c.to.latitude;
        EXPECT_EQ(FormatText("%03.0f", leg.course), c.course) << c.to.longitude;
        EXPECT_GE(leg.course, 0.0f);
        EXPECT_LT(leg.course, 360.0f);
    }
}

TEST(TaskDistance, SumsTheLegsFromTheStartToTheLanding) {
    const float km = LegDistanceAndCourse(At(50, 20), At(49, 20)).distance;
    struct Case {
        const char* what;
        sDecl task;
        double expected;
    };
    const Case cases[] = {
        {"start, finish, landing", Task({At(50, 20), At(49, 20), At(49, 20)}), km},
        {"landing away from the finish", Task({At(50, 20), At(49, 20), At(50, 20)}), 2.0 * km},
        {"turn point without position passed over",
         Task({At(50, 20), At(0, 0), At(49, 20), At(49, 20)}), km},
        {"take-off leg never counts", Task({At(50, 20), At(50, 20), At(50, 20)}, At(40, 0)), 0},
        {"every point unset", Task({At(0, 0), At(0, 0), At(0, 0)}), 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(TaskDistance(c.task), c.expected, 0.5) << c.what;
}

TEST(TaskDistance, ReadsNoFurtherThanTwelveTurnPoints) {
    // Take-off, start, twelve turn points, finish and landing fill slots 0 to 15. Slot 16 lies ten
    // degrees away, so reading it as a point would make the sum non-zero, and the count of 600 has
    // to be cut to 12.
    sDecl d{};
    for (auto& p : d.points) p = At(50, 20);
    d.points[16] = At(40, 20);  // never a point
    d.count = 600;
    EXPECT_EQ(TaskDistance(d), 0.0);
    EXPECT_EQ(ListedTurnPoints(d), 12u);
}

}  // namespace
