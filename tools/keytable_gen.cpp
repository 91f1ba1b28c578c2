// Generates a test key table: real RSA-1600 keys (e = 65537) for serials 1 to 999, the table of
// scrambled blocks with their CRC, the public exponent, and the private keys the simulator seals
// with. Run by hand; its output is committed as test data and never rebuilt by the build.

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/flights/key_table.h"
#include "sim/test_keys.h"

namespace {

constexpr unsigned long PUBLIC_EXPONENT = 65537;
constexpr const char* TEST_TABLE_TAG = "TST";

// Wipes the number before freeing it, since one of the numbers held this way is a private
// exponent. A null pointer is accepted.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Writes big-endian with leading zeros up to the fixed size, so 65537 ends in the bytes 01 00 01.
// A number too large for the field gives -1 and so false.
bool WriteNumber(const BIGNUM* value, std::uint8_t* out) {
    return BN_bn2binpad(value, out, SEAL_NUMBER_SIZE) == static_cast<int>(SEAL_NUMBER_SIZE);
}

// One RSA key of SEAL_KEY_BITS with e = 65537: modulus and private exponent, big-endian.
bool GenerateKey(SealPrivateKey& key) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), SEAL_KEY_BITS) <= 0) {
        return false;
    }
    Bn e(BN_new());
    // The context does not take over the number, so e stays owned here. Size and exponent must
    // both be set before the key is generated.
    if (!e || !BN_set_word(e.get(), PUBLIC_EXPONENT) ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) <= 0) {
        return false;
    }
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_generate(ctx.get(), &raw) <= 0) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(raw, EVP_PKEY_free);
    // Both start as null because OpenSSL then allocates the numbers itself, and the caller has to
    // free them.
    BIGNUM* n = nullptr;
    BIGNUM* d = nullptr;
    const bool got = EVP_PKEY_get_bn_param(pkey.get(), OSSL_PKEY_PARAM_RSA_N, &n) > 0 &&
                     EVP_PKEY_get_bn_param(pkey.get(), OSSL_PKEY_PARAM_RSA_D, &d) > 0;
    // Takes ownership before the result is checked, so a modulus is freed even if reading the
    // exponent failed.
    Bn modulus(n), exponent(d);
    // The result is tested first, as the numbers may be null otherwise. The length check insists
    // on a modulus of exactly the stated bits.
    return got && BN_num_bits(modulus.get()) == static_cast<int>(SEAL_KEY_BITS) &&
           WriteNumber(modulus.get(), key.modulus.data()) &&
           WriteNumber(exponent.get(), key.privateExponent.data());
}

// A null modulus makes a block without a key: its modulus field keeps the zeros of the
// initialisation.
sKeyBlock MakeBlock(const std::uint8_t* modulus) {
    sKeyBlock block{};
    RAND_bytes(block.blockKey, sizeof block.blockKey);
    RAND_bytes(block.reserved210, sizeof block.reserved210);
    block.keyLength = SEAL_KEY_BITS;
    if (modulus) std::memcpy(block.modulus, modulus, SEAL_NUMBER_SIZE);
    // Computed last, because a field changed afterwards would no longer agree with it.
    block.crc = *KeyBlockCrc(block);
    return block;
}

sKeyTableHeader MakeHeader() {
    sKeyTableHeader header{};
    std::memcpy(header.magic, KEY_TABLE_MAGIC.data(), KEY_TABLE_MAGIC.size());
    header.blockSize = KEY_BLOCK_SIZE;
    header.blockCount = KEY_BLOCK_COUNT;
    header.keyLength = SEAL_KEY_BITS;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The year in tm counts from 1900 and the month from 0, so 125 and 0 become 2025 and 1. The
    // time is UTC.
    header.year = static_cast<std::uint16_t>(utc.tm_year + 1900);
    header.month = static_cast<std::uint8_t>(utc.tm_mon + 1);
    header.day = static_cast<std::uint8_t>(utc.tm_mday);
    header.hour = static_cast<std::uint8_t>(utc.tm_hour);
    header.minute = static_cast<std::uint8_t>(utc.tm_min);
    header.second = static_cast<std::uint8_t>(utc.tm_sec);
    // Copies as many bytes as the field has, so the field may not be longer than the text with its
    // terminator, four bytes for "TST".
    std::memcpy(header.tag, TEST_TABLE_TAG, sizeof header.tag);
    return header;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    // The temporary file lies beside its target and so on the same file system, where a rename
    // replaces the old file in one step.
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        // Flushing before the check brings out write errors that would otherwise show only when
        // the stream closes. The block then closes the file before the rename.
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

int Usage() {
    std::cerr << "usage: vtm-keytable-gen --out DIR [--stage-one-key HEX]\n"
                 "Writes keytable.bin, exponent.bin and private-keys.bin into DIR.\n"
                 "The stage-one key defaults to the one built into the program.\n";
    return 2;
}

}  // namespace

// Returns 2 for wrong arguments, 1 when a key or a file cannot be made, and 0 on success.
int main(int argc, char** argv) {
    std::filesystem::path outDir;
    std::uint32_t stageOneKey = BuiltInSealKeys().stageOneKey;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that stands last without its value fails this test and ends in the usage text.
        if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg == "--stage-one-key" && i + 1 < argc) {
            const auto key = ParseStageOneKey(argv[++i]);
            if (!key) {
                std::cerr << "vtm-keytable-gen: not a hexadecimal 32-bit key: " << argv[i] << "\n";
                return 2;
            }
            stageOneKey = *key;
        } else {
            return Usage();
        }
    }
    if (outDir.empty()) return Usage();

    std::vector<std::uint8_t> table(KEY_TABLE_SIZE);
    std::vector<std::uint8_t> privateKeys(TEST_PRIVATE_KEYS_FILE_SIZE);
    const sKeyTableHeader header = MakeHeader();
    std::memcpy(table.data(), &header, sizeof header);
    // Serials count from 1 but places from 0, so serial 1 takes the first place and serial 999
    // lies 998 blocks further on, in the table and in the private keys alike.
    for (std::size_t serial = 1; serial <= KEY_BLOCK_COUNT; ++serial) {
        const std::uint8_t* modulus = nullptr;
        if (serial <= LAST_SEALED_SERIAL) {
            SealPrivateKey key;
            if (!GenerateKey(key)) {
                std::cerr << "vtm-keytable-gen: key generation failed for serial " << serial
                          << "\n";
                return 1;
            }
            std::uint8_t* slot = privateKeys.data() + (serial - 1) * TEST_PRIVATE_KEY_SIZE;
            std::memcpy(slot, key.modulus.data(), SEAL_NUMBER_SIZE);
            std::memcpy(slot + SEAL_NUMBER_SIZE, key.privateExponent.data(), SEAL_NUMBER_SIZE);
            // Points into the private key buffer and not into key, which is gone when this branch
            // ends, while MakeBlock reads the modulus after it.
            modulus = slot;
            if (serial % 100 == 0) std::cerr << serial << " keys\n";
        }
        // The block past the last serial carries no key; its modulus stays zero.
        const auto packed = PackKeyBlock(MakeBlock(modulus), stageOneKey);
        std::memcpy(table.data() + KEY_TABLE_HEADER_SIZE + (serial - 1) * KEY_BLOCK_SIZE,
                    packed.data(), packed.size());
    }

    // The exponent is stored at the full width of a key number, like the modulus and the private
    // exponent.
    std::vector<std::uint8_t> exponent(SEAL_NUMBER_SIZE);
    Bn e(BN_new());
    BN_set_word(e.get(), PUBLIC_EXPONENT);
    WriteNumber(e.get(), exponent.data());

    // Everything is built in memory before this point, so a failed key generation leaves the
    // folder untouched. The files belong together, since the private keys match the moduli in this
    // very table.
    std::filesystem::create_directories(outDir);
    if (!WriteFileAtomically(outDir / "keytable.bin", table) ||
        !WriteFileAtomically(outDir / "exponent.bin", exponent) ||
        !WriteFileAtomically(outDir / "private-keys.bin", privateKeys)) {
        std::cerr << "vtm-keytable-gen: cannot write into " << outDir.string() << "\n";
        return 1;
    }
    std::cout << "wrote keytable.bin, exponent.bin and private-keys.bin into " << outDir.string()
              << "\n";
    return 0;
}
