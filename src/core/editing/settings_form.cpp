/*
 * Moves settings between the record and the texts, boxes and list selections of a form. One table
 * ties each text edit to its label and to the record field whose range limits it; checking and
 * number reading both go through that table, so they work with the same limits. FillSettingsForm
 * converts record to form without checking anything. CollectSettingsForm goes the other way and
 * checks the whole form before its first write, which is what makes it all or nothing.
 */
#include "core/editing/settings_form.h"

#include <cmath>
#include <cstddef>

#include "core/common/field_text.h"
#include "core/link/connection_controller.h"  // BAUD_RATE_TEXTS

namespace {

constexpr int SECONDS_PER_MINUTE = 60;

// Takes 32 bits so that the record's narrower fields widen without loss.
std::string Number(std::uint32_t value) {
    return std::to_string(value);
}

// The baud-rate list's entry as a number; an empty selection keeps `current`.
std::uint32_t BaudRateOf(int index, std::uint32_t current) {
    // An index past the end counts as no selection too, which keeps the lookup below inside the
    // table.
    if (index < 0 || index >= int(BAUD_RATE_TEXTS.size())) return current;
    return static_cast<std::uint32_t>(ParseDecimalInteger(BAUD_RATE_TEXTS[std::size_t(index)]));
}

// The edits in the page's order, each with the name its label gives it and its record field.
struct EditField {
    // The member pointer doubles as the edit's identity: EditRange and EditValue compare it, and a
    // reported problem carries it so the caller can tell which edit is meant.
    std::string SettingsForm::*text;
    const char* name;
    std::size_t offset;
};
// The order decides which of several bad edits is reported first. A text edit without an entry
// here would go unchecked, and EditValue would read it as 0.
constexpr EditField EDIT_FIELDS[] = {
    {&SettingsForm::startGroundSpeed, "Start ground speed", offsetof(VtmConfig, startGroundSpeed)},
    {&SettingsForm::startVerticalSpeed, "Start pressure altitude change",
     offsetof(VtmConfig, startVerticalSpeed)},
    {&SettingsForm::startTime, "Start time", offsetof(VtmConfig, startTimeSec)},
    {&SettingsForm::stopGroundSpeed, "Stop ground speed", offsetof(VtmConfig, stopGroundSpeed)},
    {&SettingsForm::minimumHeight, "Stop altitude", offsetof(VtmConfig, stopMinimumHeight)},
    {&SettingsForm::stopTimeMinutes, "Stop time", offsetof(VtmConfig, stopTimeSec)},
    {&SettingsForm::samplingRate, "Sampling rate normal", offsetof(VtmConfig, samplingRate)},
    {&SettingsForm::samplingRateNearWpt, "Sampling rate near WPT",
     offsetof(VtmConfig, samplingRateNearWpt)},
    {&SettingsForm::vCutOff, "PDA turn-off voltage", offsetof(VtmConfig, pdaVCutOff)},
    {&SettingsForm::vBlinkStart, "Power LED blink voltage", offsetof(VtmConfig, pdaVBlinkStart)},
    {&SettingsForm::igcDaysCopy, "IGC files to copy", offsetof(VtmConfig, igcDaysCopy)},
};

// What an edit takes: its field's range, the stop time in whole minutes of its seconds.
ValueRange EditRange(const EditField& field) {
    // The limits of the stop time are in seconds while the edit takes minutes. Rounding the low
    // one up and the high one down keeps the minutes inside the field once multiplied back: 90 to
    // 1000 s would become 2 to 16 min, that is 120 to 960 s.
    const ValueRange& range = SettingsFieldRange(field.offset);
    if (field.text != &SettingsForm::stopTimeMinutes) return range;
    return {std::ceil(range.low / SECONDS_PER_MINUTE), std::floor(range.high / SECONDS_PER_MINUTE),
            true, "min"};
}

// The edit's number; CheckSettingsForm has accepted it.
double EditValue(const SettingsForm& form, std::string SettingsForm::*text) {
    // Call this after the check only: a text out of range comes back as 0 here and could not be
    // told from a typed zero.
    for (const EditField& field : EDIT_FIELDS)
        if (field.text == text) return NumberInRange(form.*text, EditRange(field)).value_or(0);
    return 0;
}

}  // namespace

int BaudRateListIndex(std::uint32_t rate, int current) {
    // Compared as a prefix, so a list entry may carry more text after its digits; the first match
    // in list order wins.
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
    // Integer division shows full minutes only: 150 s appears as 2.
    form.stopTimeMinutes = Number(config.stopTimeSec / SECONDS_PER_MINUTE);
    form.samplingRate = Number(config.samplingRate);
    form.samplingRateNearWpt = Number(config.samplingRateNearWpt);
    form.nmeaOut = config.nmeaOut == 1;
    // The form's present index goes in as the fallback, so `form` is read here as well as written.
    // In a fresh form an unlisted rate leaves NO_BAUD_SELECTION, and collecting then keeps the
    // record's rate.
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

std::optional<SettingsFormProblem> CheckSettingsForm(const SettingsForm& form) {
    for (const EditField& field : EDIT_FIELDS)
        if (auto problem = CheckNumber(field.name, form.*field.text, EditRange(field)))
            return SettingsFormProblem{field.text, std::move(*problem)};
    return std::nullopt;
}

std::optional<SettingsFormProblem> CollectSettingsForm(const SettingsForm& form,
                                                       VtmConfig& config) {
    // Has to stay ahead of the first assignment: a refusal must leave the record untouched, and
    // the narrowing casts below test no range themselves.
    if (auto problem = CheckSettingsForm(form)) return problem;
    const auto whole = [&](std::string SettingsForm::*text) {
        return static_cast<std::uint32_t>(EditValue(form, text));
    };
    config.startGroundSpeed = static_cast<std::uint8_t>(whole(&SettingsForm::startGroundSpeed));
    config.startVerticalSpeed = static_cast<std::uint8_t>(whole(&SettingsForm::startVerticalSpeed));
    config.startTimeSec = static_cast<std::uint8_t>(whole(&SettingsForm::startTime));
    config.stopGroundSpeed = static_cast<std::uint8_t>(whole(&SettingsForm::stopGroundSpeed));
    config.stopMinimumHeight = static_cast<std::uint16_t>(whole(&SettingsForm::minimumHeight));
    // The product is formed in 32 bits before it is cut to 16; 16 minutes are stored as 960.
    config.stopTimeSec =
        static_cast<std::uint16_t>(whole(&SettingsForm::stopTimeMinutes) * SECONDS_PER_MINUTE);
    config.samplingRate = static_cast<std::uint8_t>(whole(&SettingsForm::samplingRate));
    config.samplingRateNearWpt =
        static_cast<std::uint8_t>(whole(&SettingsForm::samplingRateNearWpt));
    config.nmeaOut = form.nmeaOut ? 1 : 0;
    // The record's own rate is passed in and comes back when the list has no valid selection.
    config.nmeaBaudRate = BaudRateOf(form.nmeaBaudIndex, config.nmeaBaudRate);
    config.bluetoothEnabled = form.bluetooth ? 1 : 0;
    config.bluetoothBaudRate = BaudRateOf(form.bluetoothBaudIndex, config.bluetoothBaudRate);
    config.pdaPowerEnabled = form.pdaPower ? 1 : 0;
    config.pdaVCutOff = static_cast<float>(EditValue(form, &SettingsForm::vCutOff));
    config.pdaVBlinkStart = static_cast<float>(EditValue(form, &SettingsForm::vBlinkStart));
    config.beepsFlag =
        static_cast<std::uint8_t>((form.beepOnRecordingStart ? BEEP_ON_RECORDING_START : 0) |
                                  (form.beepOnZoneEntry ? BEEP_ON_ZONE_ENTRY : 0));
    config.igcAccel = form.accel ? 1 : 0;
    config.igcDaysCopy = static_cast<std::uint8_t>(whole(&SettingsForm::igcDaysCopy));
    return std::nullopt;
}
