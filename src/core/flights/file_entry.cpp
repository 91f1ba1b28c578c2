/*
 * Converts the recorder's fixed-size file entries to and from wire bytes, and derives from them
 * what the flights list shows and sorts by. Durations come from one checked calculation that
 * serves both the row text and the sort key, so an entry with an impossible date or time has an
 * empty duration cell and no duration key.
 */
#include "core/flights/file_entry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/common/field_text.h"
#include "core/common/format_text.h"

namespace {

constexpr long SECONDS_PER_MINUTE = 60;
constexpr long SECONDS_PER_HOUR = 3600;
constexpr long SECONDS_PER_DAY = 86400;
constexpr int YEAR_BASE = 2000;

long SecondsOfDay(int hour, int minute, int second) {
    return hour * SECONDS_PER_HOUR + minute * SECONDS_PER_MINUTE + second;
}

bool TimeInRange(int hour, int minute, int second) {
    // Only upper bounds are tested, because the values come from unsigned bytes.
    return hour <= 23 && minute <= 59 && second <= 59;
}

std::string DurationText(const sFileEntry& entry) {
    const std::optional<long> duration = FlightDurationSeconds(entry);
    if (!duration) return {};
    const long seconds = *duration;
    // Whole days are taken off the hours and whole hours off the minutes, and leftover seconds are
    // dropped: 5400 s gives 1 hour and 90 - 60 = 30 minutes, "01h 30m".
    const long hours = seconds / SECONDS_PER_HOUR - (seconds / SECONDS_PER_DAY) * 24;
    const long minutes = seconds / SECONDS_PER_MINUTE - (seconds / SECONDS_PER_HOUR) * 60;
    return FormatText("%02ldh %02ldm", hours, minutes);
}

}  // namespace

sFileEntry ReadFileEntry(std::span<const std::uint8_t, FILE_ENTRY_SIZE> bytes) {
    sFileEntry entry;
    // Copying the bytes puts no alignment demand on the source, which may start anywhere in a
    // payload.
    std::memcpy(&entry, bytes.data(), FILE_ENTRY_SIZE);
    return entry;
}

std::array<std::uint8_t, FILE_ENTRY_SIZE> FileEntryBytes(const sFileEntry& entry) {
    std::array<std::uint8_t, FILE_ENTRY_SIZE> bytes;
    std::memcpy(bytes.data(), &entry, FILE_ENTRY_SIZE);
    return bytes;
}

void SetEntryText(char* field, std::size_t width, std::string_view text) {
    // Clearing the whole field first and copying at most width - 1 bytes keeps the last byte NUL.
    // The width must be at least 1, or the subtraction wraps round.
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

std::optional<long> FlightDurationSeconds(const sFileEntry& entry) {
    const std::chrono::year_month_day date{std::chrono::year{entry.year + YEAR_BASE},
                                           std::chrono::month{entry.month},
                                           std::chrono::day{entry.day}};
    // Refuses days the calendar lacks, such as 30 February, as well as a month or day of 0.
    if (!date.ok()) return std::nullopt;
    if (!TimeInRange(entry.takeOffHour, entry.takeOffMinute, entry.takeOffSecond) ||
        !TimeInRange(entry.landingHour, entry.landingMinute, entry.landingSecond)) {
        return std::nullopt;
    }
    // Both times are the recorder's UTC, so the duration is their difference: as local calendar
    // times a flight over the computer's daylight-saving change would be an hour off, and asking
    // for the local time zone twice per entry slows a long list. The entry holds one date, that
    // of the take-off: a landing earlier in the day is on the next day (an afternoon flight west
    // of Greenwich lands after midnight UTC), not a negative duration.
    const long duration =
        SecondsOfDay(entry.landingHour, entry.landingMinute, entry.landingSecond) -
        SecondsOfDay(entry.takeOffHour, entry.takeOffMinute, entry.takeOffSecond);
    // Take-off at 23:30:00 is 84600 and landing at 00:15:00 is 900; the difference of -83700 plus
    // 86400 gives 2700 s, 45 minutes. Equal times give 0, not a full day.
    return duration < 0 ? duration + SECONDS_PER_DAY : duration;
}

std::optional<long long> FileEntrySortKey(const sFileEntry& entry, int column) {
    // Not a true count of days, only a number that rises with the date: in year 24, 31 January
    // gives 289 * 31 + 31 = 8990 and 1 February gives 290 * 31 + 1 = 8991.
    const long long day = (entry.year * 12LL + entry.month) * 31 + entry.day;
    const long takeOff = SecondsOfDay(entry.takeOffHour, entry.takeOffMinute, entry.takeOffSecond);
    switch (column) {
        case COLUMN_ID:
            return entry.index;
        case COLUMN_FILE_SIZE:
            return entry.fileSize;
        case COLUMN_DATE:
            return day * SECONDS_PER_DAY + takeOff;
        case COLUMN_TAKE_OFF:
            return takeOff;
        case COLUMN_LANDING:
            return SecondsOfDay(entry.landingHour, entry.landingMinute, entry.landingSecond);
        case COLUMN_DURATION:
            // An empty duration stays empty here, so it is not mistaken for a flight of 0 seconds.
            return FlightDurationSeconds(entry);
        case COLUMN_WPT_NUM:
            return entry.waypointCount;
        case COLUMN_DISTANCE:
            return entry.distance;
        default:
            return std::nullopt;
    }
}

FlightRowTexts FileEntryRowTexts(const sFileEntry& entry) {
    FlightRowTexts texts;
    // The list numbers flights from 1, while the recorder's index starts at 0.
    texts[COLUMN_ID] = FormatText("%d", static_cast<int>(entry.index + 1));
    texts[COLUMN_FILE] = FieldText(entry.fileName, FILE_NAME_FIELD);
    texts[COLUMN_FILE_SIZE] =
        FormatText("%4.1f", static_cast<double>(static_cast<float>(entry.fileSize) / 1000.0f));
    // Date and times are printed as stored, without a range check, so a bad entry still shows its
    // raw values.
    texts[COLUMN_DATE] =
        FormatText("%04d-%02d-%02d", entry.year + YEAR_BASE, int{entry.month}, int{entry.day});
    texts[COLUMN_PILOT] = FieldText(entry.pilotName, PILOT_NAME_FIELD);
    texts[COLUMN_TAKE_OFF] =
        FormatText("%02d:%02d", int{entry.takeOffHour}, int{entry.takeOffMinute});
    texts[COLUMN_LANDING] =
        FormatText("%02d:%02d", int{entry.landingHour}, int{entry.landingMinute});
    texts[COLUMN_DURATION] = DurationText(entry);
    texts[COLUMN_TASK_NAME] = FieldText(entry.taskName, TASK_NAME_FIELD);
    texts[COLUMN_WPT_NUM] = FormatText("%d", int{entry.waypointCount});
    texts[COLUMN_DISTANCE] =
        FormatText("%4.1f", static_cast<double>(static_cast<float>(entry.distance) / 1000.0f));
    return texts;
}
