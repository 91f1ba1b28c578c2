#pragma once
// The sizes of the records that travel to and from the recorder and live in our files.

#include <cstddef>

inline constexpr std::size_t DEVICE_CONFIG_SIZE = 60;
inline constexpr std::size_t DECLARATION_SIZE = 1268;
