#pragma once
// The private halves of the test key table, for sealing simulated flights. The file holds, for
// serials 1 to 999 in order, the modulus n and the private exponent d, each 200 bytes big-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/flights/key_table.h"

inline constexpr std::size_t TEST_PRIVATE_KEY_SIZE = 2 * SEAL_NUMBER_SIZE;
inline constexpr std::size_t TEST_PRIVATE_KEYS_FILE_SIZE =
    std::size_t{LAST_SEALED_SERIAL} * TEST_PRIVATE_KEY_SIZE;

struct SealPrivateKey {
    std::array<std::uint8_t, SEAL_NUMBER_SIZE> modulus;
    std::array<std::uint8_t, SEAL_NUMBER_SIZE> privateExponent;
};

// Key of `serial` from a private-key file's bytes; empty for a serial outside 1..999 or a file
// too short to hold it.
std::optional<SealPrivateKey> PrivateKeyFor(std::span<const std::uint8_t> privateKeys,
                                            std::uint16_t serial);

// The private keys matching the built-in test key table, compiled into the simulator.
std::span<const std::uint8_t> TestPrivateKeysBytes();
