#pragma once
// The record of flights sent to the online contest, kept in "uploads.txt" in the data folder:
// one line per upload, so that a file already sent (under any name) is not sent again.
//
// Line form, tab-separated, LF-terminated:
//   <sha256 hex>\t<size>\t<flight id>\t<time, UTC "YYYY-MM-DDTHH:MM:SSZ">\t<url>\t<file name>
// The file name comes last and has '%', tab, CR and LF written as %25, %09, %0D, %0A.
// A flight the contest took without giving a usable id has flight id 0 and no url. A flight that
// went out without an answer saying whether the contest took it has flight id 0 and the url
// field "unknown": a reader that does not know this form takes it for a flight sent without a
// link, so it is not sent again unasked either.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/file_result.h"
#include "core/files/file_lock.h"
#include "core/files/synced_file.h"

inline constexpr const char* UPLOAD_RECORD_FILE_NAME = "uploads.txt";

struct UploadEntry {
    std::string fileName;  // the name the file had when it was sent, without its folder
    std::uint64_t size = 0;
    ContentHash sha256{};
    std::int64_t flightId = 0;  // the contest's id of the flight
    std::string url;            // the flight's page
    std::time_t uploaded = 0;   // when the contest accepted it (or the flight went out)
    // The flight went out but no answer said whether the contest took it: look there before
    // sending it again. Flight id and url are empty then.
    bool outcomeUnknown = false;

    bool operator==(const UploadEntry&) const = default;
};

// The record's text for `entries`, in their order.
std::string UploadRecordText(const std::vector<UploadEntry>& entries);

// The entries of a record's text. Lines that do not parse are skipped (a record written by a
// later version or edited by hand still gives the entries it can).
std::vector<UploadEntry> ParseUploadRecord(std::string_view text);

// The lower-case hex form of a hash, and back (nothing unless 64 hex digits).
std::string HashHex(const ContentHash& hash);
std::optional<ContentHash> HashFromHex(std::string_view hex);

// The record at `path`. A missing file is an empty record; nothing, with `problem` set, when
// the file exists but cannot be read.
std::optional<std::vector<UploadEntry>> ReadUploadRecord(const std::filesystem::path& path,
                                                         std::string& problem);

// The entry whose file had the bytes with `hash`; a renamed copy of a sent file is found too.
// When a file was sent more than once the latest entry answers.
std::optional<UploadEntry> FindUpload(const std::vector<UploadEntry>& entries,
                                      const ContentHash& hash);

// Adds `entry` to the record at `path`: under the file's lock the record is read again (so
// another program's additions stay), the entry appended and the file replaced atomically.
// The record is written only once the contest has accepted a flight, so a program killed
// during an upload leaves the record as it was.
FileResult AddUpload(const std::filesystem::path& path, const UploadEntry& entry,
                     const LockWait& wait = {});
// The same under the record's lock that the caller holds already: an upload holds it from the
// look into the record to the write of its entry, so that a second upload of the same flight
// meanwhile finds the first one's entry instead of sending it again.
FileResult AddUpload(const std::filesystem::path& path, const UploadEntry& entry,
                     const FileLock& held);

// Whether the record at `path` (or the file a link there leads to) can take `entry`'s line once
// the contest has answered: not read-only, and a copy of it with room for the line can be written
// beside it. Checked before a flight is sent: a flight taken but left out of the record would be
// sent again by every later run.
FileResult CheckRecordWritable(const std::filesystem::path& path, const UploadEntry& entry);

// The entry for a file before it is sent: its name (without folder), size and hash; flight id,
// url and time are left empty.
UploadEntry DescribeFile(const std::filesystem::path& path, std::string_view bytes);
