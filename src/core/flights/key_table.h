#pragma once
// The key table that holds every recorder's RSA modulus, its scrambled blocks, and the key
// material a seal check runs with (built in, or named by the user).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "key table records are copied byte for byte and are little-endian");

// Numbers of the seal are 1600-bit unsigned integers, exchanged as big-endian byte strings.
inline constexpr std::size_t SEAL_NUMBER_SIZE = 200;
inline constexpr std::size_t SEAL_KEY_BITS = 1600;

inline constexpr std::size_t KEY_TABLE_HEADER_SIZE = 24;
inline constexpr std::size_t KEY_BLOCK_SIZE = 320;
inline constexpr std::size_t KEY_BLOCK_COUNT = 1000;
inline constexpr std::size_t KEY_TABLE_SIZE =
    KEY_TABLE_HEADER_SIZE + KEY_BLOCK_COUNT * KEY_BLOCK_SIZE;
inline constexpr std::array<char, 4> KEY_TABLE_MAGIC{'V', 'T', 'M', '\0'};
inline constexpr std::size_t FIXED_MODEL_TEXT_SIZE = 14;

// Serial numbers that own a key block.
inline constexpr std::uint16_t FIRST_SEALED_SERIAL = 1;
inline constexpr std::uint16_t LAST_SEALED_SERIAL = 999;

struct sKeyTableHeader {
    char magic[4];
    std::uint16_t blockSize;  // the only field the check relies on
    std::uint16_t blockCount;
    std::uint16_t keyLength;  // bits
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    char tag[4];
    std::uint8_t reserved[3];
};
static_assert(sizeof(sKeyTableHeader) == KEY_TABLE_HEADER_SIZE);
static_assert(offsetof(sKeyTableHeader, magic) == 0);
static_assert(offsetof(sKeyTableHeader, blockSize) == 4);
static_assert(offsetof(sKeyTableHeader, blockCount) == 6);
static_assert(offsetof(sKeyTableHeader, keyLength) == 8);
static_assert(offsetof(sKeyTableHeader, year) == 10);
static_assert(offsetof(sKeyTableHeader, month) == 12);
static_assert(offsetof(sKeyTableHeader, day) == 13);
static_assert(offsetof(sKeyTableHeader, hour) == 14);
static_assert(offsetof(sKeyTableHeader, minute) == 15);
static_assert(offsetof(sKeyTableHeader, second) == 16);
static_assert(offsetof(sKeyTableHeader, tag) == 17);
static_assert(offsetof(sKeyTableHeader, reserved) == 21);

// One block as it reads after unscrambling.
struct sKeyBlock {
    std::uint8_t blockKey[3];  // their exclusive-or is the stage-two key
    std::uint8_t reserved3;
    std::uint16_t crc;        // CRC-16 of the frames over keyLength / 8 modulus bytes
    std::uint16_t keyLength;  // bits
    std::uint8_t reserved8[2];
    std::uint8_t modulus[SEAL_NUMBER_SIZE];  // big-endian
    std::uint8_t reserved210[110];
};
static_assert(sizeof(sKeyBlock) == KEY_BLOCK_SIZE);
static_assert(offsetof(sKeyBlock, blockKey) == 0);
static_assert(offsetof(sKeyBlock, reserved3) == 3);
static_assert(offsetof(sKeyBlock, crc) == 4);
static_assert(offsetof(sKeyBlock, keyLength) == 6);
static_assert(offsetof(sKeyBlock, reserved8) == 8);
static_assert(offsetof(sKeyBlock, modulus) == 10);
static_assert(offsetof(sKeyBlock, reserved210) == 210);

inline constexpr std::size_t KEY_BLOCK_STAGE_TWO_START = offsetof(sKeyBlock, modulus);

struct UnpackedKeyBlock {
    sKeyBlock block;
    bool crcMatches;
};

// Copies block `serial` out of the table and unscrambles it. Empty when the block (or the key
// bytes its CRC covers) would lie outside the table; serial 0 has no block.
std::optional<UnpackedKeyBlock> UnpackKeyBlock(std::span<const std::uint8_t> keyTable,
                                               std::uint16_t serial, std::uint32_t stageOneKey);

// The inverse of the unscrambling: the bytes of `block` as they are stored in a table.
std::array<std::uint8_t, KEY_BLOCK_SIZE> PackKeyBlock(const sKeyBlock& block,
                                                      std::uint32_t stageOneKey);

// The CRC a block carries for its key bytes; empty when its key length reaches past the block.
std::optional<std::uint16_t> KeyBlockCrc(const sKeyBlock& block);

// Everything a seal check needs besides the file. The built-in set holds the test keys shipped
// with the program; real recorders need the maker's table, which a user names.
struct SealKeys {
    std::vector<std::uint8_t> keyTable;
    std::array<std::uint8_t, SEAL_NUMBER_SIZE> exponent{};
    std::uint32_t stageOneKey = 0;
    std::string modelText;  // FIXED_MODEL_TEXT_SIZE bytes, no terminator
};

const SealKeys& BuiltInSealKeys();

// Checks a key table's length, magic and block size; an empty result means usable, otherwise it
// is the reason in plain words (without the file's name, which the caller adds).
std::string KeyTableProblem(std::span<const std::uint8_t> table);

// Replace the table or the exponent of `keys` with a file's contents. On failure `keys` is left
// as it was and `error` says why, e.g. "has 12 bytes, expected 320024".
bool LoadKeyTableFile(const std::filesystem::path& path, SealKeys& keys, std::string& error);
bool LoadExponentFile(const std::filesystem::path& path, SealKeys& keys, std::string& error);

// Parses a stage-one key written as hexadecimal, with or without "0x".
std::optional<std::uint32_t> ParseStageOneKey(std::string_view text);
