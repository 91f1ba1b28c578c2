/*
 * Turns upload entries into tab-separated lines and back, and finds, appends and checks them in a
 * record file. ParseLine undoes what UploadRecordText writes, so field order, name escaping, hash
 * form and time form have to change on both sides together. DescribeFile gives the entry that
 * CheckRecordWritable tries out before a flight is sent; AddUpload stores it once the answer's
 * fields are filled in. No record is cached between calls: AddUpload reads the file again under
 * the lock, and read errors are taken from errno before another call can change it.
 */
#include "core/records/upload_record.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "core/files/atomic_file.h"
#include "core/files/regular_file.h"

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";
constexpr int FIELD_COUNT = 6;
// The url field of a flight whose upload's outcome is unknown.
constexpr std::string_view UNKNOWN_OUTCOME = "unknown";
// Room for a flight's id and address on the contest's site (some 40 bytes).
constexpr std::size_t RESERVED_LINK_BYTES = 256;

// Escapes '%' along with the separators, so that a name which already holds "%09" survives: it is
// written as "%2509", and UnescapedName turns only the "%25" back.
std::string EscapedName(std::string_view name) {
    std::string text;
    for (const char c : name) {
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            const auto byte = static_cast<unsigned char>(c);
            text += '%';
            text += static_cast<char>(std::toupper(HEX_DIGITS[byte >> 4]));
            text += static_cast<char>(std::toupper(HEX_DIGITS[byte & 0x0f]));
        } else {
            text += c;
        }
    }
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string UnescapedName(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it stays plain text, so a name like "50%" is kept.
        // The index i + 2 has to exist: in "%41" the test is 2 < 3, and the result is 'A'.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            name += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            name += text[i];
        }
    }
    return name;
}

std::string UtcText(std::time_t time) {
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<std::time_t> ParseUtcText(std::string_view text) {
    std::tm parts{};
    char zone = 0;
    const std::string copy(text);
    // The length test refuses text after the 'Z', which sscanf alone would not notice; the seventh
    // conversion is the 'Z' itself.
    if (copy.size() != 20 ||
        std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone) != 7 ||
        zone != 'Z') {
        return std::nullopt;
    }
    // A tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4. timegm takes
    // the fields as UTC; mktime would shift them by the local zone.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return ::timegm(&parts);
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    // from_chars takes no leading blank or '+' and stops at the first character that does not fit:
    // "12x" fails the end test, and a number too large for the type fails the error test.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::optional<UploadEntry> ParseLine(std::string_view line) {
    std::string_view fields[FIELD_COUNT];
    // Five fields are cut off at tabs and the rest is the name, so a line with fewer than five
    // tabs is refused, while a further tab would stay in the name.
    for (int i = 0; i < FIELD_COUNT - 1; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[FIELD_COUNT - 1] = line;

    UploadEntry entry;
    const std::optional<ContentHash> hash = HashFromHex(fields[0]);
    const std::optional<std::time_t> time = ParseUtcText(fields[3]);
    if (!hash || !time || !ParseNumber(fields[1], entry.size) ||
        !ParseNumber(fields[2], entry.flightId)) {
        return std::nullopt;
    }
    entry.sha256 = *hash;
    entry.uploaded = *time;
    // The word has its meaning only beside flight id 0; beside another id it is kept as an
    // ordinary url.
    entry.outcomeUnknown = entry.flightId == 0 && fields[4] == UNKNOWN_OUTCOME;
    if (!entry.outcomeUnknown) entry.url = fields[4];
    entry.fileName = UnescapedName(fields[5]);
    return entry;
}

}  // namespace

std::string HashHex(const ContentHash& hash) {
    std::string text;
    for (const std::uint8_t byte : hash) {
        text += HEX_DIGITS[byte >> 4];
        text += HEX_DIGITS[byte & 0x0f];
    }
    return text;
}

// Takes upper-case digits too, though HashHex writes lower case. Hashes are compared as bytes, so
// the case in the file has no effect on a lookup.
std::optional<ContentHash> HashFromHex(std::string_view hex) {
    ContentHash hash{};
    if (hex.size() != hash.size() * 2) return std::nullopt;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        hash[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return hash;
}

std::string UploadRecordText(const std::vector<UploadEntry>& entries) {
    std::string text;
    for (const UploadEntry& entry : entries) {
        text += HashHex(entry.sha256) + '\t' + std::to_string(entry.size) + '\t' +
                std::to_string(entry.flightId) + '\t' + UtcText(entry.uploaded) + '\t' +
                (entry.outcomeUnknown ? std::string(UNKNOWN_OUTCOME) : entry.url) + '\t' +
                EscapedName(entry.fileName) + '\n';
    }
    return text;
}

std::vector<UploadEntry> ParseUploadRecord(std::string_view text) {
    std::vector<UploadEntry> entries;
    while (!text.empty()) {
        // Without a final LF, find returns npos, the largest size_t; min turns it into the text's
        // length, and the min below keeps the removal within the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // A CR in a name is stored as %0D, so a raw one here belongs to a CRLF line end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (std::optional<UploadEntry> entry = ParseLine(line))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<std::vector<UploadEntry>> ReadUploadRecord(const std::filesystem::path& path,
                                                         std::string& problem) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        if (errno == ENOENT) return std::vector<UploadEntry>{};
        problem = ReadErrorText(errno);
        return std::nullopt;
    }
    return ParseUploadRecord(*text);
}

std::optional<UploadEntry> FindUpload(const std::vector<UploadEntry>& entries,
                                      const ContentHash& hash) {
    // New entries are appended, so the search from the back meets the latest one first.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->sha256 == hash) return *entry;
    }
    return std::nullopt;
}

FileResult AddUpload(const std::filesystem::path& path, const UploadEntry& entry,
                     const LockWait& wait) {
    std::string problem;
    const std::optional<FileLock> lock = FileLock::Take(path, wait, problem);
    // When errno is 0 although no lock was obtained, EAGAIN takes its place, so the result does
    // not carry error 0.
    if (!lock) return {errno ? errno : EAGAIN, problem};
    return AddUpload(path, entry, *lock);
}

FileResult AddUpload(const std::filesystem::path& path, const UploadEntry& entry, const FileLock&) {
    // The record's bytes stay as they are, lines this version cannot read included: the entry
    // is added after them.
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        if (const int error = errno; error != ENOENT) return {error, ReadErrorText(error)};
        text.emplace();
    }
    // If the last line lacks its LF, the new entry would run on from that line's file name and be
    // lost as an entry.
    if (!text->empty() && text->back() != '\n') *text += '\n';
    return FileResultOf(WriteFileAtomically(path, *text + UploadRecordText({entry})));
}

FileResult CheckRecordWritable(const std::filesystem::path& path, const UploadEntry& entry) {
    const std::filesystem::path target = LinkTarget(path);
    if (IsReadOnlyFile(target)) return FileFailure(EACCES);
    std::optional<std::string> text = ReadWholeFile(target);
    if (!text) {
        if (errno != ENOENT) return FileFailure(errno);
        text.emplace();
    }
    // The flight's id and address are not known yet: their room is reserved.
    UploadEntry answered = entry;
    // An entry from DescribeFile has outcomeUnknown false, so these spaces are really written as
    // the url. They also cover the growth of the id, from one digit for 0 to at most 19.
    answered.url.assign(RESERVED_LINK_BYTES, ' ');
    ReplacementFile trial;
    const bool written = trial.Create(target) &&
                         trial.Write(*text + '\n' + UploadRecordText({answered})) && trial.Close();
    // Taken before Discard, so that the clean-up cannot alter the outcome of the writing.
    const FileResult result = FileResultOf(written);
    trial.Discard();
    return result;
}

// The time stays 0, which would be written as 1970-01-01T00:00:00Z, so it has to be set before the
// entry goes to AddUpload.
UploadEntry DescribeFile(const std::filesystem::path& path, std::string_view bytes) {
    UploadEntry entry;
    entry.fileName = path.filename().string();
    entry.size = bytes.size();
    entry.sha256 = HashOf(bytes);
    return entry;
}
