#pragma once
// The keeping of downloaded flights in the IGC folder, apart from the protocol that brings them:
// each file is written under a hidden temporary name and takes its own name only when it is
// complete and checked, so that a broken or failed download never touches an earlier copy.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/files/atomic_file.h"
#include "core/flights/seal.h"

// The name a file that stayed incomplete is kept under, beside the flight's own name.
inline constexpr std::string_view PARTIAL_SUFFIX = ".partial";

// Seal check of a stored IGC file.
using IgcValidator = std::function<SealVerdict(const std::filesystem::path&)>;

class FlightFiles {
public:
    FlightFiles(std::filesystem::path folder, IgcValidator validator);
    ~FlightFiles();
    FlightFiles(const FlightFiles&) = delete;
    FlightFiles& operator=(const FlightFiles&) = delete;

    // Empty: files have nowhere to go (a list alone stores none).
    const std::filesystem::path& Folder() const { return folder_; }
    // Removes the temporary files that killed downloads left in the folder.
    void RemoveLeftovers();

    // Creates the temporary file of the flight `name`; false with errno set.
    bool Open(const std::string& name);
    bool IsOpen() const { return output_.IsOpen(); }
    // The first write that fails is remembered; the later ones are attempted all the same.
    void Write(std::string_view bytes);
    // Flushes and closes the temporary file; false (and it gone) when any write or this failed.
    bool Close();
    // Removes the temporary file, if any.
    void Discard();

    struct Kept {
        bool kept = false;             // false: nothing of the file is kept; see WriteError
        bool earlierCopyKept = false;  // the file failed its seal and an earlier copy passes
        SealVerdict seal;
    };
    // The closed file is checked for its seal before it takes the name `path`, so that a
    // failed download never replaces an earlier copy that passes; without one the failed file
    // stays.
    Kept KeepChecked(const std::string& path);
    // The closed file takes the name `path` unchecked; false (and it gone) when it cannot.
    bool KeepUnchecked(const std::string& path);

    // errno of the first failure to write, close or rename the file; 0 while none.
    int WriteError() const { return writeError_; }

private:
    bool EarlierCopyPasses(const std::string& path) const;
    void RemoveTemporary();

    std::filesystem::path folder_;
    IgcValidator validator_;
    ReplacementFile output_;
    int writeError_ = 0;
};

// True when a received name can only mean a file directly inside the IGC folder.
bool IsPlainFileName(std::string_view name);

// Removes the temporary file of the download going on, if any. Async-signal-safe: for a
// handler of the signals that end the program.
void RemoveDownloadTemporary();
