#pragma once
// The upload room as the window and vtm use it: sends IGC files to the contest, keeps the
// record of what was sent, signs in and out, and keeps the aircraft list. Every call is
// asynchronous and ends by calling its `done` exactly once from the event loop; Cancel ends the
// call in flight. The seal check and the pilot's confirmation stay with the caller.

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/upload_record.h"
#include "upload/contest_client.h"
#include "upload/contest_profile.h"
#include "upload/flight_choice.h"
#include "upload/secret_store.h"

// The room's files in the data folder.
struct UploadFiles {
    std::filesystem::path record;    // UPLOAD_RECORD_FILE_NAME
    std::filesystem::path profile;   // CONTEST_PROFILE_FILE_NAME
    std::filesystem::path aircraft;  // AIRCRAFT_CACHE_FILE_NAME: the service's list as it came
    std::filesystem::path secrets;   // SECRET_FILE_NAME: used only when no secret store answers
};
inline constexpr const char* AIRCRAFT_CACHE_FILE_NAME = "aircraft.json";
UploadFiles UploadFilesIn(const std::filesystem::path& dataFolder);

// A sign-in's access token is renewed when it has less than this left.
inline constexpr std::chrono::hours TOKEN_RENEWAL_MARGIN{24};

// What to send with a file. Zero and empty values are taken from the profile and the secrets.
struct UploadChoice {
    std::int64_t aircraftId =
        0;  // the contest's aircraft the flight goes as; never from the profile
    // Both given: the older form is used even when signed in. Otherwise a sign-in's token is
    // used; without one, the profile's user id and the kept date of birth.
    std::int64_t userId = 0;
    QString dateOfBirth;
    bool again = false;     // send a file the record holds already
    bool remember = false;  // after an accepted upload, keep the ids and the account's pilot in
                            // the profile and the date of birth in the secret store
};

// How one file's upload ended.
struct FileUploadResult {
    // Done when the service accepted it (its `reason` set when it gave no usable id); Unknown
    // when the flight went out without an answer, which the record then holds as unknown.
    ContestResult result;
    bool alreadyUploaded = false;  // the record holds the file: nothing was sent (its entry may
                                   // say the outcome of the upload then is unknown)
    UploadEntry entry;             // the record's entry (Done, Unknown or alreadyUploaded)
    QString warning;               // accepted, but the record or profile could not be written
};

class ContestUploader : public QObject {
    Q_OBJECT
public:
    // The profile is read from its file; the clock and the secret store outlive the uploader.
    ContestUploader(UploadFiles files, SecretStore& secrets, UploadClock& clock,
                    QObject* parent = nullptr);

    const UploadFiles& Files() const { return files_; }
    // The profile as last read (at construction, before each upload and sign-in, or by
    // ReloadProfile) or changed here; `problem` of that read.
    const ContestProfile& Profile() const { return profile_; }
    const std::string& ProfileProblem() const { return profileProblem_; }
    // Reads the profile file again, so that a sign-in or a new address set by vtm or another
    // window meanwhile counts; false, keeping the copy here, when it cannot be read.
    bool ReloadProfile();
    // Uses another service address for this uploader's calls (vtm --base); the profile keeps its
    // own.
    void SetBaseUrl(const QString& base);
    // Sets the fields `change` sets in the profile file, keeping the others as the file has them
    // now, and takes the result as the copy here.
    FileResult UpdateProfile(const std::function<void(ContestProfile&)>& change);

    // The record's entry for the file at `path` when its bytes were sent already.
    std::optional<UploadEntry> FindUploaded(const std::filesystem::path& path,
                                            std::string& problem) const;

    // Sends the file at `path`. Nothing is sent when the record holds the file (unless `again`)
    // or cannot be written, when no aircraft is chosen, when the address is neither HTTPS nor
    // loopback, or when neither a sign-in nor the older form's fields are at hand (NotSent, with
    // the reason). Signed in, an access token near its expiry is renewed first, and the new tokens
    // are kept before use. The record gains the entry only after the service's 201, or as unknown
    // when the flight went out without an answer. The record's lock is held from the look into
    // it to that write, so that another upload of the same file meanwhile (another program's too)
    // waits for it and then finds it sent; that wait ends after LOCK_TIMEOUT on the clock.
    void UploadFile(const std::filesystem::path& path, const UploadChoice& choice,
                    std::function<void(const FileUploadResult&)> done);

    // Whether a client id is set (sign-in is offered only then).
    bool CanSignIn() const;
    // Runs the device sign-in: `showCode` gets the code and address to show (again with a new
    // code when the old one expired); polls as the service asks; keeps the tokens. Refused with
    // "access_denied" when the user said no.
    void SignIn(std::function<void(const DeviceAuthorization&)> showCode,
                std::function<void(const ContestResult&)> done);
    // Forgets the tokens (the date of birth stays).
    void SignOut(std::function<void(const SecretStore::Status&)> done);
    // Whether tokens are kept; `done` gets the answer from the secret store.
    void IsSignedIn(std::function<void(bool signedIn, const SecretStore::Status&)> done);

    // The aircraft list from the cache file (empty when there is none).
    std::vector<ContestAircraft> CachedAircraft() const;
    // Fetches the list from the service and replaces the cache file.
    void RefreshAircraft(
        std::function<void(const ContestResult&, const std::vector<ContestAircraft>&)> done);

    // Ends the call in flight with Cancelled (a sign-in stops polling).
    void Cancel();

    // Receives warnings that need no answer: the secrets went to the owner-only file because no
    // secret store answers. Without a handler they are dropped.
    void SetWarningHandler(std::function<void(const QString&)> warn) { warn_ = std::move(warn); }

private:
    using SignInDone = std::function<void(const ContestResult&)>;
    using ShowCode = std::function<void(const DeviceAuthorization&)>;
    // Loads the secrets and renews a token near its expiry (keeping the new tokens before use).
    void WithAccess(std::function<void(const ContestResult&, const ContestSecrets&)> then);
    void PollSignIn(const DeviceAuthorization& code, int interval, const QDateTime& expires,
                    ShowCode showCode, SignInDone done);
    void KeepTokens(const ContestTokens& tokens, SignInDone done);
    // The record's lock, shared by the steps of one upload; reset when the upload ends.
    using RecordLock = std::shared_ptr<std::optional<FileLock>>;
    using LockTaken = std::function<void(const ContestResult&, const RecordLock&)>;
    // Takes the record's lock, trying again every LOCK_RETRY_PAUSE on the clock while another
    // upload holds it; `then` gets NotSent after LOCK_TIMEOUT or when it cannot be taken at all.
    void LockRecord(const UploadEntry& entry, LockTaken then,
                    std::chrono::milliseconds waited = std::chrono::milliseconds(0));
    // UploadFile's steps under the record's lock, which `done` ends.
    void UploadLocked(const QByteArray& bytes, const UploadEntry& entry, const UploadChoice& choice,
                      const RecordLock& lock, std::function<void(const FileUploadResult&)> done);
    void SendFile(const QByteArray& bytes, UploadEntry entry, const UploadForm& form,
                  const UploadChoice& choice, const RecordLock& lock,
                  std::function<void(const FileUploadResult&)> done);
    // Keeps the ids and the account's pilot in the profile and the date of birth in the secret
    // store; `then` gets a warning when either could not be written.
    void Remember(const UploadForm& form, const QString& accountPilot, const UploadChoice& choice,
                  std::function<void(const QString& warning)> then);
    // Calls `done` with `result` from the event loop.
    void Later(std::function<void()> call);
    void Warn(const SecretStore::Status& status);
    void MakeClient();

    UploadFiles files_;
    SecretStore& secrets_;
    UploadClock& clock_;
    ContestProfile profile_;
    std::string profileProblem_;
    QString baseOverride_;
    ContestClient* client_ = nullptr;
    // Counts Cancel calls, so that a step that finishes after one ends its call as Cancelled.
    int generation_ = 0;
    UploadClock::TimerId pollTimer_ = 0;
    SignInDone waitingSignIn_;
    UploadClock::TimerId lockTimer_ = 0;
    LockTaken waitingLock_;
    std::function<void(const QString&)> warn_;
};
