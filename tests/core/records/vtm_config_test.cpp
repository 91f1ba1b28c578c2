/*
 * Checks the XML settings file of the recorder: its written form, the tolerant reader, and the two
 * stricter checks that judge a file before it is used. Round trips start from a record filled with
 * a marker byte, which shows what the reader sets and what it leaves alone. The reader accepts
 * almost any text and cuts values to their field width, so SettingsFileProblem looks for missing
 * groups and attributes, and SettingsFileValueProblems for values out of range.
 */
#include "core/records/vtm_config.h"

#include "core/files/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using SettingsFileTest = TempFolderTest;

// Wraps the given groups in the elements the reader expects around them, so a case lists only what
// it tests.
std::string Settings(const std::string& groups) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Ventamira>\r\n<KX-5>\r\n" + groups +
           "</KX-5>\r\n</Ventamira>\r\n";
}

// A record whose every byte differs from a new record and from its neighbours.
VtmConfig DistinctRecord() {
    // Starts from zero, so the reserved bytes that are not set below have a known value.
    VtmConfig c{};
    c.startGroundSpeed = 30;
    c.startVerticalSpeed = 2;
    c.startTimeSec = 9;
    c.stopGroundSpeed = 7;
    c.stopMinimumHeight = 65535;
    c.stopTimeSec = 1200;
    c.samplingRate = 255;
    c.samplingRateNearWpt = 3;
    c.nmeaOut = 1;
    c.nmeaBaudRate = 0xFFFFFFFFu;  // written as "%d" gives -1 and reads back the same
    c.nmeaGpsSentences = 17;
    c.bluetoothEnabled = 1;
    c.bluetoothBaudRate = 9600;
    c.bluetoothGpsSentences = 33;
    c.pdaPowerEnabled = 2;
    // Not exact in binary, so it shows that the decimals written to the file are enough to get the
    // same float back.
    c.pdaVCutOff = 7.85f;
    c.pdaVBlinkStart = -0.125f;
    c.beepsFlag = BEEP_ON_RECORDING_START | BEEP_ON_ZONE_ENTRY | 0x81;
    c.igcAccel = 0;
    c.igcDaysCopy = 200;
    return c;
}

// Fills the reserved bytes as well, so a byte that still holds the marker after a read was not
// written.
VtmConfig Filled(std::uint8_t byte) {
    VtmConfig c;
    std::memset(&c, byte, sizeof c);
    return c;
}

TEST_F(SettingsFileTest, NewRecordMatchesTheGoldenFile) {
    const auto file = dir_ / SETTINGS_FILE_NAME;
    ASSERT_TRUE(WriteSettingsFile(file, NewVtmConfig()).ok());
    EXPECT_EQ(ReadWholeFile(file), Golden("VtmCfg_new.xml"));
}

TEST_F(SettingsFileTest, RoundTripKeepsFieldsAndLeavesReservedBytes) {
    const auto file = dir_ / SETTINGS_FILE_NAME;
    // The new record covers the defaults, and the other one covers limits such as 65535 in a
    // 16-bit field and 255 in an 8-bit one.
    for (const VtmConfig& written : {NewVtmConfig(), DistinctRecord()}) {
        ASSERT_TRUE(WriteSettingsFile(file, written).ok());
        VtmConfig read = Filled(0xAA);
        ASSERT_EQ(ReadSettingsFile(file, read), 1);

        VtmConfig expected = written;
        // The reader does not touch reserved bytes, so they are expected to hold the marker from
        // Filled and not the zeros of the written record. With them patched in, the whole record
        // can be compared at once.
        std::memset(&expected.reserved11, 0xAA, 1);
        std::memset(expected.reserved18, 0xAA, sizeof expected.reserved18);
        std::memset(expected.reserved26, 0xAA, sizeof expected.reserved26);
        std::memset(&expected.reserved37, 0xAA, 1);
        std::memset(expected.reserved40, 0xAA, sizeof expected.reserved40);
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
    }
}

TEST_F(SettingsFileTest, ReaderQuirksPeersRelyOn) {
    struct Case {
        const char* what;
        std::string text;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*check)(const VtmConfig&);
    };
    const Case cases[] = {
        {"no IGC group keeps Accel and IGC_days_copy",
         Settings("<Sampling SamplingRate=\"4\"/>\r\n<Beeps BeepsFlag=\"8\"/>\r\n"),
         [](const VtmConfig& c) {
             EXPECT_EQ(c.samplingRate, 4);
             EXPECT_EQ(c.beepsFlag, 8);
             // IGC is the exception among the groups: when it is missing, its fields keep their
             // old values instead of becoming 0.
             EXPECT_EQ(c.igcAccel, 0xAA);
             EXPECT_EQ(c.igcDaysCopy, 0xAA);
         }},
        {"a missing group reads the last group found",
         Settings("<Bluetooth Enabled=\"1\" BluetoothBaudRate=\"9600\" GPS_sentences=\"6\"/>\r\n"
                  "<PDA_power Enabled=\"3\" VCutOff=\"8.5\" VBlinkStart=\"9\"/>\r\n"),
         [](const VtmConfig& c) {
             // Groups are looked up in a fixed order, each search starting from the last group
             // found. When one is missing, its attributes are read from that last group, which is
             // how the 6 from Bluetooth also ends up as the NMEA sentences.
             EXPECT_EQ(c.bluetoothEnabled, 1);
             EXPECT_EQ(c.nmeaOut, 0);           // Connection missing: Bluetooth has no NmeaOut
             EXPECT_EQ(c.nmeaBaudRate, 0u);     // ... nor BaudRate
             EXPECT_EQ(c.nmeaGpsSentences, 6);  // ... but a GPS_sentences
             EXPECT_EQ(c.pdaPowerEnabled, 3);
             EXPECT_EQ(c.beepsFlag, 0);     // Beeps missing: PDA_power has no BeepsFlag
             EXPECT_EQ(c.samplingRate, 0);  // nothing found before Sampling
         }},
        {"a group before the last one found is not found",
         Settings("<Recording_start_conditions GroundSpeed=\"20\" VericalSpeed=\"2\"/>\r\n"
                  "<Sampling SamplingRate=\"4\"/>\r\n"),
         [](const VtmConfig& c) {
             // Sampling is looked up first, and the search for the start conditions only goes
             // forward from there. They stand before it in the file, so their 20 and 2 are never
             // seen.
             EXPECT_EQ(c.samplingRate, 4);
             EXPECT_EQ(c.startGroundSpeed, 0);  // read from Sampling
             EXPECT_EQ(c.startVerticalSpeed, 0);
         }},
        {"values truncated to the field width",
         Settings("<Sampling SamplingRate=\"300\" SamplingRateNearWPT=\"-1\"/>\r\n"
                  "<Recording_start_conditions GroundSpeed=\" +25km\" VericalSpeed=\"x\"/>\r\n"
                  "<Recording_stop_conditions MinimumHeight=\"70000\" "
                  "StopConditionsTimeSec=\"-2\"/>\r\n"
                  "<Bluetooth BluetoothBaudRate=\"4294967296\"/>\r\n"
                  "<Connection BaudRate=\"-1\"/>\r\n"),
         [](const VtmConfig& c) {
             // Numbers keep only the low bits that fit: 300 - 256 = 44 and -1 becomes 255 in 8
             // bits, 70000 - 65536 = 4464 and -2 becomes 65534 in 16 bits, and 4294967296, which
             // is 2^32, becomes 0 in 32 bits.
             EXPECT_EQ(c.samplingRate, 44);
             EXPECT_EQ(c.samplingRateNearWpt, 255);
             // A leading blank and plus sign are accepted and reading stops at the first letter,
             // so " +25km" gives 25. A text without digits gives 0.
             EXPECT_EQ(c.startGroundSpeed, 25);
             EXPECT_EQ(c.startVerticalSpeed, 0);
             EXPECT_EQ(c.stopMinimumHeight, 4464);
             EXPECT_EQ(c.stopTimeSec, 65534);
             EXPECT_EQ(c.bluetoothBaudRate, 0u);
             EXPECT_EQ(c.nmeaBaudRate, 0xFFFFFFFFu);
         }},
        {"attribute order and unknown names do not matter",
         Settings("<Extra a=\"1\"/>\r\n<Sampling Other=\"9\" SamplingRateNearWPT=\"2\" "
                  "SamplingRate='6'/>\r\n<PDA_power VBlinkStart=\"9.5\" VCutOff=\"7.85\"/>\r\n"
                  "<IGC IGC_days_copy=\"3\"/>\r\n"),
         [](const VtmConfig& c) {
             // The longer name SamplingRateNearWPT stands first here and must not be taken for
             // SamplingRate. Single quotes work like double ones.
             EXPECT_EQ(c.samplingRate, 6);
             EXPECT_EQ(c.samplingRateNearWpt, 2);
             EXPECT_EQ(c.pdaVCutOff, 7.85f);
             EXPECT_EQ(c.pdaVBlinkStart, 9.5f);
             EXPECT_EQ(c.igcAccel, 0);  // the group is there, the attribute is not
             EXPECT_EQ(c.igcDaysCopy, 3);
         }},
        {"not XML: every group field 0, IGC kept", "this is not xml <<",
         [](const VtmConfig& c) {
             // Even junk counts as read, but it overwrites the group fields with 0, so a caller
             // cannot tell from the result that the file was useless.
             EXPECT_EQ(c.samplingRate, 0);
             EXPECT_EQ(c.stopMinimumHeight, 0);
             EXPECT_EQ(c.nmeaBaudRate, 0u);
             EXPECT_EQ(c.pdaVCutOff, 0.0f);
             EXPECT_EQ(c.igcAccel, 0xAA);
             EXPECT_EQ(c.reserved11, 0xAA);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir_ / "case.xml";
        ASSERT_TRUE(WriteFileAtomically(file, c.text));
        VtmConfig config = Filled(0xAA);
        // The result 1 says only that the file could be read; it is the same for every case, junk
        // included.
        ASSERT_EQ(ReadSettingsFile(file, config), 1);
        c.check(config);
    }
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFile) {
    const auto file = dir_ / SETTINGS_FILE_NAME;
    ASSERT_TRUE(WriteSettingsFile(file, NewVtmConfig()).ok());
    // Declared outside the block so that it can be checked once the size limit is gone.
    FileResult result;
    {
        FileSizeLimit limit(100);  // less than a settings file
        result = WriteSettingsFile(file, DistinctRecord());
    }
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(result.reason, std::strerror(EFBIG));
    // The failed write must leave the complete earlier file, neither cut short nor mixed with the
    // new values.
    EXPECT_EQ(ReadWholeFile(file), Golden("VtmCfg_new.xml"));
}

TEST_F(SettingsFileTest, MissingFileOrFolder) {
    const VtmConfig untouched = Filled(0x55);
    VtmConfig config = untouched;
    EXPECT_EQ(ReadSettingsFile(dir_ / "none.xml", config), -1);
    // A missing file must leave every byte of the caller's record alone, unlike a file that is
    // there but holds junk.
    EXPECT_EQ(std::memcmp(&config, &untouched, sizeof config), 0);
    // Writing does not create the missing folder.
    EXPECT_FALSE(WriteSettingsFile(dir_ / "no" / SETTINGS_FILE_NAME, config).ok());
}

}  // namespace

namespace {

// The reader would fill the gaps in such files with 0 or with values from another group, so this
// check has to find them first.
TEST_F(SettingsFileTest, OnlyAFileSettingEveryFieldIsUsable) {
    const std::string written = Golden("VtmCfg_new.xml");
    const auto without = [&](std::string_view part) {
        std::string text = written;
        const std::size_t at = text.find(part);
        // If the part is no longer in the golden file, the text returned is not a settings file at
        // all, so the case fails instead of passing without testing anything.
        return at == std::string::npos ? std::string("part not found") : text.erase(at, part.size());
    };
    struct Case {
        std::string text;
        const char* problem;  // part of the reason; null: none
    };
    // The whole IGC group may be absent, because the reader then keeps the old values. If it is
    // there, it needs both attributes: a missing one would be read as 0.
    const Case cases[] = {
        {written, nullptr},
        {without("<IGC Accel=\"1\" IGC_days_copy=\"7\"/>\r\n"), nullptr},
        {"", "no KX-5 element"},
        {"<Tasks><Points/></Tasks>", "no KX-5 element"},
        {without("<Recording_stop_conditions GroundSpeed=\"5\" MinimumHeight=\"500\" "
                 "StopConditionsTimeSec=\"300\"/>\r\n"),
         "no Recording_stop_conditions"},
        {without(" MinimumHeight=\"500\""), "Recording_stop_conditions has no MinimumHeight"},
        {without(" IGC_days_copy=\"7\""), "IGC has no IGC_days_copy"},
    };
    for (const Case& c : cases) {
        const std::string problem = SettingsFileProblem(c.text);
        // An empty reason means the file is usable. Otherwise only a part of the message is
        // compared, so its wording can grow.
        if (c.problem == nullptr)
            EXPECT_EQ(problem, "") << c.text;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST_F(SettingsFileTest, EachValueOutOfItsFieldsRangeIsNamed) {
    // The defaults themselves must lie within the ranges.
    EXPECT_TRUE(SettingsFileValueProblems(Golden("VtmCfg_new.xml")).empty());
    const auto with = [](std::string_view part, std::string_view by) {
        return GoldenWith("VtmCfg_new.xml", part, by);
    };
    struct Case {
        std::string text;
        const char* problem;
    };
    // These are values the reader would take without complaint: 256 would become a sampling rate
    // of 0, and 70000 a height of 4464. The blank before BaudRate makes the search match that
    // attribute and not the end of BluetoothBaudRate.
    const Case cases[] = {
        {with("MinimumHeight=\"500\"", "MinimumHeight=\"70000\""),
         "Recording_stop_conditions/MinimumHeight must be a whole number from 0 to 65535 m, not "
         "\"70000\""},
        {with("SamplingRate=\"5\"", "SamplingRate=\"256\""),
         "Sampling/SamplingRate must be a whole number from 1 to 255 s, not \"256\""},
        {with("SamplingRate=\"5\"", "SamplingRate=\"-1\""),
         "Sampling/SamplingRate must be a whole number from 1 to 255 s, not \"-1\""},
        {with(" BaudRate=\"115200\"", " BaudRate=\"-115200\""),
         "Connection/BaudRate must be a whole number from 0 to 2147483647 bit/s, not "
         "\"-115200\""},
        {with("VCutOff=\"8.000000\"", "VCutOff=\"nan\""),
         "PDA_power/VCutOff must be a number from 0 to 100 V, not \"nan\""},
        {with("VBlinkStart=\"9.000000\"", "VBlinkStart=\"inf\""),
         "PDA_power/VBlinkStart must be a number from 0 to 100 V, not \"inf\""},
        {with("IGC_days_copy=\"7\"", "IGC_days_copy=\"1000\""),
         "IGC/IGC_days_copy must be a whole number from 0 to 255 files, not \"1000\""},
        {with("NmeaOut=\"0\"", "NmeaOut=\"2\""),
         "Connection/NmeaOut must be a whole number from 0 to 1, not \"2\""},
    };
    for (const Case& c : cases) {
        const std::vector<FieldProblem> problems = SettingsFileValueProblems(c.text);
        // One changed value must give exactly one problem, so the untouched fields are not
        // reported along with it.
        ASSERT_EQ(problems.size(), 1u) << c.problem;
        EXPECT_EQ(problems[0].Text(), c.problem);
    }
}

}  // namespace
