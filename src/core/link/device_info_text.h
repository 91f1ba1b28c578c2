#pragma once
// The status page's texts of a device information record: nine labels and their values, in the
// order of the page's rows. The GUI page and `vtm info` both show them.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/link/messages.h"

inline constexpr std::size_t DEVICE_INFO_ROWS = 9;

const std::array<std::string_view, DEVICE_INFO_ROWS>& DeviceInfoLabels();

// Texts stop at the first NUL within their field and never read past it.
std::array<std::string, DEVICE_INFO_ROWS> DeviceInfoValues(const sDeviceInfo& info);
