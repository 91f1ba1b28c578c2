/*
 * Checks the way of the recorder's settings into the form and back. FillSettingsForm turns the
 * configuration into edit texts, check marks and list selections; CollectSettingsForm checks the
 * edits and writes them into an existing configuration, or returns the edit at fault with a
 * message. The form must be filled before it is collected, because the tests change one control
 * and rely on the rest holding valid values. Bytes that no control shows have to survive the round
 * trip.
 */
#include "core/editing/settings_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

TEST(SettingsFormTest, FillShowsEachFieldAsThePageDoes) {
    struct Case {
        const char* what;
        std::function<void(VtmConfig&)> set;
        std::function<std::string(const SettingsForm&)> shown;
        std::string expected;
    };
    // Check marks become words so that flags, numbers and texts can be compared as one kind of
    // string.
    const auto flag = [](bool b) { return std::string(b ? "checked" : "clear"); };
    // Seconds are cut to whole minutes, 90 to 1. In the beep flags, 4 marks the recording start
    // and 8 the zone entry: 13 is 8 + 4 + 1 and checks both, 8 alone only the second. NMEA output
    // with the value 2 is clear, while PDA power and acceleration are checked for 2 and 3. A baud
    // rate selects the entry its digits begin, so 25 finds 256000.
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
        // This selection is set before filling to show that a rate without an entry, such as 4800,
        // leaves it alone.
        form.nmeaBaudIndex = 2;
        FillSettingsForm(config, form);
        EXPECT_EQ(c.shown(form), c.expected) << c.what;
    }
}

TEST(SettingsFormTest, CollectStoresTheNumbersAndRebuildsTheFlags) {
    struct Case {
        const char* what;
        std::function<void(SettingsForm&)> edit;
        std::function<double(const VtmConfig&)> stored;
        double expected;
    };
    // Blanks around a number are allowed. Minutes are stored as seconds, 1092 as 65520. The beep
    // flags are rebuilt from the two check marks alone, so 13 returns as 8 + 4 = 12. The voltage
    // is compared with the float nearest to 7.85, since the double 7.85 is a different value.
    const Case cases[] = {
        {"255 km/h", [](SettingsForm& f) { f.startGroundSpeed = " 255 "; },
         [](const VtmConfig& c) { return c.startGroundSpeed; }, 255},
        {"5 min", [](SettingsForm& f) { f.stopTimeMinutes = "5"; },
         [](const VtmConfig& c) { return c.stopTimeSec; }, 300},
        {"1092 min", [](SettingsForm& f) { f.stopTimeMinutes = "1092"; },
         [](const VtmConfig& c) { return c.stopTimeSec; }, 65520},
        {"65535 m", [](SettingsForm& f) { f.minimumHeight = "65535"; },
         [](const VtmConfig& c) { return c.stopMinimumHeight; }, 65535},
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
        // The list has no entry for 4800, so only a collect without a selection that leaves the
        // rate alone can still find it there.
        config.nmeaBaudRate = 4800;
        config.beepsFlag = 13;
        SettingsForm form;
        FillSettingsForm(config, form);
        // The edit comes after the fill, which would otherwise overwrite it.
        c.edit(form);
        // An empty result means that no edit was at fault and the values were written.
        EXPECT_FALSE(CollectSettingsForm(form, config)) << c.what;
        EXPECT_EQ(c.stored(config), c.expected) << c.what;
    }
}

TEST(SettingsFormTest, AnEditOutOfItsFieldsRangeIsNamedAndNothingIsCollected) {
    struct Case {
        // A pointer to a member names the edit, so the same value can both change the form and be
        // compared with the edit the problem points to.
        std::string SettingsForm::*edit;
        const char* text;
        const char* problem;
    };
    // The whole text has to be a number in range: "3s" is refused although it starts with one, and
    // so is an empty edit. 1093 minutes would be 65580 s, more than the 65535 that 16 bits hold.
    // For voltages "nan" and "inf" are refused too.
    const Case cases[] = {
        {&SettingsForm::minimumHeight, "999999",
         "Stop altitude must be a whole number from 0 to 65535 m, not \"999999\""},
        {&SettingsForm::samplingRate, "0abc",
         "Sampling rate normal must be a whole number from 1 to 255 s, not \"0abc\""},
        {&SettingsForm::igcDaysCopy, "500",
         "IGC files to copy must be a whole number from 0 to 255 files, not \"500\""},
        {&SettingsForm::stopTimeMinutes, "1093",
         "Stop time must be a whole number from 0 to 1092 min, not \"1093\""},
        {&SettingsForm::startGroundSpeed, "300",
         "Start ground speed must be a whole number from 0 to 255 km/h, not \"300\""},
        {&SettingsForm::samplingRateNearWpt, "0",
         "Sampling rate near WPT must be a whole number from 1 to 255 s, not \"0\""},
        {&SettingsForm::samplingRate, "3s",
         "Sampling rate normal must be a whole number from 1 to 255 s, not \"3s\""},
        {&SettingsForm::startTime, "",
         "Start time must be a whole number from 0 to 255 s, not \"\""},
        {&SettingsForm::vCutOff, "nan",
         "PDA turn-off voltage must be a number from 0 to 100 V, not \"nan\""},
        {&SettingsForm::vBlinkStart, "inf",
         "Power LED blink voltage must be a number from 0 to 100 V, not \"inf\""},
        {&SettingsForm::vBlinkStart, "-1",
         "Power LED blink voltage must be a number from 0 to 100 V, not \"-1\""},
    };
    for (const Case& c : cases) {
        VtmConfig config = NewVtmConfig();
        const VtmConfig before = config;
        SettingsForm form;
        FillSettingsForm(config, form);
        // A valid change goes along with the bad edit. It must not reach the configuration either,
        // so the edits have to be checked before anything is written.
        form.beepOnZoneEntry = true;
        form.*c.edit = c.text;
        const std::optional<SettingsFormProblem> problem = CollectSettingsForm(form, config);
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(problem->edit, c.edit) << c.text;
        EXPECT_EQ(problem->problem.Text(), c.problem);
        EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0) << c.text;
    }
}

TEST(SettingsFormTest, FillAndCollectKeepEveryByteNoControlShows) {
    VtmConfig config = NewVtmConfig();
    auto* bytes = reinterpret_cast<std::uint8_t*>(&config);
    // These single bytes, like the reserved block below, belong to no control. The pattern makes a
    // collect that clears or rebuilds them visible.
    for (std::size_t offset : {11, 16, 18, 19, 24, 26, 27, 37}) bytes[offset] = 0xA5;
    std::memset(config.reserved40, 0x5A, sizeof config.reserved40);
    // Both values are chosen to come back unchanged: flags of 13 would return as 12, and a stop
    // time of 90 s as 60.
    config.beepsFlag = 12;
    config.stopTimeSec = 600;
    const VtmConfig before = config;

    SettingsForm form;
    FillSettingsForm(config, form);
    EXPECT_FALSE(CollectSettingsForm(form, config));
    EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0);
}

}  // namespace
