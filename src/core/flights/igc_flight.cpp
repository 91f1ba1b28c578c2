/*
 * Turns the text of an IGC file into an IgcFlight, one record per line, with the line's first
 * letter choosing the parser. Bytes may come in pieces of any size; lines_ cuts them into lines,
 * and a record that cannot be read is counted in skippedLines instead of ending the read. Order
 * matters in places: extensions must be declared before the first fix, and the times of fixes
 * build on the fix before. ReadIgcFile gives the same bytes to the flight reader and the seal
 * reader, so one pass serves both.
 */
#include "core/flights/igc_flight.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/files/regular_file.h"

namespace {

// A time of day more than this far below the previous fix's is the next day's.
constexpr std::int32_t MIDNIGHT_JUMP_S = SECONDS_PER_DAY / 2;
constexpr std::size_t I_RECORD_ENTRY_SIZE = 7;  // SS FF CCC
constexpr std::size_t C_HEADER_SIZE = 25;       // C DDMMYY HHMMSS DDMMYY TTTT NN
constexpr std::size_t C_POINT_SIZE = 18;        // C DDMMmmmN DDDMMmmmE
// A file mostly of fixes is read without moving them as they grow; beyond this (a day at one fix
// a second, many times over) the list grows as it needs.
constexpr std::uintmax_t MAX_RESERVED_FIXES = 1u << 20;

// Compared directly, since std::isdigit is undefined for negative char values, which bytes outside
// ASCII can be.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The test for empty is needed because all_of holds for an empty range.
bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Digits too many for an int (an extension may be up to 63 wide) are no number either.
std::optional<int> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Wide enough that one more digit cannot overflow it: no division per digit, which cost a
    // sixth of reading a long flight.
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the value before the next step is at most 2147483647 and
        // ten times that fits 64 bits with ease.
        if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return int(value);
}

// A whole number with an optional leading minus sign, as altitudes and accelerations are written.
std::optional<std::int32_t> SignedNumber(std::string_view text) {
    // "-0012" gives -12, while "-" alone leaves Number an empty text and is no number. The
    // negation cannot overflow, as Number never exceeds the largest int.
    const bool negative = !text.empty() && text[0] == '-';
    const auto value = Number(negative ? text.substr(1) : text);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The value of an H record: after its colon ("HFPLTPILOTINCHARGE:Name"), or after the three-letter
// subtype when the long name is left out ("HFPLTName").
std::string HeaderValue(std::string_view line) {
    // The line must have at least five characters, which TakeHeader checks. Only the first colon
    // divides, so a value may contain others.
    const auto colon = line.find(':');
    return Trimmed(colon == std::string_view::npos ? line.substr(5) : line.substr(colon + 1));
}

// Reads both "HFDTE150724" and "HFDTEDATE:150724,01" as 15 July 2024; whatever follows the six
// digits is ignored. The years 00 to 79 become 2000 to 2079, and 80 to 99 become 1980 to 1999.
std::optional<IgcDate> ParseDate(std::string_view line) {
    std::string_view rest = line.substr(5);
    if (rest.starts_with("DATE:")) rest.remove_prefix(5);
    if (rest.size() < 6) return std::nullopt;
    const auto day = Number(rest.substr(0, 2));
    const auto month = Number(rest.substr(2, 2));
    const auto year = Number(rest.substr(4, 2));
    if (!day || !month || !year) return std::nullopt;
    if (*day < 1 || *day > 31 || *month < 1 || *month > 12) return std::nullopt;
    // Two-digit years: the format dates from the nineties.
    return IgcDate{*year < 80 ? 2000 + *year : 1900 + *year, *month, *day};
}

}  // namespace

// Works in whole thousandths of a minute, so no rounding enters: "4730500N" is 47 * 60000 + 30500
// = 2850500, and the same with S is negative. `degreeDigits` also picks the axis: 2 means latitude
// with N or S, and otherwise E or W is expected.
std::optional<std::int32_t> ParseIgcMilliMinutes(std::string_view field, int degreeDigits) {
    // The six are five digits of minutes and the hemisphere letter.
    const std::size_t size = static_cast<std::size_t>(degreeDigits) + 6;
    if (field.size() != size) return std::nullopt;
    const auto degrees = Number(field.substr(0, degreeDigits));
    const auto thousandths = Number(field.substr(degreeDigits, 5));
    // Sixty minutes or more would be another degree, so "4760000N" is refused.
    if (!degrees || !thousandths || *thousandths >= IGC_MILLI_MINUTES_PER_DEGREE) {
        return std::nullopt;
    }
    const char hemisphere = field.back();
    const char positive = degreeDigits == 2 ? 'N' : 'E';
    const char negative = degreeDigits == 2 ? 'S' : 'W';
    if (hemisphere != positive && hemisphere != negative) return std::nullopt;
    const std::int32_t value = *degrees * IGC_MILLI_MINUTES_PER_DEGREE + *thousandths;
    // Exactly 90 or 180 degrees still passes; one thousandth of a minute more does not.
    if (value > (degreeDigits == 2 ? 90 : 180) * IGC_MILLI_MINUTES_PER_DEGREE) return std::nullopt;
    return hemisphere == negative ? -value : value;
}

std::optional<double> ParseIgcAngle(std::string_view field, int degreeDigits) {
    const auto value = ParseIgcMilliMinutes(field, degreeDigits);
    if (!value) return std::nullopt;
    return double(*value) / IGC_MILLI_MINUTES_PER_DEGREE;
}

// The second callback stands for a line that lines_ does not hand over; it counts as skipped like
// an unreadable record.
void IgcFlightReader::Feed(std::string_view bytes) {
    lines_.Feed(
        bytes, [this](std::string_view line, bool) { TakeLine(line); },
        [this] { ++flight_.skippedLines; });
}

// Hands over a last line that had no line break before the flight is moved out. The reader has
// given its flight away then and is not to be fed again.
IgcFlight IgcFlightReader::Finish() {
    lines_.Finish([this](std::string_view line, bool) { TakeLine(line); },
                  [this] { ++flight_.skippedLines; });
    return std::move(flight_);
}

// Strips the line feed first, as the carriage return stands before it. An empty line takes the
// default branch and counts as skipped.
void IgcFlightReader::TakeLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool first = firstLine_;
    // Cleared by whatever line comes first, so an A record further down is not accepted.
    firstLine_ = false;
    bool readable = true;
    switch (line.empty() ? '\0' : line[0]) {
        case 'A':
            // "AXSR": a maker code without a serial is still the A record.
            readable = first && line.size() >= 4;
            if (readable) {
                flight_.manufacturerCode = line.substr(1, 3);
                // With exactly four characters, as in "AXSR", substr starts at the end and gives
                // an empty serial; a shorter line would make it throw, hence the size test.
                flight_.recorderId = line.substr(4, 3);
            }
            break;
        case 'H':
            readable = TakeHeader(line);
            break;
        case 'I':
            readable = TakeExtensions(line);
            break;
        case 'B':
            readable = TakeFix(line);
            break;
        case 'C':
            readable = TakeTask(line);
            break;
        case 'D':
        case 'E':
        case 'F':
        case 'G':
        case 'J':
        case 'K':
        case 'L':
            break;  // records the view has no use for
        default:
            readable = false;
    }
    if (!readable) ++flight_.skippedLines;
}

// Matches the three letters after the first two characters; the second character is not looked at.
// Subtypes not listed here are fine and simply ignored, and a field given twice keeps its last
// value.
bool IgcFlightReader::TakeHeader(std::string_view line) {
    if (line.size() < 5) return false;
    const std::string_view subtype = line.substr(2, 3);
    if (subtype == "DTE") {
        // Assigned even when the date is unreadable, so a bad later date record clears an earlier
        // good one.
        flight_.date = ParseDate(line);
        return flight_.date.has_value();
    }
    struct Field {
        std::string_view subtype;
        std::string IgcFlight::*member;
    };
    static constexpr Field FIELDS[] = {
        {"PLT", &IgcFlight::pilot},         {"CM2", &IgcFlight::copilot},
        {"GTY", &IgcFlight::gliderType},    {"GID", &IgcFlight::gliderId},
        {"CID", &IgcFlight::competitionId}, {"CCL", &IgcFlight::competitionClass},
    };
    for (const Field& field : FIELDS) {
        if (subtype == field.subtype) flight_.*field.member = HeaderValue(line);
    }
    return true;
}

bool IgcFlightReader::TakeExtensions(std::string_view line) {
    // Fixes already read have no room for extensions named after them.
    if (!flight_.fixes.empty()) return false;
    // Cleared before the checks: a bad declaration leaves no extensions, not those of an earlier
    // record.
    flight_.extensions.clear();
    const auto count = Number(line.substr(1, 2));
    // "I023638FXA3940SIU" declares 2 entries and so needs 3 + 2 * 7 = 17 characters, which it has.
    if (!count || line.size() < 3 + *count * I_RECORD_ENTRY_SIZE) return false;
    // Gathered apart, so that a bad entry halfway does not leave a part of the list in the flight.
    std::vector<IgcExtension> extensions;
    for (int i = 0; i < *count; ++i) {
        const std::string_view entry =
            line.substr(3 + i * I_RECORD_ENTRY_SIZE, I_RECORD_ENTRY_SIZE);
        const auto first = Number(entry.substr(0, 2));
        const auto last = Number(entry.substr(2, 2));
        // Columns count from one. An extension must begin after the fixed part of a B record and
        // may not end before it begins.
        if (!first || !last || *first <= IGC_B_RECORD_SIZE || *last < *first) return false;
        extensions.push_back({std::string(entry.substr(4, 3)), *first, *last});
    }
    flight_.extensions = std::move(extensions);
    return true;
}

// A fix is taken whole or not at all: one unreadable fixed field drops it, and the clock stays as
// it was. Validity V does not drop it; it is only stored as not valid.
bool IgcFlightReader::TakeFix(std::string_view line) {
    if (line.size() < IGC_B_RECORD_SIZE) return false;
    const auto hours = Number(line.substr(1, 2));
    const auto minutes = Number(line.substr(3, 2));
    const auto seconds = Number(line.substr(5, 2));
    const auto latitude = ParseIgcMilliMinutes(line.substr(7, 8), 2);
    const auto longitude = ParseIgcMilliMinutes(line.substr(15, 9), 3);
    const char validity = line[24];
    const auto pressure = SignedNumber(line.substr(25, 5));
    const auto gnss = SignedNumber(line.substr(30, 5));
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59 ||
        !latitude || !longitude || (validity != 'A' && validity != 'V') || !pressure || !gnss) {
        return false;
    }

    const std::int32_t clock = *hours * 3600 + *minutes * 60 + *seconds;
    // From 23:59:58 (86398) to 00:00:02 (2) the clock falls below 86398 - 43200, so a day is added
    // and the fix gets 86402. A small step back, such as five seconds, adds none. A negative
    // lastClock_ means no fix yet.
    if (lastClock_ >= 0 && clock < lastClock_ - MIDNIGHT_JUMP_S) dayOffset_ += SECONDS_PER_DAY;
    lastClock_ = clock;
    flight_.fixes.push_back(
        {clock + dayOffset_, *latitude, *longitude, *pressure, *gnss, validity == 'A'});

    // Values lie in one flat list, as many per fix as there are extensions, so that value e of fix
    // f is at f * count + e. A missing or unreadable value must therefore still take its place, as
    // IGC_NO_VALUE.
    for (const IgcExtension& extension : flight_.extensions) {
        std::optional<std::int32_t> value;
        if (static_cast<std::size_t>(extension.last) <= line.size()) {
            // Columns 36 to 38 become offset 35 and length 3.
            value = SignedNumber(
                line.substr(extension.first - 1, extension.last - extension.first + 1));
        }
        flight_.extensionValues.push_back(value.value_or(IGC_NO_VALUE));
    }
    return true;
}

// Tells the two forms of C record apart by the ninth character: a hemisphere letter in a task
// point, a digit in the task header.
bool IgcFlightReader::TakeTask(std::string_view line) {
    if (line.size() >= C_POINT_SIZE && (line[8] == 'N' || line[8] == 'S')) {
        const auto latitude = ParseIgcAngle(line.substr(1, 8), 2);
        const auto longitude = ParseIgcAngle(line.substr(9, 9), 3);
        if (!latitude || !longitude) return false;
        flight_.taskPoints.push_back({static_cast<float>(*latitude), static_cast<float>(*longitude),
                                      Trimmed(line.substr(C_POINT_SIZE))});
        return true;
    }
    // Only the first header is taken; a later one counts as skipped and leaves the declared time
    // and name alone.
    if (taskHeaderSeen_ || line.size() < C_HEADER_SIZE ||
        !AllDigits(line.substr(1, C_HEADER_SIZE - 1))) {
        return false;
    }
    taskHeaderSeen_ = true;
    flight_.taskDeclared = std::string(line.substr(1, 12));
    flight_.taskName = Trimmed(line.substr(C_HEADER_SIZE));
    return true;
}

// A hint to be given before feeding. Dividing by the shortest B record gives at least as many
// places as the bytes can hold fixes, up to the cap; a wrong size costs only memory or regrowth.
void IgcFlightReader::ExpectBytes(std::uintmax_t bytes) {
    flight_.fixes.reserve(std::min<std::uintmax_t>(bytes / IGC_B_RECORD_SIZE, MAX_RESERVED_FIXES));
}

IgcFlight ReadIgcFlightText(std::string_view text) {
    IgcFlightReader reader;
    reader.Feed(text);
    return reader.Finish();
}

// Fixes are enough even if the seal check finds no IGC file, and a file without fixes still counts
// if the seal check recognises it. One that could not be read never does.
bool HoldsFlight(const IgcFile& file) {
    return file.seal.result != SealResult::Unreadable &&
           (!file.flight.fixes.empty() || file.seal.result != SealResult::NotIgc);
}

// Zero in every fix is taken as no pressure altitude recorded; a flight without fixes has none
// either.
bool HasPressureAltitude(const IgcFlight& flight) {
    return std::any_of(flight.fixes.begin(), flight.fixes.end(),
                       [](const IgcFix& fix) { return fix.pressureAltitude != 0; });
}

IgcFile ReadIgcFile(const std::filesystem::path& path, const SealKeys& keys) {
    IgcFile file;
    std::FILE* stream = OpenRegularFileStream(path);
    if (!stream) {
        // Taken at once, before another call can change errno.
        file.seal.readError = errno;
        return file;
    }
    IgcFlightReader flightReader;
    struct stat info {};
    // If the size cannot be had, only the reservation is lost and reading goes on.
    if (::fstat(::fileno(stream), &info) == 0) flightReader.ExpectBytes(info.st_size);
    IgcSealReader sealReader(keys.modelText);
    std::unique_ptr<char[]> piece(new char[IGC_READ_PIECE_SIZE]);
    std::size_t count;
    while ((count = std::fread(piece.get(), 1, IGC_READ_PIECE_SIZE, stream)) > 0) {
        flightReader.Feed({piece.get(), count});
        sealReader.Feed({piece.get(), count});
    }
    // fread returns zero both at the end and on an error, so ferror tells them apart. errno is
    // saved before fclose, which may overwrite it.
    const int readError = std::ferror(stream) != 0 ? errno : 0;
    std::fclose(stream);
    // After a read error the flight keeps the records read until then, and the seal carries the
    // error into JudgeSeal.
    file.flight = flightReader.Finish();
    IgcSeal seal = sealReader.Finish();
    seal.readable = readError == 0;
    seal.readError = readError;
    file.seal = JudgeSeal(seal, keys);
    return file;
}
