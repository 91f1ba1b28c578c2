#pragma once
// Seals IGC texts as a recorder does: the digest the seal check computes, signed with the
// recorder's private key and written as eight G records at the end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/flights/key_table.h"
#include "sim/test_keys.h"

// The text without its G records, ended by a line end, followed by the eight G records of its
// signature. `modelText` must be the one of the key set that will check the file.
std::string SealIgcText(std::string_view text, const SealPrivateKey& key,
                        std::string_view modelText = BuiltInSealKeys().modelText);

// Seals with the test key of `serial`; empty for a serial without a key (outside 1..999).
std::optional<std::string> SealIgcTextForSerial(std::string_view text, std::uint32_t serial);
