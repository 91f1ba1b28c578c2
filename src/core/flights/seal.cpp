/*
 * Works out whether an IGC file still matches the signature in its G records. The reader cuts
 * pieces of input into lines, normalises their ends, feeds the sealed ones to a running SHA-256
 * and collects the signature digits on the way. Feed may be called any number of times, then
 * Finish once, which closes the digest and hands everything over as an IgcSeal. JudgeSeal combines
 * that with a key set and names one result, which the text functions put into words. Input order
 * matters throughout, since the digest depends on it.
 */
#include "core/flights/seal.h"

#include "core/files/regular_file.h"
#include "core/flights/line_pieces.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Upper case only; a lower-case letter leaves the A record without a serial.
std::optional<int> Base36Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return std::nullopt;
}

// Upper case only; a lower-case digit makes the signature incomplete.
std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// Serial from the fifth to seventh characters of the A record; 65535 when they are not base 36.
std::uint16_t SerialFromARecord(std::string_view line) {
    // The caller makes sure of seven characters. "0RR" gives 27 * 36 + 27 = 999, and the highest
    // value, "ZZZ", is 46655, so no real serial collides with SEAL_NO_SERIAL.
    int serial = 0;
    for (std::size_t i = 4; i < 7; ++i) {
        const auto digit = Base36Digit(line[i]);
        if (!digit) return SEAL_NO_SERIAL;
        serial = serial * 36 + *digit;
    }
    return static_cast<std::uint16_t>(serial);
}

// Lets SignatureMatches return early at any step without leaking a number.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct BnCtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

}  // namespace

bool IsSealedLine(std::string_view line) {
    // The count includes CR LF, so these lines hold at most one character. They are sealed, blank
    // lines too, and the tests below can rely on line[1].
    if (line.size() < 4) return true;
    // "HFDTE..." is sealed and "HOPLT..." is not. L records count only when the maker's code
    // follows the L; all other record types are sealed.
    if (line[0] == 'H' && line[1] != 'F') return false;
    if (line[0] == 'L' && line.substr(1, SEAL_MANUFACTURER_CODE.size()) != SEAL_MANUFACTURER_CODE) {
        return false;
    }
    return true;
}

void IgcSealReader::MdCtxFree::operator()(evp_md_ctx_st* ctx) const {
    EVP_MD_CTX_free(ctx);
}

IgcSealReader::IgcSealReader(std::string_view modelText)
    : md_(EVP_MD_CTX_new()), lines_(IgcLineCutter()) {
    // Without a digest the seal can only fail: Finish reports the signature as incomplete.
    if (md_ && EVP_DigestInit_ex(md_.get(), EVP_sha256(), nullptr) != 1) md_.reset();
    // The model text has to enter the digest ahead of every line. Being passed as not stable, it
    // is hashed at once and need not outlive the constructor.
    Hash(modelText, false);
    signatureText_.reserve(SEAL_G_RECORDS * SEAL_G_RECORD_DIGITS);
}

IgcSealReader::~IgcSealReader() = default;

void IgcSealReader::Feed(std::string_view bytes) {
    lines_.Feed(
        bytes, [this](std::string_view line, bool inPiece) { TakeLine(line, inPiece); },
        [this] { ++overLongLines_; });
    // The piece belongs to the caller and is gone after this call.
    FlushPending();
}

IgcSeal IgcSealReader::Finish() {
    lines_.Finish([this](std::string_view line, bool) { TakeLine(line, false); },
                  [this] { ++overLongLines_; });
    FlushPending();

    IgcSeal seal;
    seal.serial = serial_;
    seal.overLongLines = overLongLines_;
    unsigned int length = 0;
    // Closes the digest, so the reader cannot take more input afterwards.
    const bool digested = md_ && EVP_DigestFinal_ex(md_.get(), seal.digest.data(), &length) == 1;

    seal.aRecord = aRecord_;
    seal.maker = maker_;
    seal.gRecords = gRecords_;
    seal.signatureComplete = digested && gRecords_ >= SEAL_G_RECORDS && !signatureShort_;
    // The test of signatureComplete also guards the indexing: only with eight G records does the
    // text hold all 400 digits. The loop ends at the first pair that is not hexadecimal.
    for (std::size_t i = 0; seal.signatureComplete && i < SEAL_NUMBER_SIZE; ++i) {
        const auto high = HexDigit(signatureText_[2 * i]);
        const auto low = HexDigit(signatureText_[2 * i + 1]);
        if (!high || !low) {
            seal.signatureComplete = false;
        } else {
            // Two digits make one byte, so "A3" becomes 0xA3 and each G record supplies 25 bytes.
            seal.signature[i] = static_cast<std::uint8_t>(*high << 4 | *low);
        }
    }
    return seal;
}

// `raw` is one line as read, with its line feed when it has one. `stable` views stay valid until
// the end of the current Feed call and may be hashed together with their neighbours.
void IgcSealReader::TakeLine(std::string_view raw, bool stable) {
    std::string_view content = raw;
    const bool hasLineFeed = !content.empty() && content.back() == '\n';
    if (hasLineFeed) content.remove_suffix(1);
    // CR counts as part of the line end only before a line feed. A last line "abc" CR without a
    // line feed keeps its CR and is normalised to "abc" CR CR LF.
    const bool endsInCrLf = hasLineFeed && !content.empty() && content.back() == '\r';
    if (endsInCrLf) content.remove_suffix(1);

    // A line that already ends in CR LF is its own normal form; other line ends get CR LF.
    std::string_view line = raw;
    if (!endsInCrLf) {
        lineBuf_.assign(content);
        lineBuf_.append(IGC_LINE_END);
        line = lineBuf_;
        // The next line overwrites lineBuf_, so this view must be hashed before TakeLine returns.
        stable = false;
    }

    if (firstLine_) {
        firstLine_ = false;
        // The normalised line is never empty, so line[0] exists. A first line of another kind is
        // neither hashed nor examined further, and aRecord_ stays false.
        if (line[0] != 'A') return;
        // A short A record (a phone tracker's "AXSR") still names its maker; only a line that
        // can hold a serial is sealed.
        aRecord_ = true;
        maker_ = content.substr(1, SEAL_MANUFACTURER_CODE.size());
        // The size includes CR LF: "AVTM1" has seven characters and is hashed, but its serial
        // becomes SEAL_NO_SERIAL because a CR stands where a digit should.
        if (line.size() > 6) {
            serial_ = SerialFromARecord(line);
            Hash(line, stable);
        }
        return;
    }
    if (line[0] == 'G') {
        // Counts every G record but collects digits from the first eight only. None is hashed, as
        // they carry the signature itself.
        if (gRecords_++ < SEAL_G_RECORDS) {
            const std::string_view digits = content.substr(1, SEAL_G_RECORD_DIGITS);
            if (digits.size() < SEAL_G_RECORD_DIGITS) signatureShort_ = true;
            signatureText_.append(digits);
            // The count is already raised, so the text is 150 long after the third record. Padding
            // a short record keeps the following ones at their places.
            signatureText_.resize(gRecords_ * SEAL_G_RECORD_DIGITS, ' ');
        }
        return;
    }
    if (IsSealedLine(line)) Hash(line, stable);
}

void IgcSealReader::Hash(std::string_view bytes, bool stable) {
    // A line that starts where the pending range ends just extends it. If lines of 40, 30 and 20
    // bytes arrive and the second is not sealed, the third starts at 70 instead of 40 and begins a
    // new range.
    if (stable && pendingEnd_ == bytes.data()) {
        pendingEnd_ += bytes.size();
        return;
    }
    // Earlier lines must reach the digest before this one.
    FlushPending();
    if (stable) {
        pendingBegin_ = bytes.data();
        pendingEnd_ = bytes.data() + bytes.size();
    } else if (md_) {
        EVP_DigestUpdate(md_.get(), bytes.data(), bytes.size());
    }
}

void IgcSealReader::FlushPending() {
    if (pendingBegin_ != pendingEnd_ && md_) {
        EVP_DigestUpdate(md_.get(), pendingBegin_, pendingEnd_ - pendingBegin_);
    }
    // Cleared so that no pointer into a finished piece survives; ReadIgcForSeal refills the same
    // buffer.
    pendingBegin_ = pendingEnd_ = nullptr;
}

IgcSeal ReadIgcForSeal(const std::filesystem::path& path, std::string_view modelText) {
    IgcSealReader reader(modelText);
    std::FILE* file = OpenRegularFileStream(path);
    if (!file) {
        IgcSeal unread;
        unread.readError = errno;
        return unread;
    }
    std::unique_ptr<char[]> piece(new char[IGC_READ_PIECE_SIZE]);
    std::size_t count;
    // A short count is no end yet; only zero stops the loop, at the end of the file or on an
    // error.
    while ((count = std::fread(piece.get(), 1, IGC_READ_PIECE_SIZE, file)) > 0) {
        reader.Feed({piece.get(), count});
    }
    // errno is saved before fclose can change it.
    const int readError = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    IgcSeal seal = reader.Finish();
    seal.readable = readError == 0;
    seal.readError = readError;
    return seal;
}

IgcSeal ReadIgcTextForSeal(std::string_view text, std::string_view modelText) {
    IgcSealReader reader(modelText);
    reader.Feed(text);
    IgcSeal seal = reader.Finish();
    // There is no file that could fail, and without this JudgeSeal would answer Unreadable.
    seal.readable = true;
    return seal;
}

namespace {

// Yields a block only for serials 1 to 999 with a matching CRC. JudgeSeal asks again after a
// failed match, to tell a missing key from a changed file.
std::optional<UnpackedKeyBlock> KeyBlockOf(std::uint16_t serial, const SealKeys& keys) {
    if (serial < FIRST_SEALED_SERIAL || serial > LAST_SEALED_SERIAL) return std::nullopt;
    auto unpacked = UnpackKeyBlock(keys.keyTable, serial, keys.stageOneKey);
    if (!unpacked || !unpacked->crcMatches) return std::nullopt;
    // A block of zeros holds no key, whatever its CRC says.
    const auto& modulus = unpacked->block.modulus;
    if (std::all_of(std::begin(modulus), std::end(modulus), [](std::uint8_t b) { return b == 0; }))
        return std::nullopt;
    return unpacked;
}

}  // namespace

bool SignatureMatches(const IgcSeal& seal, const SealKeys& keys) {
    if (!seal.signatureComplete) return false;
    const auto unpacked = KeyBlockOf(seal.serial, keys);
    if (!unpacked) return false;

    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    Bn s(BN_bin2bn(seal.signature.data(), SEAL_NUMBER_SIZE, nullptr));
    Bn e(BN_bin2bn(keys.exponent.data(), SEAL_NUMBER_SIZE, nullptr));
    Bn m(BN_bin2bn(unpacked->block.modulus, SEAL_NUMBER_SIZE, nullptr));
    Bn r(BN_new());
    // One test covers all the allocations; whatever did succeed is freed by its owner.
    if (!ctx || !s || !e || !m || !r) return false;
    if (BN_mod_exp(r.get(), s.get(), e.get(), m.get(), ctx.get()) != 1) return false;
    std::uint8_t result[SEAL_NUMBER_SIZE];
    // Pads with leading zeros to the full 200 bytes. Without them a smaller result would come out
    // shorter and the digest would not sit at SEAL_DIGEST_OFFSET.
    if (BN_bn2binpad(r.get(), result, SEAL_NUMBER_SIZE) != static_cast<int>(SEAL_NUMBER_SIZE)) {
        return false;
    }
    return std::equal(seal.digest.begin(), seal.digest.end(), result + SEAL_DIGEST_OFFSET);
}

SealVerdict JudgeSeal(const IgcSeal& seal, const SealKeys& keys) {
    SealVerdict verdict;
    verdict.maker = seal.maker;
    verdict.serial = seal.serial;
    verdict.readError = seal.readError;
    // The order of the tests decides the answer. An unreadable file comes first because its digest
    // covers only part of the text, and an over-long line comes before the signature because that
    // line was left out of the digest. The tests after the signature only explain why it did not
    // match, from the coarsest reason to the finest.
    if (!seal.readable) {
        verdict.result = SealResult::Unreadable;
    } else if (seal.overLongLines > 0) {
        verdict.result = SealResult::LineTooLong;
    } else if (SignatureMatches(seal, keys)) {
        verdict.result = SealResult::Validated;
    } else if (!seal.aRecord) {
        verdict.result = SealResult::NotIgc;
    } else if (seal.maker != SEAL_MANUFACTURER_CODE) {
        verdict.result = SealResult::OtherMaker;
    } else if (seal.gRecords == 0) {
        verdict.result = SealResult::NoSeal;
    } else if (!KeyBlockOf(seal.serial, keys)) {
        verdict.result = SealResult::UnknownKey;
    } else {
        // Also reached with a known key and an incomplete signature, such as one to seven G
        // records.
        verdict.result = SealResult::Failed;
    }
    return verdict;
}

SealVerdict CheckIgcSeal(const std::filesystem::path& path, const SealKeys& keys) {
    // The model text and the keys come from the same set, so digest and modulus belong together.
    return JudgeSeal(ReadIgcForSeal(path, keys.modelText), keys);
}

std::string SealReasonText(const SealVerdict& verdict) {
    switch (verdict.result) {
        case SealResult::Validated:
            return {};
        case SealResult::Failed:
            return "the file was changed after it was sealed";
        case SealResult::NoSeal:
            return "the file has no seal (no G records)";
        case SealResult::OtherMaker:
            return "written by another recorder (maker " + verdict.maker +
                   "): only this recorder's files can be checked here";
        case SealResult::UnknownKey:
            // A serial that was not base 36 shows here as 65535.
            return "no key for serial " + std::to_string(verdict.serial) + " in the key table";
        case SealResult::NotIgc:
            return "not an IGC file";
        case SealResult::LineTooLong:
            return "a line longer than " + std::to_string(IGC_LINE_LIMIT) + " bytes";
        case SealResult::Unreadable:
            return verdict.readError != 0 ? ReadErrorText(verdict.readError) : "cannot be read";
    }
    return {};
}

const char* SealStateName(SealResult result) {
    switch (result) {
        case SealResult::Validated:
            return "valid";
        case SealResult::Failed:
            return "failed";
        case SealResult::NoSeal:
            return "no_seal";
        case SealResult::OtherMaker:
            return "other_maker";
        case SealResult::UnknownKey:
            return "unknown_key";
        case SealResult::NotIgc:
            return "not_igc";
        case SealResult::LineTooLong:
            return "line_too_long";
        case SealResult::Unreadable:
            return "unreadable";
    }
    // A value outside the enumeration reads as failed, never as valid.
    return "failed";
}

bool ValidateIgcFile(const std::filesystem::path& path, const SealKeys& keys) {
    // Every result but Validated gives false, a file that cannot be read included; CheckIgcSeal
    // tells them apart.
    return CheckIgcSeal(path, keys).Valid();
}
