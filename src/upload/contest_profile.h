#pragma once
// The contest settings that the window and vtm share: a small text file "contest.txt" in the
// data folder, "key=value" lines, replaced atomically under the lock our other files use. The
// secrets (tokens, date of birth) are not here but in the secret store.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/common/file_result.h"
#include "core/files/file_lock.h"

inline constexpr const char* CONTEST_PROFILE_FILE_NAME = "contest.txt";
inline constexpr const char* DEFAULT_CONTEST_BASE_URL = "https://api.weglide.org/v1";

struct ContestProfile {
    std::string baseUrl = DEFAULT_CONTEST_BASE_URL;  // the service's API address
    std::string clientId;     // issued by the service; empty: sign-in is not offered
    std::int64_t userId = 0;  // for the older upload form without sign-in; 0: not set
    // The aircraft of the last upload, kept for versions that sent every flight as it; each
    // flight's aircraft is now matched from its file or chosen.
    std::int64_t aircraftId = 0;
    // The account's pilot as the contest named him or her with the last accepted upload (UTF-8);
    // empty: not known yet. A flight whose file names another pilot is warned about.
    std::string pilotName;

    bool operator==(const ContestProfile&) const = default;
};

// The profile's file text and back. Unknown keys and bad lines are skipped; missing keys keep
// their defaults.
std::string ContestProfileText(const ContestProfile& profile);
ContestProfile ParseContestProfile(std::string_view text);

// The profile at `path`: the defaults when there is no such file; nothing, with `problem` set,
// when it exists but cannot be read.
std::optional<ContestProfile> ReadContestProfile(const std::filesystem::path& path,
                                                 std::string& problem);

// Reads the profile at `path` under the file's lock, lets `change` set the fields it means to set
// and writes the result atomically, so that what another program changed meanwhile is kept.
// `updated` gets the profile as written.
FileResult UpdateContestProfile(const std::filesystem::path& path,
                                const std::function<void(ContestProfile&)>& change,
                                ContestProfile& updated, const LockWait& wait = {});
