#pragma once
// One entry of the recorder's file list and the texts of its row in the flights list.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "sFileEntry is copied byte for byte from the wire, which is little-endian");

inline constexpr std::size_t FILE_NAME_FIELD = 64;
inline constexpr std::size_t PILOT_NAME_FIELD = 90;
inline constexpr std::size_t TASK_NAME_FIELD = 32;

// The 212-byte entry; a FILE_LIST CMD_NORMAL payload is a run of them, back to back.
struct sFileEntry {
    std::uint32_t index;  // position in the recorder's list, from 0
    char fileName[FILE_NAME_FIELD];
    std::uint16_t year;  // years since 2000
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t takeOffHour;
    std::uint8_t takeOffMinute;
    std::uint8_t takeOffSecond;
    std::uint8_t landingHour;
    std::uint8_t landingMinute;
    std::uint8_t landingSecond;
    char pilotName[PILOT_NAME_FIELD];
    std::uint32_t fileSize;  // bytes
    char taskName[TASK_NAME_FIELD];
    std::uint8_t waypointCount;
    std::uint8_t reserved[3];
    std::uint32_t distance;  // metres
};
static_assert(sizeof(sFileEntry) == 212);
static_assert(offsetof(sFileEntry, index) == 0);
static_assert(offsetof(sFileEntry, fileName) == 4);
static_assert(offsetof(sFileEntry, year) == 68);
static_assert(offsetof(sFileEntry, month) == 70);
static_assert(offsetof(sFileEntry, day) == 71);
static_assert(offsetof(sFileEntry, takeOffHour) == 72);
static_assert(offsetof(sFileEntry, takeOffMinute) == 73);
static_assert(offsetof(sFileEntry, takeOffSecond) == 74);
static_assert(offsetof(sFileEntry, landingHour) == 75);
static_assert(offsetof(sFileEntry, landingMinute) == 76);
static_assert(offsetof(sFileEntry, landingSecond) == 77);
static_assert(offsetof(sFileEntry, pilotName) == 78);
static_assert(offsetof(sFileEntry, fileSize) == 168);
static_assert(offsetof(sFileEntry, taskName) == 172);
static_assert(offsetof(sFileEntry, waypointCount) == 204);
static_assert(offsetof(sFileEntry, reserved) == 205);
static_assert(offsetof(sFileEntry, distance) == 208);
inline constexpr std::size_t FILE_ENTRY_SIZE = sizeof(sFileEntry);

// Columns of the flights list, in order.
enum FlightColumn : int {
    COLUMN_ID = 0,
    COLUMN_FILE,
    COLUMN_FILE_SIZE,
    COLUMN_DATE,
    COLUMN_PILOT,
    COLUMN_TAKE_OFF,
    COLUMN_LANDING,
    COLUMN_DURATION,
    COLUMN_TASK_NAME,
    COLUMN_WPT_NUM,
    COLUMN_DISTANCE,
    FLIGHT_COLUMN_COUNT
};
using FlightRowTexts = std::array<std::string, FLIGHT_COLUMN_COUNT>;

// Copies one entry out of wire bytes (exactly FILE_ENTRY_SIZE of them).
sFileEntry ReadFileEntry(std::span<const std::uint8_t, FILE_ENTRY_SIZE> bytes);
// The entry as wire bytes.
std::array<std::uint8_t, FILE_ENTRY_SIZE> FileEntryBytes(const sFileEntry& entry);

// Stores a text in a fixed field, NUL-padded, cut to leave room for the terminator.
void SetEntryText(char* field, std::size_t width, std::string_view text);

// Landing minus take-off in whole seconds, a landing earlier in the day being on the next day;
// none when the date or a time is out of range.
std::optional<long> FlightDurationSeconds(const sFileEntry& entry);

// The number a list column sorts by (date and time of day as seconds, sizes, counts), so that
// "9" comes before "10"; none for the columns of names, which sort by their text, and for a
// duration that cannot be formed.
std::optional<long long> FileEntrySortKey(const sFileEntry& entry, int column);

// The eleven texts of the entry's row. Texts never read past their field.
FlightRowTexts FileEntryRowTexts(const sFileEntry& entry);
