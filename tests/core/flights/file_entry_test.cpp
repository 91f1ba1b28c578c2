/*
 * Checks how a recorder's file entry becomes the texts of a table row, the keys that sort the rows
 * and the bytes sent over the link. Entry builds one valid flight; each test changes a few fields
 * and compares the result for the columns concerned. One test switches the time zone of the whole
 * process and restores it before judging the result.
 */
#include "core/flights/file_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A valid flight that the tests vary. It is zeroed first, so takeOffSecond is 0 and the flight
// lasts from 10:15:00 to 11:20:30. The duration column cuts this to "01h 05m", and index 6 is
// shown as "7".
sFileEntry Entry() {
    sFileEntry e{};
    e.index = 6;
    SetEntryText(e.fileName, FILE_NAME_FIELD, "47FV0011.IGC");
    e.year = 24;
    e.month = 7;
    e.day = 15;
    e.takeOffHour = 10;
    e.takeOffMinute = 15;
    e.landingHour = 11;
    e.landingMinute = 20;
    e.landingSecond = 30;
    SetEntryText(e.pilotName, PILOT_NAME_FIELD, "Jana Novak");
    e.fileSize = 123456;
    SetEntryText(e.taskName, TASK_NAME_FIELD, "Triangle 300");
    e.waypointCount = 5;
    e.distance = 302450;
    return e;
}

// 302.45 is 302.450012 in single precision (302.449999 in double), hence "302.5".
TEST(FileEntryTest, RowTextsFollowTheColumns) {
    const FlightRowTexts texts = FileEntryRowTexts(Entry());
    const FlightRowTexts expected = {
        "7",     "47FV0011.IGC", "123.5",        "2024-07-15", "Jana Novak", "10:15",
        "11:20", "01h 05m",      "Triangle 300", "5",          "302.5"};
    EXPECT_EQ(texts, expected);
}

// A later entry sorts after an earlier one in every numeric column, where its text would
// not: "10" before "9", and a later day with an earlier take-off.
TEST(FileEntryTest, SortKeysOrderNumbersAsNumbers) {
    sFileEntry early = Entry();
    sFileEntry late = Entry();
    early.index = 8;
    late.index = 9;
    early.fileSize = 9000;
    late.fileSize = 10000;
    late.day = 16;
    late.takeOffHour = 9;
    late.landingHour = 12;
    late.waypointCount = 10;
    late.distance = 1000000;
    for (const int column : {COLUMN_ID, COLUMN_FILE_SIZE, COLUMN_DATE, COLUMN_LANDING,
                             COLUMN_DURATION, COLUMN_WPT_NUM, COLUMN_DISTANCE}) {
        const auto a = FileEntrySortKey(early, column);
        const auto b = FileEntrySortKey(late, column);
        ASSERT_TRUE(a && b) << column;
        EXPECT_LT(*a, *b) << column;
    }
    // Take-off sorts by time of day without the date: 10:15 on the 15th comes after 09:15 on the
    // 16th.
    EXPECT_GT(FileEntrySortKey(early, COLUMN_TAKE_OFF), FileEntrySortKey(late, COLUMN_TAKE_OFF));
    EXPECT_EQ(FileEntrySortKey(early, COLUMN_PILOT), std::nullopt);  // sorts by its text
}

TEST(FileEntryTest, WireBytesRoundTripAtTheirOffsets) {
    const auto bytes = FileEntryBytes(Entry());
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes[68], 24);
    // The size is stored with its lowest byte first. Three of its bytes are enough here, since
    // 123456 is below 2 to the power of 24.
    EXPECT_EQ(bytes[168] | bytes[169] << 8 | bytes[170] << 16, 123456);
    EXPECT_EQ(bytes[204], 5);
    // Compared as row texts, so the check covers what the table shows of an entry.
    EXPECT_EQ(FileEntryRowTexts(ReadFileEntry(bytes)), FileEntryRowTexts(Entry()));
}

TEST(FileEntryTest, NumbersAndDurations) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(sFileEntry&);
        FlightColumn column;
        const char* text;
    };
    // The largest size rounds to 4294967296 in single precision. Divided by 1000 it lies where
    // floats are 0.5 apart, hence "4294967.5". The year is added to 2000 without a range check, so
    // 65535 prints as 67535.
    const Case cases[] = {
        {"size below 10 kB keeps its width", [](sFileEntry& e) { e.fileSize = 5000; },
         COLUMN_FILE_SIZE, " 5.0"},
        {"size in single precision", [](sFileEntry& e) { e.fileSize = 4294967295u; },
         COLUMN_FILE_SIZE, "4294967.5"},
        {"zero distance", [](sFileEntry& e) { e.distance = 0; }, COLUMN_DISTANCE, " 0.0"},
        {"index 0 shows as 1", [](sFileEntry& e) { e.index = 0; }, COLUMN_ID, "1"},
        {"whole day less a minute",
         [](sFileEntry& e) {
             e.takeOffHour = 0, e.takeOffMinute = 0, e.landingHour = 23, e.landingMinute = 59;
             e.landingSecond = 0;
         },
         COLUMN_DURATION, "23h 59m"},
        {"landing before take-off is on the next day",
         [](sFileEntry& e) {
             // The flight now runs from 11:20:30 to 10:15:00 the next day, which is 22 h 54 min 30
             // s; the seconds are cut off.
             std::swap(e.takeOffHour, e.landingHour);
             std::swap(e.takeOffMinute, e.landingMinute);
             std::swap(e.takeOffSecond, e.landingSecond);
         },
         COLUMN_DURATION, "22h 54m"},
        {"over midnight UTC",
         [](sFileEntry& e) {
             e.takeOffHour = 22, e.takeOffMinute = 17, e.landingHour = 0, e.landingMinute = 25;
             e.landingSecond = 0;
         },
         COLUMN_DURATION, "02h 08m"},
        {"month 0 has no calendar time", [](sFileEntry& e) { e.month = 0; }, COLUMN_DURATION, ""},
        {"day 0", [](sFileEntry& e) { e.day = 0; }, COLUMN_DURATION, ""},
        {"30 February", [](sFileEntry& e) { e.month = 2, e.day = 30; }, COLUMN_DURATION, ""},
        {"hour 24", [](sFileEntry& e) { e.landingHour = 24; }, COLUMN_DURATION, ""},
        {"minute 60", [](sFileEntry& e) { e.takeOffMinute = 60; }, COLUMN_DURATION, ""},
        {"second 60", [](sFileEntry& e) { e.landingSecond = 60; }, COLUMN_DURATION, ""},
        {"out-of-range fields print as they are",
         [](sFileEntry& e) { e.month = 0, e.day = 0, e.year = 65535; }, COLUMN_DATE, "67535-00-00"},
        {"hour 24 prints as it is", [](sFileEntry& e) { e.landingHour = 24; }, COLUMN_LANDING,
         "24:20"},
    };
    for (const Case& c : cases) {
        sFileEntry e = Entry();
        c.change(e);
        EXPECT_EQ(FileEntryRowTexts(e)[c.column], c.text) << c.what;
    }
}

// The recorder's times are UTC: the computer's own clock changes do not shorten a flight. In
// Sydney summer time begins at 02:00 local on 4 October 2026, during this 11:00-14:00 flight.
TEST(FileEntryTest, DurationIgnoresTheComputersDaylightSavingChange) {
    const char* const saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "Australia/Sydney", 1);
    tzset();
    sFileEntry e = Entry();
    e.year = 26, e.month = 10, e.day = 4;
    // Taken as local times, 01:00 to 04:00 would include the hour skipped at 02:00 and give two
    // hours instead of three.
    e.takeOffHour = 1, e.takeOffMinute = 0, e.landingHour = 4, e.landingMinute = 0;
    e.landingSecond = 0;
    const std::string duration = FileEntryRowTexts(e)[COLUMN_DURATION];
    if (saved) setenv("TZ", savedZone.c_str(), 1);
    else unsetenv("TZ");
    // The C library must read TZ again after the restore, or later tests would run in the Sydney
    // zone.
    tzset();
    EXPECT_EQ(duration, "03h 00m");
}

TEST(FileEntryTest, FullFieldsAreNotReadPastTheirWidth) {
    sFileEntry e = Entry();
    // The fields are filled to the last byte with no terminating zero, so the reader has to stop
    // at the field width.
    std::memset(e.fileName, 'F', FILE_NAME_FIELD);
    std::memset(e.pilotName, 'P', PILOT_NAME_FIELD);
    std::memset(e.taskName, 'T', TASK_NAME_FIELD);
    const FlightRowTexts texts = FileEntryRowTexts(e);
    EXPECT_EQ(texts[COLUMN_FILE], std::string(FILE_NAME_FIELD, 'F'));
    EXPECT_EQ(texts[COLUMN_PILOT], std::string(PILOT_NAME_FIELD, 'P'));
    EXPECT_EQ(texts[COLUMN_TASK_NAME], std::string(TASK_NAME_FIELD, 'T'));
}

}  // namespace
