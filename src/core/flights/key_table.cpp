/*
 * Scrambles and unscrambles key blocks and gathers the key material for a seal check, either from
 * bytes built into the program or from files the user names. Both scrambling stages are plain
 * exclusive-ors, so packing and unpacking share the same two key-byte helpers and differ only in
 * the order of the stages. A table from a file is checked as a whole when it is loaded, while a
 * single block is checked only when it is unpacked, through its CRC. The loaders change one member
 * of the caller's key set and leave the others alone.
 */
#include "core/flights/key_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/files/regular_file.h"
#include "core/flights/seal_data.h"
#include "core/link/frame.h"

namespace {

// Folds the four key bytes into one: 0x12345678 gives 0x78 ^ 0x56 ^ 0x34 ^ 0x12 = 0x08. The order
// of the bytes makes no difference.
std::uint8_t StageOneKeyByte(std::uint32_t stageOneKey) {
    return static_cast<std::uint8_t>(stageOneKey ^ (stageOneKey >> 8) ^ (stageOneKey >> 16) ^
                                     (stageOneKey >> 24));
}

// Needs the block with stage one already removed. On scrambled bytes the stage-one byte would
// remain in the result, because it enters three times and cancels only once.
std::uint8_t StageTwoKeyByte(const std::uint8_t* block) {
    return static_cast<std::uint8_t>(block[0] ^ block[1] ^ block[2]);
}

// Reads a file of exactly `expected` bytes; never reads more than that from a larger file.
bool ReadExactFile(const std::filesystem::path& path, std::size_t expected,
                   std::vector<std::uint8_t>& out, std::string& error) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        error = "cannot be read: " + ReadErrorText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<std::uintmax_t>(info.st_size) != expected) {
        error =
            "has " + std::to_string(info.st_size) + " bytes, expected " + std::to_string(expected);
        ::close(fd);
        return false;
    }
    // The buffer grows only after the size has matched, so a huge file costs no memory.
    out.resize(expected);
    std::size_t done = 0;
    while (done < expected) {
        const ssize_t n = ::read(fd, out.data() + done, expected - done);
        // A read interrupted by a signal is repeated. A short count just continues the loop, and
        // zero means the file shrank after its size was taken.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done == expected) return true;
    error = "cannot be read";
    return false;
}

}  // namespace

std::optional<std::uint16_t> KeyBlockCrc(const sKeyBlock& block) {
    const std::size_t keyBytes = block.keyLength / 8;
    // At most 310 bytes follow the modulus offset. A 1600-bit key covers 200 of them; a damaged
    // length such as 65535 would ask for 8191 and is refused.
    if (keyBytes > KEY_BLOCK_SIZE - KEY_BLOCK_STAGE_TWO_START) return std::nullopt;
    return ComputeCrc16(reinterpret_cast<const std::uint8_t*>(&block) + KEY_BLOCK_STAGE_TWO_START,
                        keyBytes);
}

std::optional<UnpackedKeyBlock> UnpackKeyBlock(std::span<const std::uint8_t> keyTable,
                                               std::uint16_t serial, std::uint32_t stageOneKey) {
    // Serial 0 has to be refused before the offset is worked out, as serial - 1 would turn into a
    // huge unsigned number.
    if (serial == 0 || keyTable.size() < KEY_TABLE_HEADER_SIZE) return std::nullopt;
    sKeyTableHeader header;
    std::memcpy(&header, keyTable.data(), sizeof header);
    // With 320-byte blocks, serial 1 starts at byte 24, serial 2 at 344 and serial 999 at 319384.
    const std::size_t offset =
        KEY_TABLE_HEADER_SIZE + static_cast<std::size_t>(serial - 1) * header.blockSize;
    // The first comparison keeps the subtraction in the second from wrapping around.
    if (offset > keyTable.size() || keyTable.size() - offset < KEY_BLOCK_SIZE) return std::nullopt;

    std::uint8_t bytes[KEY_BLOCK_SIZE];
    std::memcpy(bytes, keyTable.data() + offset, KEY_BLOCK_SIZE);
    // Stage one covers all 320 bytes and must come off first, because the stage-two key is read
    // from the plain first three. Stage two starts at byte 10, so the CRC and key length carry
    // stage one only.
    const std::uint8_t k1 = StageOneKeyByte(stageOneKey);
    for (auto& b : bytes) b ^= k1;
    const std::uint8_t k2 = StageTwoKeyByte(bytes);
    for (std::size_t i = KEY_BLOCK_STAGE_TWO_START; i < KEY_BLOCK_SIZE; ++i) bytes[i] ^= k2;

    UnpackedKeyBlock result{};
    std::memcpy(&result.block, bytes, KEY_BLOCK_SIZE);
    const auto crc = KeyBlockCrc(result.block);
    // A block with a wrong CRC is still returned; the caller has to look at crcMatches.
    result.crcMatches = crc && *crc == result.block.crc;
    return result;
}

std::array<std::uint8_t, KEY_BLOCK_SIZE> PackKeyBlock(const sKeyBlock& block,
                                                      std::uint32_t stageOneKey) {
    std::array<std::uint8_t, KEY_BLOCK_SIZE> bytes;
    std::memcpy(bytes.data(), &block, KEY_BLOCK_SIZE);
    // Taken from the plain block, before stage one hides the three key bytes. The CRC is stored as
    // the caller set it, not worked out here.
    const std::uint8_t k2 = StageTwoKeyByte(bytes.data());
    for (std::size_t i = KEY_BLOCK_STAGE_TWO_START; i < KEY_BLOCK_SIZE; ++i) bytes[i] ^= k2;
    const std::uint8_t k1 = StageOneKeyByte(stageOneKey);
    for (auto& b : bytes) b ^= k1;
    return bytes;
}

const SealKeys& BuiltInSealKeys() {
    // Built on the first call and shared by all later ones.
    static const SealKeys keys = [] {
        SealKeys k;
        const auto table = BuiltInKeyTableBytes();
        k.keyTable.assign(table.begin(), table.end());
        const auto exponent = BuiltInExponentBytes();
        std::copy_n(exponent.begin(), std::min(exponent.size(), k.exponent.size()),
                    k.exponent.begin());
        const auto key = BuiltInStageOneKeyBytes();
        for (std::size_t i = 0; i < key.size() && i < 4; ++i) {
            // The lowest byte comes first: 01 02 03 04 becomes 0x04030201.
            k.stageOneKey |= static_cast<std::uint32_t>(key[i]) << (8 * i);
        }
        const auto model = BuiltInModelTextBytes();
        k.modelText.assign(model.begin(), model.end());
        return k;
    }();
    return keys;
}

std::string KeyTableProblem(std::span<const std::uint8_t> table) {
    // The length is tested first so that copying the header cannot read past the end.
    if (table.size() != KEY_TABLE_SIZE) {
        return "has " + std::to_string(table.size()) + " bytes, expected " +
               std::to_string(KEY_TABLE_SIZE);
    }
    sKeyTableHeader header;
    std::memcpy(&header, table.data(), sizeof header);
    if (std::memcmp(header.magic, KEY_TABLE_MAGIC.data(), KEY_TABLE_MAGIC.size()) != 0) {
        return "does not begin with \"VTM\" and a NUL byte";
    }
    // UnpackKeyBlock steps through the table by this field, so another value would find blocks in
    // the wrong places.
    if (header.blockSize != KEY_BLOCK_SIZE) {
        return "block size " + std::to_string(header.blockSize) + ", expected " +
               std::to_string(KEY_BLOCK_SIZE);
    }
    return {};
}

bool LoadKeyTableFile(const std::filesystem::path& path, SealKeys& keys, std::string& error) {
    // Read into a local first, so that a failure leaves the caller's table untouched.
    std::vector<std::uint8_t> table;
    if (!ReadExactFile(path, KEY_TABLE_SIZE, table, error)) return false;
    if (auto problem = KeyTableProblem(table); !problem.empty()) {
        error = std::move(problem);
        return false;
    }
    keys.keyTable = std::move(table);
    return true;
}

bool LoadExponentFile(const std::filesystem::path& path, SealKeys& keys, std::string& error) {
    std::vector<std::uint8_t> exponent;
    // The file must hold all 200 bytes, big-endian: an exponent of 65537 is 197 zero bytes
    // followed by 01 00 01.
    if (!ReadExactFile(path, SEAL_NUMBER_SIZE, exponent, error)) return false;
    std::copy(exponent.begin(), exponent.end(), keys.exponent.begin());
    return true;
}

std::optional<std::uint32_t> ParseStageOneKey(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    // Eight digits fill 32 bits, so a longer text is refused even when its extra digits are zeros.
    // A bare "0x" is empty by now.
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Parsing stops at the first character that is no hex digit, so "1G" is caught by the end not
    // being reached.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
