#include "flights/file_entry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "link/format_text.h"
#include "link/messages.h"

namespace {

constexpr long SECONDS_PER_MINUTE = 60;
constexpr long SECONDS_PER_HOUR = 3600;
constexpr long SECONDS_PER_DAY = 86400;
constexpr int YEAR_BASE = 2000;

// Seconds since the epoch of a local calendar time on the entry's date; the fields are checked
// by the caller.
std::time_t LocalTime(const sFileEntry& entry, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = entry.year + YEAR_BASE - 1900;
    tm.tm_mon = entry.month - 1;
    tm.tm_mday = entry.day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

bool TimeInRange(int hour, int minute, int second) {
    return hour <= 23 && minute <= 59 && second <= 59;
}

std::string DurationText(const sFileEntry& entry) {
    const std::optional<long> duration = FlightDurationSeconds(entry);
    if (!duration) return {};
    const long seconds = *duration;
    const long hours = seconds / SECONDS_PER_HOUR - (seconds / SECONDS_PER_DAY) * 24;
    const long minutes = seconds / SECONDS_PER_MINUTE - (seconds / SECONDS_PER_HOUR) * 60;
    return FormatText("%02ldh %02ldm", hours, minutes);
}

}  // namespace

sFileEntry ReadFileEntry(std::span<const std::uint8_t, FILE_ENTRY_SIZE> bytes) {
    sFileEntry entry;
    std::memcpy(&entry, bytes.data(), FILE_ENTRY_SIZE);
    return entry;
}

std::array<std::uint8_t, FILE_ENTRY_SIZE> FileEntryBytes(const sFileEntry& entry) {
    std::array<std::uint8_t, FILE_ENTRY_SIZE> bytes;
    std::memcpy(bytes.data(), &entry, FILE_ENTRY_SIZE);
    return bytes;
}

void SetEntryText(char* field, std::size_t width, std::string_view text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

std::optional<long> FlightDurationSeconds(const sFileEntry& entry) {
    const std::chrono::year_month_day date{std::chrono::year{entry.year + YEAR_BASE},
                                           std::chrono::month{entry.month},
                                           std::chrono::day{entry.day}};
    if (!date.ok()) return std::nullopt;
    if (!TimeInRange(entry.takeOffHour, entry.takeOffMinute, entry.takeOffSecond) ||
        !TimeInRange(entry.landingHour, entry.landingMinute, entry.landingSecond)) {
        return std::nullopt;
    }
    const std::time_t takeOff =
        LocalTime(entry, entry.takeOffHour, entry.takeOffMinute, entry.takeOffSecond);
    const std::time_t landing =
        LocalTime(entry, entry.landingHour, entry.landingMinute, entry.landingSecond);
    if (takeOff == static_cast<std::time_t>(-1) || landing == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<long>(landing - takeOff);
}

FlightRowTexts FileEntryRowTexts(const sFileEntry& entry) {
    FlightRowTexts texts;
    texts[COLUMN_ID] = FormatText("%d", static_cast<int>(entry.index + 1));
    texts[COLUMN_FILE] = FieldText(entry.fileName, FILE_NAME_FIELD);
    texts[COLUMN_FILE_SIZE] =
        FormatText("%4.1f", static_cast<double>(static_cast<float>(entry.fileSize) / 1000.0f));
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
