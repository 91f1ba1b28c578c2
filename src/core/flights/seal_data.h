#pragma once
// Build data compiled into core from the files under data/ (see build_data.cmake).

#include <cstdint>
#include <span>

std::span<const std::uint8_t> BuiltInKeyTableBytes();
std::span<const std::uint8_t> BuiltInExponentBytes();
std::span<const std::uint8_t> BuiltInModelTextBytes();
// Four bytes, little-endian.
std::span<const std::uint8_t> BuiltInStageOneKeyBytes();
