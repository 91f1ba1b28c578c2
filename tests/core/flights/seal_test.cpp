/*
 * Checks the seal of IGC flight files at three levels: whole files on disk, text handed straight
 * to the reader, and the scrambled key table that supplies the modulus for a serial. Many cases
 * take the bytes of a sealed fixture, edit one place and compare the result, so the fixtures must
 * keep their exact bytes, CR LF line ends included. Tests that write files run in SealCheck, which
 * gives each its own directory; the SealReader and KeyTable tests write nothing to disk. A test
 * that alters keys works on a copy of the built-in ones, so the order of the tests does not
 * matter.
 */
#include "core/flights/seal.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/flights/line_pieces.h"
#include "core/link/frame.h"

namespace fs = std::filesystem;

// GoogleTest finds this through the namespace of SealResult, so it has to stand outside the
// unnamed namespace below. A failed comparison then prints the word for the state, such as
// no_seal.
void PrintTo(SealResult result, std::ostream* os) {
    *os << SealStateName(result);
}

namespace {

// Sealed with the test keys of serials 1 and 999. The first holds every kind of line the check
// treats apart (HF, HP, I, C, B, E, an empty line, L of VTM and of another maker, a 200-character
// line) and a ninth G record after the eight of the seal.
const fs::path FIXTURE_001 = fs::path(VTM_TEST_DATA_DIR) / "flights" / "sealed-001.igc";
const fs::path FIXTURE_0RR = fs::path(VTM_TEST_DATA_DIR) / "flights" / "sealed-0RR.igc";

// Binary mode keeps each CR LF as two bytes, which the offsets and the digest depend on. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Holds the scratch directory of one test and the helpers that turn edited text into a file, since
// CheckIgcSeal takes a path.
class SealCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the directory's name, so tests of the same run do not meet in
        // one directory.
        dir_ = fs::temp_directory_path() /
               ("seal_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The counter gives every call a new file, so a test can hold several at once. The stream is a
    // temporary that is flushed and closed at the end of its statement, before the caller can read
    // the path.
    fs::path Write(const std::string& text) {
        const fs::path path = dir_ / ("f" + std::to_string(count_++) + ".igc");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    SealResult Check(const std::string& text, const SealKeys& keys = BuiltInSealKeys()) {
        return CheckIgcSeal(Write(text), keys).result;
    }

    fs::path dir_;
    int count_ = 0;
};

// Offset of the start of the n-th line (from 0) that begins with `prefix`.
std::size_t LineStart(const std::string& text, const std::string& prefix, int nth = 0) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The count goes down only on a line that has the prefix, because && skips nth--
        // otherwise. With "G" and nth 7, seven G lines pass and the start of the eighth is
        // returned.
        if (text.compare(pos, prefix.size(), prefix) == 0 && nth-- == 0) return pos;
        pos = text.find('\n', pos);
        if (pos == std::string::npos) break;
        ++pos;
    }
    // This marks the test as failed but lets it run on, so the 0 returned has to be an offset the
    // caller can still use.
    ADD_FAILURE() << "no line " << prefix;
    return 0;
}

// The result differs from the input in every case: '3' gives '4', '9' gives '0', 'A' gives 'B' and
// anything else 'A'. An upper-case hex digit stays one, so a changed G record is still well formed
// and fails by its value.
char OtherCharacter(char c) {
    if (c >= '0' && c <= '8') return static_cast<char>(c + 1);
    if (c == '9') return '0';
    return c == 'A' ? 'B' : 'A';
}

// Computes the expected digest with a single OpenSSL call, independent of the line handling in
// IgcSealReader. The result is 32 raw bytes, not hex, the same form DigestText gives.
std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), length);
}

std::string DigestText(const IgcSeal& seal) {
    return std::string(reinterpret_cast<const char*>(seal.digest.data()), seal.digest.size());
}

}  // namespace

TEST_F(SealCheck, SealedFixturesValidate) {
    EXPECT_EQ(CheckIgcSeal(FIXTURE_001, BuiltInSealKeys()).result, SealResult::Validated);
    EXPECT_TRUE(ValidateIgcFile(FIXTURE_001));
    const IgcSeal seal = ReadIgcForSeal(FIXTURE_0RR);
    EXPECT_EQ(seal.serial, 999);  // "0RR" selects the last block
    EXPECT_TRUE(ValidateIgcFile(FIXTURE_0RR));
}

// Every character of every line is changed in turn (line ends aside): the seal breaks exactly
// when the line is sealed, or is one of the eight G records of the signature.
TEST(SealReader, OneChangedCharacterFailsOnlyInSealedLines) {
    const std::string sealed = ReadFile(FIXTURE_001);
    int lineNumber = 0, gRecords = 0, checked = 0;
    for (std::size_t start = 0; start < sealed.size(); ++lineNumber) {
        // Relies on CR LF after every line of the fixture, the last included: end + 2 is then the
        // start of the next line, or the size of the text, which ends the loop.
        const std::size_t end = sealed.find("\r\n", start);
        const std::string_view line(sealed.data() + start, end - start);
        bool breaksSeal = true;
        std::size_t first = 0;
        if (line.starts_with("HP") || line.starts_with("LNAV")) {
            breaksSeal = false;
            first = 1;  // a changed first letter makes it another kind of line
        } else if (line.starts_with("G")) {
            // The signature takes 8 records of 50 hex digits: 400 digits, 200 bytes or 1600 bits,
            // the size of the modulus. The ninth record is counted too, but a change in it must
            // leave the seal valid.
            breaksSeal = ++gRecords <= 8;
            first = 1;
        }
        for (std::size_t column = first; column < line.size(); ++column) {
            std::string text = sealed;
            text[start + column] = OtherCharacter(text[start + column]);
            // Works on text in memory, since every character checked needs its own altered copy of
            // the whole file.
            const bool valid = SignatureMatches(ReadIgcTextForSeal(text), BuiltInSealKeys());
            ASSERT_EQ(valid, !breaksSeal) << "line " << lineNumber << " column " << column;
            ++checked;
        }
        start = end + 2;
    }
    // These two counts guard the loop itself: a fixture that lost its extra G record or most of
    // its lines would otherwise pass while testing less.
    EXPECT_EQ(gRecords, 9);
    EXPECT_GT(checked, 1000);
}

TEST_F(SealCheck, LineEndsAndLayout) {
    const std::string sealed = ReadFile(FIXTURE_001);
    auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a replacement that contains `from` is
        // not replaced again.
        for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos;
             pos += to.size()) {
            text.replace(pos, from.size(), to);
        }
        return text;
    };
    // The match begins at the line end of the line before. Adding 2 steps over it, so the offset
    // is that of the CR LF which is the whole empty line: erasing two characters there removes the
    // line, and inserting a blank makes it a line of one blank.
    const std::size_t emptyLine = sealed.find("\r\n\r\n") + 2;
    const std::size_t firstG = LineStart(sealed, "G");
    struct Case {
        const char* name;
        std::string text;
        SealResult expected;
    };
    // A G record is the letter and 50 digits, so firstG + 51 is just behind the digits, where
    // extra characters are ignored. LineStart with 7 finds the eighth record, so the text cut
    // there keeps seven, one too few. Moving the G records ahead of the header lines does no harm,
    // because the sealed lines keep their order among themselves.
    const Case cases[] = {
        {"line feeds only", replaceAll(sealed, "\r\n", "\n"), SealResult::Validated},
        {"no line end after the last line", sealed.substr(0, sealed.size() - 2),
         SealResult::Validated},
        {"empty line removed", std::string(sealed).erase(emptyLine, 2), SealResult::Failed},
        {"empty line given a blank", std::string(sealed).insert(emptyLine, " "),
         SealResult::Failed},
        // A CR that is not followed by a line feed is a character of the line.
        {"stray CR in a B record",
         std::string(sealed).insert(sealed.find("\r\n", LineStart(sealed, "B")), "\r"),
         SealResult::Failed},
        {"first line not an A record", "X" + sealed, SealResult::NotIgc},
        {"seventh G record only", sealed.substr(0, LineStart(sealed, "G", 7)), SealResult::Failed},
        {"G record one digit short", std::string(sealed).erase(LineStart(sealed, "G", 2) + 10, 1),
         SealResult::Failed},
        {"G record in lower case",
         sealed.substr(0, firstG) +
             replaceAll(replaceAll(sealed.substr(firstG, 50), "A", "a"), "C", "c") +
             sealed.substr(firstG + 50),
         SealResult::Failed},
        {"characters after the 50 digits", std::string(sealed).insert(firstG + 51, "ZZ"),
         SealResult::Validated},
        {"G records moved before the other lines",
         sealed.substr(0, LineStart(sealed, "HFDTE")) + sealed.substr(firstG) +
             sealed.substr(LineStart(sealed, "HFDTE"), firstG - LineStart(sealed, "HFDTE")),
         SealResult::Validated},
        {"empty file", "", SealResult::NotIgc},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c.text), c.expected) << c.name;
}

TEST_F(SealCheck, SerialOfTheARecord) {
    struct Case {
        const char* serialText;
        std::uint16_t serial;
        SealResult expected;
    };
    // The serial is three base-36 digits with A as 10 and Z as 35: "0RR" is 27 * 36 + 27 = 999,
    // and "ZZZ" is 35 * 1296 + 35 * 36 + 35 = 46655. Lower case and other characters are no digits
    // and give SEAL_NO_SERIAL, while "000" is a proper number that has no key.
    const Case cases[] = {
        {"0RR", 999, SealResult::Validated},
        {"0RS", 1000, SealResult::UnknownKey},
        {"000", 0, SealResult::UnknownKey},
        {"0rr", SEAL_NO_SERIAL, SealResult::UnknownKey},
        {"0R-", SEAL_NO_SERIAL, SealResult::UnknownKey},
        {"ZZZ", 46655, SealResult::UnknownKey},
    };
    const std::string sealed = ReadFile(FIXTURE_0RR);
    for (const Case& c : cases) {
        std::string text = sealed;
        // Offset 4 is just behind "AVTM". The edit also breaks the signature for every serial but
        // 999, yet UnknownKey is expected, so the key must be looked for before the signature is
        // judged.
        text.replace(4, 3, c.serialText);
        const fs::path path = Write(text);
        EXPECT_EQ(ReadIgcForSeal(path).serial, c.serial) << c.serialText;
        EXPECT_EQ(CheckIgcSeal(path, BuiltInSealKeys()).result, c.expected) << c.serialText;
    }
    // This A record ends after the maker's code, so there are no characters to take a serial from.
    EXPECT_EQ(ReadIgcTextForSeal("AVTM\r\nB1\r\n").serial, SEAL_NO_SERIAL);
}

// A failed seal says why, so that a pilot can tell a changed flight from one this program cannot
// check; scripts get one word for each.
TEST_F(SealCheck, AFailedSealSaysWhy) {
    const std::string sealed = ReadFile(FIXTURE_001);
    const std::size_t firstG = LineStart(sealed, "G");
    std::string changed = sealed;
    changed[LineStart(sealed, "B") + 10] = OtherCharacter(changed[LineStart(sealed, "B") + 10]);
    const std::string unsealed = sealed.substr(0, firstG);
    struct Case {
        std::string text;
        SealResult result;
        const char* name;
        const char* reason;
    };
    // The last three texts also differ from what was sealed, yet the reason given is the more
    // basic one: not an IGC file, another maker or no key comes before a changed file. "3LG" is 3
    // * 1296 + 21 * 36 + 16 = 4660.
    const Case cases[] = {
        {sealed, SealResult::Validated, "valid", ""},
        {changed, SealResult::Failed, "failed", "the file was changed after it was sealed"},
        {unsealed, SealResult::NoSeal, "no_seal", "the file has no seal (no G records)"},
        {"AXCT" + sealed.substr(4), SealResult::OtherMaker, "other_maker",
         "written by another recorder (maker XCT): only this recorder's files can be checked "
         "here"},
        {"AVTM3LG" + sealed.substr(7), SealResult::UnknownKey, "unknown_key",
         "no key for serial 4660 in the key table"},
        {"<html>\n" + sealed, SealResult::NotIgc, "not_igc", "not an IGC file"},
    };
    for (const Case& c : cases) {
        const SealVerdict seal = CheckIgcSeal(Write(c.text), BuiltInSealKeys());
        EXPECT_EQ(seal.result, c.result) << c.reason;
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(SealStateName(seal.result), c.name);
        EXPECT_EQ(SealReasonText(seal), c.reason);
    }
    // A table without the serial's key: the same file then cannot be checked, not failed.
    SealKeys noKeys = BuiltInSealKeys();
    noKeys.keyTable.clear();
    EXPECT_EQ(CheckIgcSeal(Write(changed), noKeys).result, SealResult::UnknownKey);
}

TEST_F(SealCheck, UnreadableFiles) {
    // Opening a FIFO for reading normally waits for a writer, and there is none here. A check that
    // opened the path before looking at its type could hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.igc").c_str(), 0600), 0);
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {dir_ / "missing.igc", "No such file or directory"},
        {dir_, "not a regular file"},
        {dir_ / "fifo.igc", "not a regular file"},
    };
    for (const auto& c : cases) {
        const SealVerdict seal = CheckIgcSeal(c.path, BuiltInSealKeys());
        EXPECT_EQ(seal.result, SealResult::Unreadable);
        EXPECT_EQ(SealReasonText(seal), c.reason) << c.path;
        EXPECT_FALSE(ValidateIgcFile(c.path));
    }
}

// A line beyond the limit is never held: a sealed file with one fails, even where the line is
// one the digest leaves out; a line just within the limit changes nothing.
TEST_F(SealCheck, AFileWithAnOverLongLineIsNoSealedFile) {
    const std::string sealed = ReadFile(FIXTURE_001);
    const std::size_t at = LineStart(sealed, "HP");
    // The length counts the whole line with its end: "HP", length - 4 letters and CR LF. For 4096
    // that is 4092 letters. The line goes in before the first HP line and is itself outside the
    // digest, so only its length can change the result.
    const auto withLine = [&](std::size_t length) {
        return sealed.substr(0, at) + "HP" + std::string(length - 4, 'x') + "\r\n" +
               sealed.substr(at);
    };
    EXPECT_EQ(Check(withLine(IGC_LINE_LIMIT)), SealResult::Validated);
    const SealVerdict seal = CheckIgcSeal(Write(withLine(IGC_LINE_LIMIT + 1)), BuiltInSealKeys());
    EXPECT_EQ(seal.result, SealResult::LineTooLong);
    EXPECT_EQ(SealReasonText(seal), "a line longer than 4096 bytes");
    EXPECT_EQ(ReadIgcTextForSeal(withLine(IGC_LINE_LIMIT + 1)).overLongLines, 1u);
}

// The bytes that enter the digest, pinned: the model text, then every sealed line normalised to
// CR LF, a long line whole, and a last line without a line feed given CR LF.
TEST(SealReader, DigestsTheNormalisedSealedLines) {
    const std::string longLine = "LVTM" + std::string(300, 'x');
    // Each line tests one rule: CR LF is kept, a bare line feed becomes CR LF, the empty line
    // counts as CR LF, and HPXX, LABC1 and GAB are left out. LVTMEND has no line end, so only
    // Finish can complete it.
    const std::string text = "AVTM001X\nB123\r\n\nHPXX\nLABC1\nGAB\n" + longLine + "\nLVTMEND";
    const std::string model = BuiltInSealKeys().modelText;
    ASSERT_EQ(model, "Ventamira KX-5");
    const std::string expected =
        Sha256(model + "AVTM001X\r\nB123\r\n\r\n" + longLine + "\r\nLVTMEND\r\n");

    EXPECT_EQ(DigestText(ReadIgcTextForSeal(text)), expected);
    // The pieces cut the text at awkward places: with 1, the CR and the LF arrive in separate
    // calls, and so do the letters that decide whether a line is sealed. Each size needs a new
    // reader, as the digest builds up over the calls.
    for (std::size_t piece : {1u, 3u, 7u, 64u}) {
        IgcSealReader reader(model);
        for (std::size_t pos = 0; pos < text.size(); pos += piece) {
            reader.Feed(std::string_view(text).substr(pos, piece));
        }
        EXPECT_EQ(DigestText(reader.Finish()), expected) << "pieces of " << piece;
    }
}

TEST(SealReader, IsSealedLine) {
    struct Case {
        const char* line;
        bool sealed;
    };
    // The lines carry their line ends, so "H" and "LVTM" with nothing behind them are cases of
    // their own and are sealed. An L line needs the exact upper-case code VTM: "LVTX" and "Lvtm"
    // are left out.
    const Case cases[] = {
        {"\r\n", true},      {"H\r\n", true},     {"HFDTE010726\r\n", true}, {"HPTZN:2\r\n", false},
        {"HF\r\n", true},    {"LVTMX\r\n", true}, {"LVTM\r\n", true},        {"LXYZX\r\n", false},
        {"LVTX\r\n", false}, {"Lvtm\r\n", false}, {"B1234\r\n", true},       {"KXYZ\r\n", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSealedLine(c.line), c.sealed) << c.line;
}

TEST(KeyTable, BuiltInBlocksCarryTheirKeys) {
    const SealKeys& keys = BuiltInSealKeys();
    EXPECT_EQ(KeyTableProblem(keys.keyTable), "");
    for (std::uint16_t serial = FIRST_SEALED_SERIAL; serial <= LAST_SEALED_SERIAL; ++serial) {
        const auto unpacked = UnpackKeyBlock(keys.keyTable, serial, keys.stageOneKey);
        ASSERT_TRUE(unpacked);
        ASSERT_TRUE(unpacked->crcMatches) << serial;
        ASSERT_EQ(unpacked->block.keyLength, SEAL_KEY_BITS);
        ASSERT_GE(unpacked->block.modulus[0], 0x80) << serial;  // a full 1600-bit modulus
    }
    // The exponent is stored with its highest byte first, so the third byte from the end counts
    // 65536 and the last one 1.
    EXPECT_EQ(keys.exponent[SEAL_NUMBER_SIZE - 3], 0x01);  // 65537
    EXPECT_EQ(keys.exponent[SEAL_NUMBER_SIZE - 1], 0x01);
}

TEST(KeyTable, PackAndUnpackAreInverse) {
    sKeyBlock block{};
    block.blockKey[0] = 0x12;
    block.blockKey[1] = 0x34;
    block.blockKey[2] = 0x99;
    block.keyLength = SEAL_KEY_BITS;
    // The factor 7 gives all 200 bytes different values, modulo 256, so a byte that lands in the
    // wrong place shows up in the comparison.
    for (std::size_t i = 0; i < SEAL_NUMBER_SIZE; ++i) block.modulus[i] = std::uint8_t(i * 7);
    // The CRC is taken from the block's contents, so the other fields have to be filled first.
    block.crc = *KeyBlockCrc(block);
    const std::uint32_t key = 0xA1B2C3D4;

    // Room for two blocks, so that serial 2 proves the offset: header plus one block. The block
    // size sits in bytes 4 and 5, low byte first: 320 is 0x40, 0x01.
    std::vector<std::uint8_t> table(KEY_TABLE_HEADER_SIZE + 2 * KEY_BLOCK_SIZE);
    table[4] = KEY_BLOCK_SIZE & 0xFF;
    table[5] = KEY_BLOCK_SIZE >> 8;
    const auto packed = PackKeyBlock(block, key);
    std::copy(packed.begin(), packed.end(), table.begin() + KEY_TABLE_HEADER_SIZE + KEY_BLOCK_SIZE);
    // Stage one uses the exclusive-or of the key's four bytes, stage two block bytes 0 to 2.
    const std::uint8_t k1 = 0xA1 ^ 0xB2 ^ 0xC3 ^ 0xD4, k2 = 0x12 ^ 0x34 ^ 0x99;
    // k1 is 0x04 and k2 is 0xBF. Byte 0 gets stage one only: 0x12 ^ 0x04 = 0x16. Byte 9 is zero
    // before packing, so k1 itself shows. Byte 11 is modulus[1], value 7, and gets both stages: 7
    // ^ 0xBF ^ 0x04 = 0xBC.
    EXPECT_EQ(packed[0], 0x12 ^ k1);
    EXPECT_EQ(packed[9], k1);
    EXPECT_EQ(packed[11], 7 ^ k2 ^ k1);

    const auto unpacked = UnpackKeyBlock(table, 2, key);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(unpacked->crcMatches);
    EXPECT_EQ(std::memcmp(&unpacked->block, &block, sizeof block), 0);
    // One changed key bit turns k1 from 0x04 into 0x05. The block still unpacks, as it lies within
    // the table; only the CRC tells that the key is wrong.
    EXPECT_FALSE(UnpackKeyBlock(table, 2, key ^ 0x100)->crcMatches);
}

TEST(KeyTable, NeverReadsOutsideTheTable) {
    const auto& builtIn = BuiltInSealKeys().keyTable;
    const std::uint32_t key = BuiltInSealKeys().stageOneKey;
    // Blocks are numbered from 1, so 0 has none. The 1000 blocks of 320 bytes and the header make
    // up the 320024 bytes of the table, and 1001 would begin at its end.
    EXPECT_FALSE(UnpackKeyBlock(builtIn, 0, key));
    EXPECT_TRUE(UnpackKeyBlock(builtIn, 1000, key));
    EXPECT_FALSE(UnpackKeyBlock(builtIn, 1001, key));
    EXPECT_FALSE(UnpackKeyBlock(std::span(builtIn).first(10), 1, key));
    EXPECT_FALSE(UnpackKeyBlock(std::span(builtIn).first(KEY_TABLE_HEADER_SIZE + 319), 1, key));

    std::vector<std::uint8_t> wide(builtIn.begin(), builtIn.end());
    wide[4] = wide[5] = 0xFF;  // block size 65535
    // Five blocks of 65535 bytes are 327675, already more than the table holds, so block 6 begins
    // beyond its end.
    EXPECT_FALSE(UnpackKeyBlock(wide, 6, key));

    // A key length past the end of the block gives no match rather than a read beyond it.
    sKeyBlock block{};
    // The length is in bits: 4000 are 500 bytes, more than the 320 of the whole block.
    block.keyLength = 4000;
    EXPECT_FALSE(KeyBlockCrc(block));
}

TEST_F(SealCheck, KeySettingsAndFiles) {
    const SealKeys& builtIn = BuiltInSealKeys();
    const fs::path good = Write(std::string(builtIn.keyTable.begin(), builtIn.keyTable.end()));

    std::string badMagic(builtIn.keyTable.begin(), builtIn.keyTable.end());
    badMagic[3] = 'X';
    std::string badBlockSize(builtIn.keyTable.begin(), builtIn.keyTable.end());
    // The low byte goes from 0x40 to 0x41, which makes the size 0x141, or 321.
    badBlockSize[4] = 0x41;
    struct Case {
        const char* name;
        fs::path path;
        const char* error;
    };
    const Case cases[] = {
        {"short", Write(std::string(1000, 'V')), "has 1000 bytes, expected 320024"},
        {"long", Write(std::string(builtIn.keyTable.begin(), builtIn.keyTable.end()) + "x"),
         "has 320025 bytes, expected 320024"},
        {"magic", Write(badMagic), "does not begin with \"VTM\" and a NUL byte"},
        {"block size", Write(badBlockSize), "block size 321, expected 320"},
        {"missing", dir_ / "none.bin", nullptr},
    };
    for (const Case& c : cases) {
        SealKeys keys = builtIn;
        // Ten bytes are a size no valid table has, so the check below shows that a failed load
        // leaves the old table in place.
        keys.keyTable.assign(10, 0);
        std::string error;
        EXPECT_FALSE(LoadKeyTableFile(c.path, keys, error)) << c.name;
        // The case without a text is the missing file: there any message will do, as long as there
        // is one.
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.name;
        }
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(keys.keyTable.size(), 10u) << c.name;
    }

    // Starts without a table or an exponent, so the validation further down can succeed only with
    // what the two loaders read from the files.
    SealKeys keys;
    keys.modelText = builtIn.modelText;
    keys.stageOneKey = builtIn.stageOneKey;
    std::string error;
    ASSERT_TRUE(LoadKeyTableFile(good, keys, error)) << error;
    EXPECT_FALSE(LoadExponentFile(Write("short"), keys, error));
    EXPECT_EQ(error, "has 5 bytes, expected 200");
    ASSERT_TRUE(LoadExponentFile(
        Write(std::string(builtIn.exponent.begin(), builtIn.exponent.end())), keys, error));
    EXPECT_TRUE(ValidateIgcFile(FIXTURE_001, keys));

    // Another stage-one key unscrambles other blocks: their CRC no longer matches.
    keys.stageOneKey ^= 0x00010000;
    EXPECT_FALSE(ValidateIgcFile(FIXTURE_001, keys));
    // Restored so that the next failure can come only from the changed table byte, which lies in
    // block 1, the block of the fixture's serial.
    keys.stageOneKey = builtIn.stageOneKey;

    // A modulus byte changed in the table breaks the block's CRC.
    keys.keyTable[KEY_TABLE_HEADER_SIZE + 100] ^= 0x01;
    EXPECT_FALSE(ValidateIgcFile(FIXTURE_001, keys));
}

TEST(KeyTable, ParseStageOneKey) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // The prefix is optional and at most eight digits are taken, as a ninth would not fit 32 bits.
    // The whole text has to be digits: "12G4" is not read as 12, and "-1" is refused, where
    // strtoul would wrap it round.
    const Case cases[] = {
        {"5EA1C0DE", 0x5EA1C0DE}, {"0x5ea1c0de", 0x5EA1C0DE}, {"0X1", 1},
        {"", std::nullopt},       {"0x", std::nullopt},       {"123456789", std::nullopt},
        {"12G4", std::nullopt},   {"-1", std::nullopt},       {"0x 12", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseStageOneKey(c.text), c.value) << c.text;
}
