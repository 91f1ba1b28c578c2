/*
 * Moves recorder settings between a VtmConfig record and the text, check and list fields of a
 * form. FillSettingsForm writes numbers out as decimal text; CollectSettingsForm parses them back
 * and narrows them to the width of their fields, with no range check or error report of its own.
 * Both update an object the caller already holds, so record fields not handled here stay as they
 * were.
 */
#include "flights/settings_form.h"

#include "link/connection_controller.h"  // BAUD_RATE_TEXTS
#include "records/field_text.h"

namespace {

constexpr int SECONDS_PER_MINUTE = 60;

std::string Number(std::uint32_t value) {
    return std::to_string(value);
}

// The baud-rate list's entry as a number; an empty selection keeps `current`.
std::uint32_t BaudRateOf(int index, std::uint32_t current) {
    // A negative index has to be caught before the cast to std::size_t, which would turn it into a
    // huge subscript.
    if (index < 0 || index >= int(BAUD_RATE_TEXTS.size())) return current;
    return static_cast<std::uint32_t>(ParseDecimalInteger(BAUD_RATE_TEXTS[std::size_t(index)]));
}

// The cast keeps just the low bits that fit an integer Field: with std::uint8_t, the text 300
// becomes 300 - 256 = 44.
template <typename Field>
Field Truncated(std::string_view text) {
    return static_cast<Field>(ParseDecimalInteger(text));
}

}  // namespace

// The rate's digits need only begin an entry, so more text may follow them; the first such entry
// wins. With no match the caller's index comes back, even a negative one.
int BaudRateListIndex(std::uint32_t rate, int current) {
    const std::string digits = Number(rate);
    for (std::size_t i = 0; i < BAUD_RATE_TEXTS.size(); ++i)
        if (BAUD_RATE_TEXTS[i].starts_with(digits)) return int(i);
    return current;
}

void FillSettingsForm(const VtmConfig& config, SettingsForm& form) {
    form.startGroundSpeed = Number(config.startGroundSpeed);
    form.startVerticalSpeed = Number(config.startVerticalSpeed);
    form.startTime = Number(config.startTimeSec);
    form.stopGroundSpeed = Number(config.stopGroundSpeed);
    form.minimumHeight = Number(config.stopMinimumHeight);
    // Whole minutes only: 150 s shows as 2, and collecting the form unchanged then stores 120 s.
    form.stopTimeMinutes = Number(config.stopTimeSec / SECONDS_PER_MINUTE);
    form.samplingRate = Number(config.samplingRate);
    form.samplingRateNearWpt = Number(config.samplingRateNearWpt);
    form.nmeaOut = config.nmeaOut == 1;
    form.nmeaBaudIndex = BaudRateListIndex(config.nmeaBaudRate, form.nmeaBaudIndex);
    form.bluetooth = config.bluetoothEnabled == 1;
    form.bluetoothBaudIndex = BaudRateListIndex(config.bluetoothBaudRate, form.bluetoothBaudIndex);
    form.pdaPower = config.pdaPowerEnabled != 0;
    form.vCutOff = FormatFixed6(config.pdaVCutOff);
    form.vBlinkStart = FormatFixed6(config.pdaVBlinkStart);
    form.beepOnRecordingStart = (config.beepsFlag & BEEP_ON_RECORDING_START) != 0;
    form.beepOnZoneEntry = (config.beepsFlag & BEEP_ON_ZONE_ENTRY) != 0;
    form.accel = config.igcAccel != 0;
    form.igcDaysCopy = Number(config.igcDaysCopy);
}

void CollectSettingsForm(const SettingsForm& form, VtmConfig& config) {
    config.startGroundSpeed = Truncated<std::uint8_t>(form.startGroundSpeed);
    config.startVerticalSpeed = Truncated<std::uint8_t>(form.startVerticalSpeed);
    config.startTimeSec = Truncated<std::uint8_t>(form.startTime);
    config.stopGroundSpeed = Truncated<std::uint8_t>(form.stopGroundSpeed);
    config.stopMinimumHeight = Truncated<std::uint16_t>(form.minimumHeight);
    // The product is formed before the narrowing to 16 bits, so 1092 minutes (65520 s) is the most
    // that fits.
    config.stopTimeSec =
        static_cast<std::uint16_t>(ParseDecimalInteger(form.stopTimeMinutes) * SECONDS_PER_MINUTE);
    config.samplingRate = Truncated<std::uint8_t>(form.samplingRate);
    config.samplingRateNearWpt = Truncated<std::uint8_t>(form.samplingRateNearWpt);
    config.nmeaOut = form.nmeaOut ? 1 : 0;
    // The record's own rate is the fallback, so with nothing selected it is written back
    // unchanged.
    config.nmeaBaudRate = BaudRateOf(form.nmeaBaudIndex, config.nmeaBaudRate);
    config.bluetoothEnabled = form.bluetooth ? 1 : 0;
    config.bluetoothBaudRate = BaudRateOf(form.bluetoothBaudIndex, config.bluetoothBaudRate);
    config.pdaPowerEnabled = form.pdaPower ? 1 : 0;
    config.pdaVCutOff = static_cast<float>(ParseDecimalReal(form.vCutOff));
    config.pdaVBlinkStart = static_cast<float>(ParseDecimalReal(form.vBlinkStart));
    config.beepsFlag =
        static_cast<std::uint8_t>((form.beepOnRecordingStart ? BEEP_ON_RECORDING_START : 0) |
                                  (form.beepOnZoneEntry ? BEEP_ON_ZONE_ENTRY : 0));
    config.igcAccel = form.accel ? 1 : 0;
    config.igcDaysCopy = Truncated<std::uint8_t>(form.igcDaysCopy);
}
