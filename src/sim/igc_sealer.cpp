/*
 * Puts a signature on an IGC text. SealIgcTextForSerial finds the test key and hands over to
 * SealIgcText, which drops old G records, reads the digest from what is left and appends the
 * records SignatureRecords makes from it. The digest must come from the very text that is
 * returned, so changes to its lines have to be made before that step.
 */
#include "sim/igc_sealer.h"

#include <openssl/bn.h>

#include <cstring>
#include <memory>

#include "core/flights/seal.h"

namespace {

// Clears the memory before freeing it, as one of these numbers is the private exponent.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The signature s = block^d mod n, where the block carries the digest at bytes 100 to 131.
std::string SignatureRecords(const IgcSeal& seal, const SealPrivateKey& key) {
    std::uint8_t block[SEAL_NUMBER_SIZE] = {};
    std::memcpy(block + SEAL_DIGEST_OFFSET, seal.digest.data(), SEAL_DIGEST_SIZE);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    Bn m(BN_bin2bn(block, SEAL_NUMBER_SIZE, nullptr));
    Bn d(BN_bin2bn(key.privateExponent.data(), SEAL_NUMBER_SIZE, nullptr));
    Bn n(BN_bin2bn(key.modulus.data(), SEAL_NUMBER_SIZE, nullptr));
    Bn s(BN_new());
    std::uint8_t signature[SEAL_NUMBER_SIZE] = {};
    if (ctx && m && d && n && s && BN_mod_exp(s.get(), m.get(), d.get(), n.get(), ctx.get())) {
        // Pads with leading zeros to the full size, so a small s still fills the records.
        BN_bn2binpad(s.get(), signature, SEAL_NUMBER_SIZE);
    }

    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string records;
    const std::size_t bytesPerRecord = SEAL_G_RECORD_DIGITS / 2;
    for (std::size_t r = 0; r < SEAL_G_RECORDS; ++r) {
        records += 'G';
        // Record r carries the bytes from r * bytesPerRecord on, two digits each: 0xA7 becomes
        // "A7".
        for (std::size_t i = r * bytesPerRecord; i < (r + 1) * bytesPerRecord; ++i) {
            records += HEX[signature[i] >> 4];
            records += HEX[signature[i] & 0x0F];
        }
        records += IGC_LINE_END;
    }
    return records;
}

}  // namespace

std::string SealIgcText(std::string_view text, const SealPrivateKey& key,
                        std::string_view modelText) {
    std::string unsealed;
    unsealed.reserve(text.size() + SEAL_G_RECORDS * (SEAL_G_RECORD_DIGITS + 3));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(pos, end - pos);
        // Advanced before the skip below, which would otherwise meet the same G record forever.
        pos = end;
        // The first line is never a G record to the check, so it is kept whatever it holds.
        if (line.starts_with('G') && !unsealed.empty()) continue;
        unsealed += line;
    }
    // Done before the digest is read, and so that the first G record starts a line of its own.
    if (!unsealed.empty() && unsealed.back() != '\n') unsealed += IGC_LINE_END;
    const IgcSeal seal = ReadIgcTextForSeal(unsealed, modelText);
    return unsealed + SignatureRecords(seal, key);
}

std::optional<std::string> SealIgcTextForSerial(std::string_view text, std::uint32_t serial) {
    // Compared before the cast to 16 bits, which would turn 65537 into serial 1.
    if (serial > LAST_SEALED_SERIAL) return std::nullopt;
    const auto key = PrivateKeyFor(TestPrivateKeysBytes(), static_cast<std::uint16_t>(serial));
    if (!key) return std::nullopt;
    return SealIgcText(text, *key);
}
