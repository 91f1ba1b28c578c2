/*
 * Turns a device information record into the texts of the status page. Labels and values are two
 * separate arrays joined only by index, so a row added or moved in one must be added or moved in
 * the other.
 */
#include "core/link/device_info_text.h"

#include <cstdio>

#include "core/common/format_text.h"

namespace {

constexpr std::array<std::string_view, DEVICE_INFO_ROWS> LABELS = {
    "Flight Recorder type:", "Serial number:",  "Hardware version:", "Software version:", "GPS:",
    "Pressure sensor:",      "IGC file count:", "Free space:",       "Security status:",
};
constexpr const char* SEAL_OK = "OK";
constexpr const char* SEAL_NOT_VALID = "ELECTRONIC SEAL NOT VALID !!!";
constexpr int HOURS_PER_MB = 4;  // recording time per megabyte of free space

}  // namespace

const std::array<std::string_view, DEVICE_INFO_ROWS>& DeviceInfoLabels() {
    return LABELS;
}

std::array<std::string, DEVICE_INFO_ROWS> DeviceInfoValues(const sDeviceInfo& info) {
    // Single precision, as the recorder's own tools compute it.
    const float megabytes = static_cast<float>(info.freeSpaceKiB) / 1024.0f;
    // The fraction of a megabyte is dropped before the multiplication: 2000 KiB is 1.95 MB, shown
    // as 2.0 MB, but counts as 1 MB and gives 4 hours.
    const int hours = static_cast<int>(megabytes) * HOURS_PER_MB;
    const std::string software = FieldText(info.softwareVersion, sizeof info.softwareVersion);
    const std::string detail =
        FieldText(info.softwareVersionDetail, sizeof info.softwareVersionDetail);
    // Follows the order of LABELS, not of the record's fields; a seal status other than 1 reads as
    // not valid.
    return {
        FieldText(info.recorderType, sizeof info.recorderType),
        FieldText(info.serialNumber, sizeof info.serialNumber),
        FormatText("%d", int{info.hardwareVersion}),
        FormatText("%s  ( %s )", software.c_str(), detail.c_str()),
        FieldText(info.gps, sizeof info.gps),
        FieldText(info.pressureSensor, sizeof info.pressureSensor),
        FormatText("%d", int{info.igcFileCount}),
        FormatText("%6.1f MB ( %02d %%) ( %d hours of recording)", static_cast<double>(megabytes),
               int{info.freeSpacePercent}, hours),
        info.sealStatus == 1 ? SEAL_OK : SEAL_NOT_VALID,
    };
}
