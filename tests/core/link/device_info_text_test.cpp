/*
 * Checks the texts of the device info page, which are built from a raw device record as two
 * parallel lists, labels and values, matched by row. A sample record is the common start; the
 * tests change single fields of it to reach the rounding, the seal states and text fields filled
 * to the last byte.
 */
#include "core/link/device_info_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The record starts zeroed, so the free space fields, which are not set here, show as 0.0 MB, 00 %
// and 0 hours.
sDeviceInfo Record() {
    sDeviceInfo info{};
    std::strcpy(info.recorderType, "KX-5");
    info.hardwareVersion = 3;
    info.sealStatus = 1;
    std::strcpy(info.pressureSensor, "MS5611");
    std::strcpy(info.gps, "GNSS");
    std::strcpy(info.serialNumber, "03F");
    info.igcFileCount = 12;
    std::strcpy(info.softwareVersion, "2.14");
    std::strcpy(info.softwareVersionDetail, "build 7");
    return info;
}

TEST(DeviceInfoText, LabelsAndValuesInPageOrder) {
    const auto labels = DeviceInfoLabels();
    const auto values = DeviceInfoValues(Record());
    const std::pair<const char*, const char*> expected[] = {
        {"Flight Recorder type:", "KX-5"},
        {"Serial number:", "03F"},
        {"Hardware version:", "3"},
        {"Software version:", "2.14  ( build 7 )"},
        {"GPS:", "GNSS"},
        {"Pressure sensor:", "MS5611"},
        {"IGC file count:", "12"},
        {"Free space:", "   0.0 MB ( 00 %) ( 0 hours of recording)"},
        {"Security status:", "OK"},
    };
    for (std::size_t row = 0; row < DEVICE_INFO_ROWS; ++row) {
        EXPECT_EQ(labels[row], expected[row].first);
        EXPECT_EQ(values[row], expected[row].second);
    }
}

TEST(DeviceInfoText, FreeSpaceAndSealState) {
    struct Case {
        std::uint32_t kib;
        std::uint8_t percent;
        std::uint8_t seal;
        const char* freeSpace;
        const char* security;
    };
    // The hours are four for each whole megabyte: 1535 KiB is 1.499 MB, shown rounded as 1.5 but
    // counted as 1, hence 4 hours. The size is padded to six characters and the percentage to two
    // digits. Only a seal status of 1 is "OK"; 0 and 2 both give the warning.
    const Case cases[] = {
        {10240, 5, 1, "  10.0 MB ( 05 %) ( 40 hours of recording)", "OK"},
        {1535, 99, 0, "   1.5 MB ( 99 %) ( 4 hours of recording)", "ELECTRONIC SEAL NOT VALID !!!"},
        {4194304, 100, 2, "4096.0 MB ( 100 %) ( 16384 hours of recording)",
         "ELECTRONIC SEAL NOT VALID !!!"},
    };
    for (const Case& c : cases) {
        sDeviceInfo info = Record();
        info.freeSpaceKiB = c.kib;
        info.freeSpacePercent = c.percent;
        info.sealStatus = c.seal;
        const auto values = DeviceInfoValues(info);
        EXPECT_EQ(values[7], c.freeSpace);
        EXPECT_EQ(values[8], c.security);
    }
}

TEST(DeviceInfoText, FullFieldsWithoutTerminatorStayInTheirField) {
    sDeviceInfo info = Record();
    // Reading must stop at the field's size, here 5 and 131 characters, or the text would run on
    // into the next field.
    std::memset(info.serialNumber, 'S', sizeof info.serialNumber);  // no NUL before igcFileCount
    std::memset(info.softwareVersionDetail, 'D', sizeof info.softwareVersionDetail);
    const auto values = DeviceInfoValues(info);
    EXPECT_EQ(values[1], "SSSSS");
    EXPECT_EQ(values[3], "2.14  ( " + std::string(131, 'D') + " )");
}

}  // namespace
