#pragma once
// The electronic seal of IGC files: the G records hold an RSA signature over a SHA-256 digest of
// the fixed model text and the file's sealed lines; the recorder's serial number in the A record
// selects its modulus from the key table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/line_cutter.h"
#include "core/flights/key_table.h"

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX, kept out of this header

inline constexpr std::size_t SEAL_DIGEST_SIZE = 32;
inline constexpr std::size_t SEAL_G_RECORDS = 8;  // G records after the eighth are ignored
inline constexpr std::size_t SEAL_G_RECORD_DIGITS = 50;
inline constexpr std::size_t SEAL_DIGEST_OFFSET = 100;  // where the digest sits in s^e mod m
inline constexpr std::uint16_t SEAL_NO_SERIAL = 65535;
inline constexpr std::string_view SEAL_MANUFACTURER_CODE = "VTM";
inline constexpr std::string_view IGC_LINE_END = "\r\n";

static_assert(SEAL_G_RECORDS * SEAL_G_RECORD_DIGITS == 2 * SEAL_NUMBER_SIZE);
static_assert(SEAL_DIGEST_OFFSET + SEAL_DIGEST_SIZE <= SEAL_NUMBER_SIZE);

struct IgcSeal {
    std::array<std::uint8_t, SEAL_DIGEST_SIZE> digest{};
    std::uint16_t serial = SEAL_NO_SERIAL;
    std::array<std::uint8_t, SEAL_NUMBER_SIZE> signature{};  // big-endian
    bool readable = false;  // the file could be opened and read to its end
    int readError = 0;      // errno when it could not
    // Lines longer than IGC_LINE_LIMIT, skipped: a file that holds one is no sealed file.
    std::size_t overLongLines = 0;
    // Eight G records, each with at least 50 characters after its "G", all of them 0-9 or A-F.
    bool signatureComplete = false;
    bool aRecord = false;      // the first line is an A record
    std::string maker;         // its manufacturer code
    std::size_t gRecords = 0;  // every G record, those after the eighth included
};

// Whether a normalised line (ending in CR LF) that is not a G record enters the digest.
bool IsSealedLine(std::string_view line);

// Takes an IGC text in pieces of any size and gathers what the seal check needs. Lines are read
// as a text-mode reader sees them (CR LF is one line end, a lone CR is a character) and each is
// normalised to end in CR LF; a line longer than IGC_LINE_LIMIT is skipped and counted.
class IgcSealReader {
public:
    explicit IgcSealReader(std::string_view modelText);
    ~IgcSealReader();
    IgcSealReader(const IgcSealReader&) = delete;
    IgcSealReader& operator=(const IgcSealReader&) = delete;

    void Feed(std::string_view bytes);
    // A last line without a line feed is taken as if it had one. `readable` stays false.
    IgcSeal Finish();

private:
    void TakeLine(std::string_view raw, bool stable);
    void Hash(std::string_view normalised, bool stable);
    void FlushPending();

    struct MdCtxFree {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, MdCtxFree> md_;
    LineCutter lines_;
    std::size_t overLongLines_ = 0;
    std::string lineBuf_;  // a normalised line that is not already CR LF ended in the input
    // Sealed lines that lie back to back in the current piece are hashed in one call.
    const char* pendingBegin_ = nullptr;
    const char* pendingEnd_ = nullptr;
    bool firstLine_ = true;
    bool signatureShort_ = false;
    bool aRecord_ = false;
    std::string maker_;
    std::size_t gRecords_ = 0;
    std::uint16_t serial_ = SEAL_NO_SERIAL;
    std::string signatureText_;
};

// Reads the file line by line (never whole) for its digest, serial and signature.
IgcSeal ReadIgcForSeal(const std::filesystem::path& path,
                       std::string_view modelText = BuiltInSealKeys().modelText);
IgcSeal ReadIgcTextForSeal(std::string_view text,
                           std::string_view modelText = BuiltInSealKeys().modelText);

// Whether s^e mod m carries the digest, m being the modulus of the seal's serial.
bool SignatureMatches(const IgcSeal& seal, const SealKeys& keys);

// Why a seal does not pass, so that the pilot learns whether the flight was tampered with or
// only cannot be checked here.
enum class SealResult {
    Validated,
    Failed,       // the signature does not match: the file was changed after it was sealed
    NoSeal,       // no G records
    OtherMaker,   // the A record names another maker, whose keys this table does not hold
    UnknownKey,   // no usable key for the serial of the A record
    NotIgc,       // the first line is no A record
    LineTooLong,  // a line longer than IGC_LINE_LIMIT: no file the recorder sealed
    Unreadable,   // the file could not be opened or read; the check counts it as failed
};

struct SealVerdict {
    SealResult result = SealResult::Unreadable;
    std::string maker;  // the A record's manufacturer code
    std::uint16_t serial = SEAL_NO_SERIAL;
    int readError = 0;  // errno when the file could not be read

    bool Valid() const { return result == SealResult::Validated; }
};

SealVerdict JudgeSeal(const IgcSeal& seal, const SealKeys& keys);

SealVerdict CheckIgcSeal(const std::filesystem::path& path, const SealKeys& keys);

// The reason beneath "validating FAILED !": "the file has no seal (no G records)", "not an IGC
// file", "not a regular file", ...; empty for a validated file.
std::string SealReasonText(const SealVerdict& verdict);

// One word for scripts: "valid", "failed", "no_seal", "other_maker", "unknown_key", "not_igc",
// "line_too_long", "unreadable".
const char* SealStateName(SealResult result);

// True for "validated", false for "failed". Reports nothing itself.
bool ValidateIgcFile(const std::filesystem::path& path, const SealKeys& keys = BuiltInSealKeys());
