#pragma once
// What the Settings page's controls show of the settings record, and how their texts and
// states go back into it. The page only moves these values in and out of its widgets.

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/vtm_config.h"

// A baud-rate list with nothing selected.
inline constexpr int NO_BAUD_SELECTION = -1;

struct SettingsForm {
    std::string startGroundSpeed;     // km/h
    std::string startVerticalSpeed;   // m/s
    std::string startTime;            // s
    std::string stopGroundSpeed;      // km/h
    std::string minimumHeight;        // m
    std::string stopTimeMinutes;      // the record holds seconds
    std::string samplingRate;         // s
    std::string samplingRateNearWpt;  // s
    bool nmeaOut = false;
    int nmeaBaudIndex = NO_BAUD_SELECTION;  // index in BAUD_RATE_TEXTS
    bool bluetooth = false;
    int bluetoothBaudIndex = NO_BAUD_SELECTION;
    bool pdaPower = false;
    std::string vCutOff;      // V
    std::string vBlinkStart;  // V
    bool beepOnRecordingStart = false;
    bool beepOnZoneEntry = false;
    bool accel = false;
    std::string igcDaysCopy;
};

// Every field the page shows into its control. A baud-rate list whose entries none begins with
// the rate's digits keeps its selection.
void FillSettingsForm(const VtmConfig& config, SettingsForm& form);

// An edit whose text is not a number its field takes.
struct SettingsFormProblem {
    std::string SettingsForm::*edit;
    FieldProblem problem;  // named as the page labels the edit
};

// The first edit, in the page's order, whose text is not a number within its field's range.
std::optional<SettingsFormProblem> CheckSettingsForm(const SettingsForm& form);

// Every control back into the record, once every edit holds a number its field takes: the
// beep flags rebuilt from the two boxes alone, a baud-rate list without a selection leaving its
// rate as it is, bytes no control shows never touched. Otherwise the first edit that does not,
// with the record untouched.
std::optional<SettingsFormProblem> CollectSettingsForm(const SettingsForm& form, VtmConfig& config);

// The first baud-rate list entry whose text begins with the decimal text of `rate`, or
// `current` when none does.
int BaudRateListIndex(std::uint32_t rate, int current);
