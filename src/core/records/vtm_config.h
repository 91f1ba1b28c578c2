#pragma once
// The recorder's 60-byte settings record and the settings file "VtmCfg.xml" that keeps it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/file_result.h"
#include "core/records/value_range.h"

static_assert(std::endian::native == std::endian::little,
              "VtmConfig is the wire payload itself: its fields are little-endian");

inline constexpr const char* SETTINGS_FILE_NAME = "VtmCfg.xml";

// Bits of VtmConfig::beepsFlag the program knows; the others are kept as they are.
inline constexpr std::uint8_t BEEP_ON_RECORDING_START = 4;
inline constexpr std::uint8_t BEEP_ON_ZONE_ENTRY = 8;

// The same 60 bytes travel with GET_DEVICE_CONFIG / SET_DEVICE_CONFIG. Reserved bytes belong to
// the recorder: the program never sets them, and the settings file does not hold them.
struct VtmConfig {
    std::uint8_t startGroundSpeed;    // km/h
    std::uint8_t startVerticalSpeed;  // m/s
    std::uint8_t startTimeSec;
    std::uint8_t stopGroundSpeed;     // km/h
    std::uint16_t stopMinimumHeight;  // m
    std::uint16_t stopTimeSec;
    std::uint8_t samplingRate;         // s
    std::uint8_t samplingRateNearWpt;  // s
    std::uint8_t nmeaOut;
    std::uint8_t reserved11;
    std::uint32_t nmeaBaudRate;
    std::uint8_t nmeaGpsSentences;
    std::uint8_t bluetoothEnabled;
    std::uint8_t reserved18[2];
    std::uint32_t bluetoothBaudRate;
    std::uint8_t bluetoothGpsSentences;
    std::uint8_t pdaPowerEnabled;
    std::uint8_t reserved26[2];
    float pdaVCutOff;      // V
    float pdaVBlinkStart;  // V
    std::uint8_t beepsFlag;
    std::uint8_t reserved37;
    std::uint8_t igcAccel;
    std::uint8_t igcDaysCopy;
    std::uint8_t reserved40[20];
};
static_assert(sizeof(VtmConfig) == 60);
static_assert(offsetof(VtmConfig, startGroundSpeed) == 0);
static_assert(offsetof(VtmConfig, startVerticalSpeed) == 1);
static_assert(offsetof(VtmConfig, startTimeSec) == 2);
static_assert(offsetof(VtmConfig, stopGroundSpeed) == 3);
static_assert(offsetof(VtmConfig, stopMinimumHeight) == 4);
static_assert(offsetof(VtmConfig, stopTimeSec) == 6);
static_assert(offsetof(VtmConfig, samplingRate) == 8);
static_assert(offsetof(VtmConfig, samplingRateNearWpt) == 9);
static_assert(offsetof(VtmConfig, nmeaOut) == 10);
static_assert(offsetof(VtmConfig, reserved11) == 11);
static_assert(offsetof(VtmConfig, nmeaBaudRate) == 12);
static_assert(offsetof(VtmConfig, nmeaGpsSentences) == 16);
static_assert(offsetof(VtmConfig, bluetoothEnabled) == 17);
static_assert(offsetof(VtmConfig, reserved18) == 18);
static_assert(offsetof(VtmConfig, bluetoothBaudRate) == 20);
static_assert(offsetof(VtmConfig, bluetoothGpsSentences) == 24);
static_assert(offsetof(VtmConfig, pdaPowerEnabled) == 25);
static_assert(offsetof(VtmConfig, reserved26) == 26);
static_assert(offsetof(VtmConfig, pdaVCutOff) == 28);
static_assert(offsetof(VtmConfig, pdaVBlinkStart) == 32);
static_assert(offsetof(VtmConfig, beepsFlag) == 36);
static_assert(offsetof(VtmConfig, reserved37) == 37);
static_assert(offsetof(VtmConfig, igcAccel) == 38);
static_assert(offsetof(VtmConfig, igcDaysCopy) == 39);
static_assert(offsetof(VtmConfig, reserved40) == 40);

// A new record: zero bytes with the factory values.
VtmConfig NewVtmConfig();

// Fills the fields the file holds; reserved bytes stay. 1 when the file was opened (whatever it
// holds), -1 when not (record untouched).
int ReadSettingsFile(const std::filesystem::path& path, VtmConfig& config);

// Why `text` is not a settings file that sets every field the reader takes (every group in the
// reader's order with all its attributes; the IGC group may be missing, as in files written
// before it existed); empty when it is one. The reader itself takes any text.
std::string SettingsFileProblem(std::string_view text);

// The values the field at `offset` of the record may take.
const ValueRange& SettingsFieldRange(std::size_t offset);

// Every value of a settings file (as SettingsFileProblem takes it) that is not a number within
// its field's range, named "Group/Attribute"; empty when all are. The reader itself would keep
// such a value modulo the field's width.
std::vector<FieldProblem> SettingsFileValueProblems(std::string_view text);

// The settings file's text.
std::string SettingsFileText(const VtmConfig& config);

// Replaces the file atomically; when it cannot, an existing file stays as it was (errno set too).
FileResult WriteSettingsFile(const std::filesystem::path& path, const VtmConfig& config);
