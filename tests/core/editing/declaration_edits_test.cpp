/*
 * Checks the edits made to a whole declaration record: taking over a task, clearing the task or
 * the header, copying the header, and storing its texts and date. Most tests fill the header with
 * a known byte, make one edit and compare byte ranges with a copy taken before or with a zeroed
 * record. This shows both what an edit changes and what it must leave alone.
 */
#include "core/editing/declaration_edits.h"

#include "core/common/field_text.h"
#include "core/editing/point_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A declaration with every header byte set and `turnPoints` named turn points with zones.
sDecl Declared(std::size_t turnPoints, char fill) {
    sDecl d{};
    // The fill also overwrites the count, so the count has to be set afterwards. It reaches every
    // header byte only as long as the points come after all header fields in the record.
    std::memset(&d, fill, offsetof(sDecl, points));
    d.count = static_cast<std::uint16_t>(turnPoints);
    for (std::size_t slot = 0; slot < turnPoints + 4; ++slot) {
        SetFieldText(d.points[slot].name, std::string(1, char('A' + slot)));
        d.points[slot].latitude = 50;
        d.points[slot].zone.SetStyle(ZONE_FIXED);
    }
    return d;
}

// Compares the bytes from `from` up to but not including `to`, so the offset of the next field can
// serve as the end.
bool SameBytes(const void* a, const void* b, std::size_t from, std::size_t to) {
    return std::memcmp(static_cast<const char*>(a) + from, static_cast<const char*>(b) + from,
                       to - from) == 0;
}

TEST(SelectTask, TakesPointsCountAndNameAndKeepsTheRest) {
    sDecl decl = Declared(6, 'x');
    const sDecl before = decl;
    sDecl task{};
    SetFieldText(task.taskName, "Ridge run");
    task.count = 1;
    std::size_t slot = 0;
    for (const char* name : {"T", "S", "P", "F", "L"}) SetFieldText(task.points[slot++].name, name);

    SelectTask(decl, task);
    EXPECT_EQ(FieldText(decl.taskName), "Ridge run");
    EXPECT_EQ(decl.count, 1);
    EXPECT_EQ(FieldText(decl.points[4].name), "L");
    EXPECT_EQ(FieldText(decl.points[5].name), "");  // all sixteen slots come from the task
    // With one turn point the finish is in slot 3, and it gets the finish line's default zone.
    EXPECT_EQ(ZoneSummaryText(decl.points[3].zone), "L / 3000");  // it had no zones
    EXPECT_TRUE(SameBytes(&decl, &before, 0, offsetof(sDecl, taskName)));
    // Together with the range above, this leaves out the task name, which the edit replaces.
    EXPECT_TRUE(SameBytes(&decl, &before, offsetof(sDecl, reserved202), offsetof(sDecl, count)));
}

TEST(ClearTask, LeavesFourEmptyTurnPointsWithDefaultZones) {
    sDecl decl = Declared(6, 'x');
    ClearTask(decl);
    EXPECT_EQ(decl.count, 4);
    for (const PointRow& row : PointListRows(decl)) EXPECT_EQ(row.cells[POINT_COL_NAME], "");
    EXPECT_EQ(ZoneSummaryText(decl.points[2].zone), "S / 500 / 180");
    // Four turn points take slots 0 to 7 with finish and landing, so slot 9 lies past the landing
    // and gets no zone.
    EXPECT_EQ(decl.points[9].zone.Style(), ZONE_NONE);
    EXPECT_EQ(decl.pilotName[0], 'x');
}

TEST(ClearHeader, ClearsEveryHeaderByteButTheCount) {
    sDecl decl = Declared(6, 'x');
    const sDecl before = decl;
    ClearHeader(decl);
    const sDecl zero{};
    EXPECT_TRUE(SameBytes(&decl, &zero, 0, offsetof(sDecl, count)));
    // The count sits between the two compared ranges and must still be 6, since the points that it
    // describes stay in place.
    EXPECT_TRUE(SameBytes(&decl, &zero, offsetof(sDecl, reserved212), offsetof(sDecl, points)));
    EXPECT_EQ(decl.count, 6);
    EXPECT_TRUE(SameBytes(&decl, &before, offsetof(sDecl, points), sizeof decl));
}

TEST(CopyHeader, TakesTheFirst202BytesOfTheOtherRecord) {
    const sDecl taskA = Declared(2, 'a');
    sDecl taskB = Declared(5, 'b');
    const sDecl before = taskB;
    CopyHeader(taskB, taskA);
    // The different fill bytes of the two records show for each header byte which record it came
    // from.
    EXPECT_TRUE(SameBytes(&taskB, &taskA, 0, COPIED_HEADER_BYTES));
    EXPECT_TRUE(SameBytes(&taskB, &before, COPIED_HEADER_BYTES, sizeof taskB));
}

TEST(HeaderTexts, FillTheirFieldsWithoutSpillingOver) {
    sDecl decl{};
    HeaderTexts texts = {"Jan Novak", "Eva", "ASW 28", "OK-1234-ABCD", "Club", "AB12", "Alps"};
    texts[HEADER_PILOT] += std::string(40, '.');  // longer than its 34-byte field
    StoreHeaderTexts(decl, texts);
    const HeaderTexts back = ReadHeaderTexts(decl);
    EXPECT_EQ(back[HEADER_REGISTRATION], "OK-1234-ABCD");
    EXPECT_EQ(back[HEADER_COMP_ID], "AB12");
    EXPECT_EQ(back[HEADER_CLASS], "Club");
    // The text is cut at 34 characters without a terminator. The other fields reading back whole
    // shows that the excess did not run into them.
    EXPECT_EQ(back[HEADER_PILOT], texts[HEADER_PILOT].substr(0, 34));
    EXPECT_EQ(back[HEADER_CO_PILOT], "Eva");
    EXPECT_EQ(back[HEADER_TASK_NAME], "Alps");
    EXPECT_EQ(FieldText(decl.gliderId), "OK-1234-ABCD");
}

TEST(DeclarationDate, ShowsAndStoresYearsSince2000) {
    struct Case {
        std::uint16_t year;
        std::uint8_t month, day;
        const char* text;
        std::optional<CalendarDate> picker;
    };
    // The stored year is always added to 2000, so 15 gives 2015 and 2000 gives 4000. The text
    // shows even impossible dates, while the picker date is empty for them and for year 0.
    const Case cases[] = {
        {15, 6, 15, "2015-06-15", CalendarDate{2015, 6, 15}},
        {2000, 1, 1, "4000-01-01", CalendarDate{4000, 1, 1}},
        {2024, 2, 29, "4024-02-29", CalendarDate{2024, 2, 29}},  // a full year stays as it is
        {0, 6, 15, "2000-06-15", std::nullopt},                  // no year: today
        {23, 2, 30, "2023-02-30", std::nullopt},                 // no such day: today
        {23, 13, 1, "2023-13-01", std::nullopt},
    };
    for (const Case& c : cases) {
        sDecl decl{};
        decl.year = c.year;
        decl.month = c.month;
        decl.day = c.day;
        EXPECT_EQ(DeclarationDateText(decl), c.text);
        const auto picker = DeclarationPickerDate(decl);
        // Stopping here on a mismatch keeps the checks below from reading an expected date that is
        // not there.
        ASSERT_EQ(picker.has_value(), c.picker.has_value()) << c.text;
        if (picker) {
            EXPECT_EQ(picker->year, c.picker->year);
            EXPECT_EQ(picker->month, c.picker->month);
            EXPECT_EQ(picker->day, c.picker->day);
        }
    }
    sDecl decl{};
    StoreDeclarationDate(decl, {2026, 12, 15});
    // Storing subtracts the same 2000 that reading adds: 2026 becomes 26.
    EXPECT_EQ(decl.year, 26);
    EXPECT_EQ(decl.month, 12);
    EXPECT_EQ(decl.day, 15);
}

}  // namespace
