// Any bytes as an IGC file for the seal check. The reader must give the same digest, serial and
// signature whether it gets the text whole, in small pieces of any size or from a file, and the
// check of the file must agree with the check of the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/flights/seal.h"
#include "fuzz_support.h"

namespace {

bool SameSeal(const IgcSeal& a, const IgcSeal& b) {
    return a.digest == b.digest && a.serial == b.serial && a.signature == b.signature &&
           a.signatureComplete == b.signatureComplete && a.overLongLines == b.overLongLines &&
           a.aRecord == b.aRecord && a.maker == b.maker && a.gRecords == b.gRecords;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IgcSeal whole = ReadIgcTextForSeal(text);

    // Piece lengths of 1 to 8 bytes taken from the text itself, so every split shows up.
    IgcSealReader reader(BuiltInSealKeys().modelText);
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min<std::size_t>(data[at] % 8 + 1, size - at);
        reader.Feed(text.substr(at, n));
        at += n;
    }
    FUZZ_CHECK(SameSeal(whole, reader.Finish()));

    const auto path = WriteInputFile("flight.igc", data, size);
    const IgcSeal fromFile = ReadIgcForSeal(path);
    FUZZ_CHECK(fromFile.readable);
    FUZZ_CHECK(SameSeal(whole, fromFile));
    FUZZ_CHECK(CheckIgcSeal(path, BuiltInSealKeys()).result ==
               JudgeSeal(whole, BuiltInSealKeys()).result);
    return 0;
}
