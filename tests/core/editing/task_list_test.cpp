/*
 * Checks the texts shown for a task in a list row and the storing of an edited task in the list.
 * Task builds a declaration from point names in slot order, leaving all positions at zero unless a
 * test sets them.
 */
#include "core/editing/task_list.h"

#include "core/common/field_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

sDecl Task(const char* name, const std::vector<std::string>& points) {
    sDecl d{};
    SetFieldText(d.taskName, name);
    for (std::size_t i = 0; i < points.size(); ++i) SetFieldText(d.points[i].name, points[i]);
    // Take-off, start, finish and landing are not counted, so six names give 2. At least four
    // names are needed, or the subtraction wraps.
    d.count = static_cast<std::uint16_t>(points.size() - 4);
    return d;
}

TEST(TaskRowTexts, ShowIdNameDistanceCountAndPoints) {
    sDecl alps = Task("Alps", {"Home", "A", "B", "C", "D", "Home"});
    // Only slots 1 and 2 get a position, one degree of latitude apart, which gives the 111.20 km;
    // the remaining points at 0/0 add nothing. The points column runs from start to finish, so
    // both "Home" entries are left out.
    alps.points[1].latitude = 46;
    alps.points[2].latitude = 47;
    const auto first = TaskRowTexts(alps, 0);
    EXPECT_EQ(first[TASK_COL_ID], "1  ");
    EXPECT_EQ(first[TASK_COL_NAME], "Alps");
    EXPECT_EQ(first[TASK_COL_DISTANCE], "111.20 Km");
    EXPECT_EQ(first[TASK_COL_POINT_COUNT], "2");
    EXPECT_EQ(first[TASK_COL_POINTS], "A;B;C;D;");

    // The row index is zero-based and the shown ID one higher, padded to three characters when
    // shorter.
    const auto later = TaskRowTexts(Task("", {"", "", "", ""}), 1233);
    EXPECT_EQ(later[TASK_COL_ID], "1234");
    EXPECT_EQ(later[TASK_COL_DISTANCE], " 0.00 Km");  // every point at 0 deg / 0 deg
    EXPECT_EQ(later[TASK_COL_POINTS], ";;");
}

TEST(TaskRowTexts, NamesAsLongAsTheirFieldsStayWithinIt) {
    sDecl d = Task("", {"", "", "", ""});
    // Filling every byte leaves no terminator, so the reader has to stop at the field's size or it
    // would run into the data behind it.
    std::memset(d.taskName, 'N', sizeof d.taskName);
    std::memset(d.points[1].name, 'S', sizeof d.points[1].name);
    const auto texts = TaskRowTexts(d, 0);
    EXPECT_EQ(texts[TASK_COL_NAME], std::string(30, 'N'));
    EXPECT_EQ(texts[TASK_COL_POINTS], std::string(20, 'S') + ";;");
}

TEST(AcceptTask, StripsTheNameAndAppendsOrReplaces) {
    TaskList tasks;
    tasks.push_back(std::make_unique<sDecl>(Task("Old", {"T", "S", "F", "L"})));

    sDecl working = Task("", {"T", "S", "P1", "P2", "P3", "P4", "F", "L"});
    // A name of nothing but blanks is refused and the list stays as it was.
    for (const char* blank : {"", "   ", " \t "}) {
        EXPECT_FALSE(AcceptTask(tasks, -1, working, blank));
        EXPECT_EQ(tasks.size(), 1u);
    }
    // Index -1 appends. Only the outer blanks go, the one inside "Alps 300" stays.
    ASSERT_TRUE(AcceptTask(tasks, -1, working, "  Alps 300 "));
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(FieldText(tasks[1]->taskName), "Alps 300");
    EXPECT_EQ(tasks[1]->count, 4);

    sDecl edited = *tasks[0];
    // The changed count shows that the whole record is replaced, not just its name.
    edited.count = 1;
    ASSERT_TRUE(AcceptTask(tasks, 0, edited, "Renamed"));
    EXPECT_EQ(tasks.size(), 2u);
    EXPECT_EQ(FieldText(tasks[0]->taskName), "Renamed");
    EXPECT_EQ(tasks[0]->count, 1);
}

}  // namespace
