/*
 * Turns the contest settings into "key=value" text and back, and changes them on disk. An update
 * holds the file's lock from the read to the end of the write: it parses what is there now,
 * applies the caller's change and writes the whole text again. A damaged line costs only its own
 * field, while a file that exists but cannot be read stops the update before anything is
 * overwritten.
 */
#include "upload/contest_profile.h"

#include <cerrno>
#include <charconv>

#include "core/files/atomic_file.h"
#include "core/files/regular_file.h"

namespace {

constexpr std::string_view BASE_KEY = "base_url";
constexpr std::string_view CLIENT_KEY = "client_id";
constexpr std::string_view USER_KEY = "user_id";
constexpr std::string_view AIRCRAFT_KEY = "aircraft_id";
constexpr std::string_view PILOT_KEY = "pilot_name";

// `id` changes only when the whole text is a number that is not negative and fits: "42" sets 42,
// while "42x", "-1", an empty text and an overflowing number leave what was there.
void ParseId(std::string_view text, std::int64_t& id) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && value >= 0) id = value;
}

}  // namespace

// Values are written unescaped, so none may hold a line break: its rest would be read back as a
// line of its own.
std::string ContestProfileText(const ContestProfile& profile) {
    std::string text;
    text += std::string(BASE_KEY) + '=' + profile.baseUrl + '\n';
    text += std::string(CLIENT_KEY) + '=' + profile.clientId + '\n';
    text += std::string(USER_KEY) + '=' + std::to_string(profile.userId) + '\n';
    text += std::string(AIRCRAFT_KEY) + '=' + std::to_string(profile.aircraftId) + '\n';
    // Only once known, so that a profile without one keeps its bytes.
    if (!profile.pilotName.empty()) text += std::string(PILOT_KEY) + '=' + profile.pilotName + '\n';
    return text;
}

ContestProfile ParseContestProfile(std::string_view text) {
    ContestProfile profile;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Steps past the line break too: for "a=1\nb=2" `end` is 3 and 4 characters go. The last
        // line may have none, so min() stops at the end.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        // An empty address keeps the default, whereas an empty client id is taken as it stands.
        if (key == BASE_KEY && !value.empty()) profile.baseUrl = value;
        if (key == CLIENT_KEY) profile.clientId = value;
        if (key == USER_KEY) ParseId(value, profile.userId);
        if (key == AIRCRAFT_KEY) ParseId(value, profile.aircraftId);
        if (key == PILOT_KEY) profile.pilotName = value;
    }
    return profile;
}

std::optional<ContestProfile> ReadContestProfile(const std::filesystem::path& path,
                                                 std::string& problem) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        if (errno == ENOENT) return ContestProfile{};
        problem = "cannot read " + path.string() + ": " + ReadErrorText(errno);
        return std::nullopt;
    }
    return ParseContestProfile(*text);
}

FileResult UpdateContestProfile(const std::filesystem::path& path,
                                const std::function<void(ContestProfile&)>& change,
                                ContestProfile& updated, const LockWait& wait) {
    std::string problem;
    const std::optional<FileLock> lock = FileLock::Take(path, wait, problem);
    // A failure that left errno at 0 still gets a nonzero code.
    if (!lock) return {errno ? errno : EAGAIN, problem};
    std::optional<ContestProfile> current = ReadContestProfile(path, problem);
    if (!current) return {errno ? errno : EIO, problem};
    change(*current);
    const FileResult written =
        FileResultOf(WriteFileAtomically(path, ContestProfileText(*current)));
    if (written.ok()) updated = *current;
    return written;
}
