// A key table or exponent named by the user, and key blocks with any modulus and key length:
// loading checks the file, unpacking is the inverse of packing, and a seal check with a hostile
// modulus, exponent or signature gives an answer without reading outside the table.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/flights/key_table.h"
#include "core/flights/seal.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The raw input as the files a user may name.
    const auto path = WriteInputFile("keys.bin", data, size);
    SealKeys loaded = BuiltInSealKeys();
    std::string error;
    if (LoadKeyTableFile(path, loaded, error)) FUZZ_CHECK(KeyTableProblem(loaded.keyTable).empty());
    FUZZ_CHECK(LoadExponentFile(path, loaded, error) == (size == SEAL_NUMBER_SIZE));
    ParseStageOneKey(std::string_view(reinterpret_cast<const char*>(data), size));

    // Serial, stage-one key, signature, exponent, then the block; short inputs read as zeros.
    std::uint8_t fields[2 + 4 + 2 * SEAL_NUMBER_SIZE + sizeof(sKeyBlock)] = {};
    std::memcpy(fields, data, std::min(size, sizeof fields));
    std::uint16_t serial;
    std::memcpy(&serial, fields, sizeof serial);
    serial = static_cast<std::uint16_t>(serial % (LAST_SEALED_SERIAL + 1));
    SealKeys keys = BuiltInSealKeys();
    std::memcpy(&keys.stageOneKey, fields + 2, sizeof keys.stageOneKey);
    IgcSeal seal;
    seal.serial = serial;
    seal.signatureComplete = true;
    std::memcpy(seal.signature.data(), fields + 6, SEAL_NUMBER_SIZE);
    std::memcpy(keys.exponent.data(), fields + 6 + SEAL_NUMBER_SIZE, SEAL_NUMBER_SIZE);
    sKeyBlock block;
    std::memcpy(&block, fields + 6 + 2 * SEAL_NUMBER_SIZE, sizeof block);
    // A block whose CRC holds, so that the check goes on to the arithmetic.
    if (const auto crc = KeyBlockCrc(block)) block.crc = *crc;

    if (serial != 0) {
        const auto packed = PackKeyBlock(block, keys.stageOneKey);
        const std::size_t offset = KEY_TABLE_HEADER_SIZE + (serial - 1) * KEY_BLOCK_SIZE;
        std::copy(packed.begin(), packed.end(), keys.keyTable.begin() + offset);
        const auto unpacked = UnpackKeyBlock(keys.keyTable, serial, keys.stageOneKey);
        FUZZ_CHECK(unpacked.has_value());
        FUZZ_CHECK(std::memcmp(&unpacked->block, &block, sizeof block) == 0);
        FUZZ_CHECK(unpacked->crcMatches == KeyBlockCrc(block).has_value());
    }
    SignatureMatches(seal, keys);
    return 0;
}
