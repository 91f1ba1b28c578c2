/*
 * Cuts the modulus and private exponent of one serial out of a flat table of equal slots.
 */
#include "sim/test_keys.h"

#include <algorithm>

std::optional<SealPrivateKey> PrivateKeyFor(std::span<const std::uint8_t> privateKeys,
                                            std::uint16_t serial) {
    if (serial < FIRST_SEALED_SERIAL || serial > LAST_SEALED_SERIAL) return std::nullopt;
    // Serial 1 starts at offset 0, serial 3 at 2 * 400 = 800.
    const std::size_t offset = std::size_t{serial - 1u} * TEST_PRIVATE_KEY_SIZE;
    if (privateKeys.size() < offset + TEST_PRIVATE_KEY_SIZE) return std::nullopt;
    SealPrivateKey key;
    const auto slot = privateKeys.subspan(offset, TEST_PRIVATE_KEY_SIZE);
    std::copy_n(slot.begin(), SEAL_NUMBER_SIZE, key.modulus.begin());
    std::copy_n(slot.begin() + SEAL_NUMBER_SIZE, SEAL_NUMBER_SIZE, key.privateExponent.begin());
    return key;
}
