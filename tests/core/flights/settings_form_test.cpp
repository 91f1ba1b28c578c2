/*
 * Pins how the settings page and the recorder's VtmConfig are converted into each other.
 * FillSettingsForm turns the numbers into texts, check marks and list positions;
 * CollectSettingsForm writes them back, with values too large for their field wrapping round.
 * Neither direction is exact for every value, so the last test uses values that survive both and
 * checks that all other bytes stay as they were.
 */
#include "flights/settings_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Each case changes one field of a new configuration and reads one control back as text, so that
// texts, check marks and list positions share one table.
TEST(SettingsFormTest, FillShowsEachFieldAsThePageDoes) {
    struct Case {
        const char* what;
        std::function<void(VtmConfig&)> set;
        std::function<std::string(const SettingsForm&)> shown;
        std::string expected;
    };
    const auto flag = [](bool b) { return std::string(b ? "checked" : "clear"); };
    // Minutes are cut to whole ones, so 90 s shows as 1. The flags differ in what counts as on: 2
    // leaves nmeaOut clear but checks pdaPower. A baud rate selects the entry whose text begins
    // with its digits, so 25 finds 256000, and a rate without an entry changes nothing.
    const Case cases[] = {
        {"300 s", [](VtmConfig& c) { c.stopTimeSec = 300; },
         [](const SettingsForm& f) { return f.stopTimeMinutes; }, "5"},
        {"90 s", [](VtmConfig& c) { c.stopTimeSec = 90; },
         [](const SettingsForm& f) { return f.stopTimeMinutes; }, "1"},
        {"height", [](VtmConfig& c) { c.stopMinimumHeight = 65535; },
         [](const SettingsForm& f) { return f.minimumHeight; }, "65535"},
        {"voltage", [](VtmConfig& c) { c.pdaVCutOff = 8.0f; },
         [](const SettingsForm& f) { return f.vCutOff; }, "8.000000"},
        {"beeps 13", [](VtmConfig& c) { c.beepsFlag = 13; },
         [&](const SettingsForm& f) {
             return flag(f.beepOnRecordingStart) + flag(f.beepOnZoneEntry);
         },
         "checkedchecked"},
        {"beeps 8", [](VtmConfig& c) { c.beepsFlag = 8; },
         [&](const SettingsForm& f) {
             return flag(f.beepOnRecordingStart) + flag(f.beepOnZoneEntry);
         },
         "clearchecked"},
        {"NMEA 2 is not on", [](VtmConfig& c) { c.nmeaOut = 2; },
         [&](const SettingsForm& f) { return flag(f.nmeaOut); }, "clear"},
        {"Bluetooth 1", [](VtmConfig& c) { c.bluetoothEnabled = 1; },
         [&](const SettingsForm& f) { return flag(f.bluetooth); }, "checked"},
        {"PDA power 2 is on", [](VtmConfig& c) { c.pdaPowerEnabled = 2; },
         [&](const SettingsForm& f) { return flag(f.pdaPower); }, "checked"},
        {"accel 3 is on", [](VtmConfig& c) { c.igcAccel = 3; },
         [&](const SettingsForm& f) { return flag(f.accel); }, "checked"},
        {"115200", [](VtmConfig& c) { c.nmeaBaudRate = 115200; },
         [](const SettingsForm& f) { return std::to_string(f.nmeaBaudIndex); }, "4"},
        {"25 begins 256000", [](VtmConfig& c) { c.bluetoothBaudRate = 25; },
         [](const SettingsForm& f) { return std::to_string(f.bluetoothBaudIndex); }, "5"},
        {"4800 keeps the selection", [](VtmConfig& c) { c.nmeaBaudRate = 4800; },
         [](const SettingsForm& f) { return std::to_string(f.nmeaBaudIndex); }, "2"},
    };
    for (const Case& c : cases) {
        VtmConfig config = NewVtmConfig();
        c.set(config);
        SettingsForm form;
        // A selection made beforehand, so that the 4800 case can show that filling leaves it
        // alone.
        form.nmeaBaudIndex = 2;
        FillSettingsForm(config, form);
        EXPECT_EQ(c.shown(form), c.expected) << c.what;
    }
}

TEST(SettingsFormTest, CollectTruncatesAndRebuildsWithoutRangeChecks) {
    struct Case {
        const char* what;
        std::function<void(SettingsForm&)> edit;
        // A double holds every value compared here exactly, so one type serves the integer fields
        // and the float voltages.
        std::function<double(const VtmConfig&)> stored;
        double expected;
    };
    // Values wrap at the size of their field: 300 is stored in one byte as 300 - 256 = 44, and
    // 1093 minutes are 65580 s, stored in two bytes as 44. Text is read up to the first character
    // that is no digit, and no digits give 0. The beeps are rebuilt from two check marks worth 4
    // and 8, so the 1 in 13 is lost.
    const Case cases[] = {
        {"300 km/h", [](SettingsForm& f) { f.startGroundSpeed = "300"; },
         [](const VtmConfig& c) { return c.startGroundSpeed; }, 44},
        {"5 min", [](SettingsForm& f) { f.stopTimeMinutes = "5"; },
         [](const VtmConfig& c) { return c.stopTimeSec; }, 300},
        {"1093 min wraps", [](SettingsForm& f) { f.stopTimeMinutes = "1093"; },
         [](const VtmConfig& c) { return c.stopTimeSec; }, 65580 - 65536},
        {"70000 m", [](SettingsForm& f) { f.minimumHeight = "70000"; },
         [](const VtmConfig& c) { return c.stopMinimumHeight; }, 70000 - 65536},
        {"empty", [](SettingsForm& f) { f.igcDaysCopy.clear(); },
         [](const VtmConfig& c) { return c.igcDaysCopy; }, 0},
        {"no leading digits", [](SettingsForm& f) { f.samplingRate = "x5"; },
         [](const VtmConfig& c) { return c.samplingRate; }, 0},
        {"leading digits", [](SettingsForm& f) { f.samplingRateNearWpt = "3s"; },
         [](const VtmConfig& c) { return c.samplingRateNearWpt; }, 3},
        {"beeps 13 come back as 12", [](SettingsForm&) {},
         [](const VtmConfig& c) { return c.beepsFlag; }, 12},
        {"one beep", [](SettingsForm& f) { f.beepOnRecordingStart = false; },
         [](const VtmConfig& c) { return c.beepsFlag; }, 8},
        {"baud entry", [](SettingsForm& f) { f.bluetoothBaudIndex = 0; },
         [](const VtmConfig& c) { return c.bluetoothBaudRate; }, 9600},
        {"no baud selection", [](SettingsForm& f) { f.nmeaBaudIndex = NO_BAUD_SELECTION; },
         [](const VtmConfig& c) { return c.nmeaBaudRate; }, 4800},
        {"voltage", [](SettingsForm& f) { f.vBlinkStart = "7.85"; },
         [](const VtmConfig& c) { return c.pdaVBlinkStart; }, double(7.85f)},
        {"PDA power", [](SettingsForm& f) { f.pdaPower = true; },
         [](const VtmConfig& c) { return c.pdaPowerEnabled; }, 1},
        {"accel off", [](SettingsForm& f) { f.accel = false; },
         [](const VtmConfig& c) { return c.igcAccel; }, 0},
    };
    for (const Case& c : cases) {
        VtmConfig config = NewVtmConfig();
        // 4800 has no entry in the list, so it can survive only if collecting leaves the field
        // alone when nothing is selected.
        config.nmeaBaudRate = 4800;
        config.beepsFlag = 13;
        SettingsForm form;
        // The form is filled before the edit, so the other controls hold valid values and only the
        // edited one can cause the result.
        FillSettingsForm(config, form);
        c.edit(form);
        CollectSettingsForm(form, config);
        EXPECT_EQ(c.stored(config), c.expected) << c.what;
    }
}

TEST(SettingsFormTest, FillAndCollectKeepEveryByteNoControlShows) {
    VtmConfig config = NewVtmConfig();
    auto* bytes = reinterpret_cast<std::uint8_t*>(&config);
    // Marks single bytes that no control shows with a value that is neither 0 nor 1, so a collect
    // that cleared or rebuilt them would be noticed.
    for (std::size_t offset : {11, 16, 18, 19, 24, 26, 27, 37}) bytes[offset] = 0xA5;
    std::memset(config.reserved40, 0x5A, sizeof config.reserved40);
    // Both values come back unchanged: 12 is the two beeps together, where 13 would return as 12,
    // and 600 s is a whole number of minutes, where 90 would return as 60.
    config.beepsFlag = 12;
    config.stopTimeSec = 600;
    const VtmConfig before = config;

    SettingsForm form;
    FillSettingsForm(config, form);
    CollectSettingsForm(form, config);
    // Compares the raw bytes of the whole structure, so bytes without a control count as much as
    // the fields shown.
    EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0);
}

}  // namespace
