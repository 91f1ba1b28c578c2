/*
 * Sends flight files to the contest, refusing one already in the record unless told to send it
 * again, and looks after the sign-in and the aircraft cache. An upload reads the profile and the
 * file, takes the record's lock, checks the record, gets access, sends, writes the record and then
 * remembers the choices. The steps are chained by callbacks, so what a later step needs is copied
 * into them. The profile, the client, the pending lock wait and the pending sign-in poll are
 * shared state: a new client ends the old one's calls, and Cancel ends the waits.
 */
#include "upload/contest_uploader.h"

#include <QTimer>

#include <cerrno>

#include "core/files/atomic_file.h"
#include "core/files/regular_file.h"

namespace {

constexpr int SLOW_DOWN_STEP = 5;  // seconds added to the poll interval on "slow_down"

ContestResult NotSent(const QString& reason) {
    return {ContestOutcome::NotSent, 0, reason, {}};
}

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

UploadFiles UploadFilesIn(const std::filesystem::path& dataFolder) {
    return {dataFolder / UPLOAD_RECORD_FILE_NAME, dataFolder / CONTEST_PROFILE_FILE_NAME,
            dataFolder / AIRCRAFT_CACHE_FILE_NAME, dataFolder / SECRET_FILE_NAME};
}

ContestUploader::ContestUploader(UploadFiles files, SecretStore& secrets, UploadClock& clock,
                                 QObject* parent)
    : QObject(parent), files_(std::move(files)), secrets_(secrets), clock_(clock) {
    if (const auto profile = ReadContestProfile(files_.profile, profileProblem_))
        profile_ = *profile;
    MakeClient();
}

// Builds the client from the current address and client id; an address from SetBaseUrl wins over
// the profile's. It must run whenever one of them changes, as the client keeps the values it was
// made with.
void ContestUploader::MakeClient() {
    if (client_) {
        client_->CancelAll();
        // Not deleted at once: this may run inside one of the old client's own callbacks, as when
        // Remember updates the profile after an upload.
        client_->deleteLater();
    }
    const QString base =
        baseOverride_.isEmpty() ? QString::fromStdString(profile_.baseUrl) : baseOverride_;
    client_ =
        new ContestClient(QUrl(base), QString::fromStdString(profile_.clientId), clock_, this);
}

void ContestUploader::SetBaseUrl(const QString& base) {
    baseOverride_ = base;
    MakeClient();
}

// Picks up what another program wrote to the profile. When the file cannot be read, the profile
// and client in use stay, and the caller finds the reason in profileProblem_.
bool ContestUploader::ReloadProfile() {
    std::string problem;
    const std::optional<ContestProfile> profile = ReadContestProfile(files_.profile, problem);
    if (!profile) {
        profileProblem_ = problem;
        return false;
    }
    profileProblem_.clear();
    const bool sameService =
        profile->baseUrl == profile_.baseUrl && profile->clientId == profile_.clientId;
    profile_ = *profile;
    // A new client would end the calls of the old one.
    if (!sameService) MakeClient();
    return true;
}

// profile_ is replaced only when the write succeeded. A new client follows each successful change,
// whatever field it set, so calls still in flight end as Cancelled.
FileResult ContestUploader::UpdateProfile(const std::function<void(ContestProfile&)>& change) {
    const FileResult written = UpdateContestProfile(files_.profile, change, profile_);
    if (written.ok()) MakeClient();
    return written;
}

// Gives the caller its answer from the event loop, not from within the call it made. With `this`
// as the context, the call is dropped if the uploader is destroyed first.
void ContestUploader::Later(std::function<void()> call) {
    QTimer::singleShot(0, this, std::move(call));
}

// Speaks up only for a success that carries a message; a failure is left to the result of the call
// that met it.
void ContestUploader::Warn(const SecretStore::Status& status) {
    if (status.ok && !status.message.isEmpty() && warn_) warn_(status.message);
}

// Looks the file up by the hash of its bytes, so a renamed copy is found as well. Nothing comes
// back both for a flight not in the record and for a failure; only `problem` tells them apart.
std::optional<UploadEntry> ContestUploader::FindUploaded(const std::filesystem::path& path,
                                                         std::string& problem) const {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        problem = "cannot read " + path.string() + ": " + ReadErrorText(errno);
        return std::nullopt;
    }
    const auto entries = ReadUploadRecord(files_.record, problem);
    if (!entries) return std::nullopt;
    return FindUpload(*entries, HashOf(*bytes));
}

void ContestUploader::UploadFile(const std::filesystem::path& path, const UploadChoice& choice,
                                 std::function<void(const FileUploadResult&)> done) {
    if (!ReloadProfile()) {
        const ContestResult result = NotSent(QString::fromStdString(profileProblem_));
        Later([done, result] { done({result, false, {}, {}}); });
        return;
    }
    const std::optional<std::string> read = ReadWholeFile(path);
    if (!read) {
        const ContestResult result =
            NotSent(QStringLiteral("cannot read %1: %2")
                        .arg(PathText(path), QString::fromStdString(ReadErrorText(errno))));
        Later([done, result] { done({result, false, {}, {}}); });
        return;
    }
    const QByteArray bytes = QByteArray::fromStdString(*read);
    // Made from the same bytes that are sent, so entry and upload agree even if the file changes
    // while the lock is waited for.
    const UploadEntry entry = DescribeFile(path, *read);
    LockRecord(entry, [this, bytes, entry, choice, done](const ContestResult& locked,
                                                         const RecordLock& lock) {
        // Without the lock `lock` is a null pointer, so this must return before the code below
        // dereferences it.
        if (!locked.ok()) return Later([done, locked] { done({locked, false, {}, {}}); });
        // Every way out ends the record's lock before the caller hears of it.
        UploadLocked(bytes, entry, choice, lock, [lock, done](const FileUploadResult& result) {
            lock->reset();
            done(result);
        });
    });
}

// Runs under the record's lock, so no other holder can add the same flight between the check here
// and AddUpload in SendFile. The checks that need neither secrets nor network come first.
// `choice.again` skips only the look in the record.
void ContestUploader::UploadLocked(const QByteArray& bytes, const UploadEntry& entry,
                                   const UploadChoice& choice, const RecordLock& lock,
                                   std::function<void(const FileUploadResult&)> done) {
    const auto finish = [this, done](const ContestResult& result) {
        Later([done, result] { done({result, false, {}, {}}); });
    };
    if (!choice.again) {
        std::string problem;
        const auto entries = ReadUploadRecord(files_.record, problem);
        if (!entries) {
            finish(NotSent(QStringLiteral("the record of uploads cannot be read: %1")
                               .arg(QString::fromStdString(problem))));
            return;
        }
        if (const std::optional<UploadEntry> sent = FindUpload(*entries, entry.sha256)) {
            const ContestResult result = NotSent(
                sent->outcomeUnknown
                    ? QStringLiteral("Sent before without an answer: look at the contest before "
                                     "sending again")
                    : QStringLiteral("Already uploaded: %1")
                          .arg(QString::fromStdString(sent->url)));
            Later([done, result, sent = *sent] { done({result, true, sent, {}}); });
            return;
        }
    }
    UploadForm form;
    form.aircraftId = choice.aircraftId;
    if (form.aircraftId <= 0) {
        finish(NotSent(QStringLiteral("choose the aircraft first")));
        return;
    }
    QString unsafe;
    // Checked before WithAccess, which may itself send the refresh token to this address.
    if (!ContestClient::IsAllowedBase(client_->Base(), unsafe)) {
        finish(NotSent(unsafe));
        return;
    }
    // Tried before sending, because afterwards a failed write can only be a warning.
    if (const FileResult writable = CheckRecordWritable(files_.record, entry); !writable.ok()) {
        finish(NotSent(QStringLiteral("%1 cannot be written (%2): a flight sent now would be sent "
                                      "again by every later upload")
                           .arg(PathText(files_.record), QString::fromStdString(writable.reason))));
        return;
    }
    // Both were given with the call: the older form is used without opening the secret store, even
    // when a sign-in is stored.
    if (choice.userId > 0 && !choice.dateOfBirth.isEmpty()) {
        form.userId = choice.userId;
        form.dateOfBirth = choice.dateOfBirth;
        SendFile(bytes, entry, form, choice, lock, std::move(done));
        return;
    }
    WithAccess([this, bytes, entry, form, choice, lock, done, finish](
                   const ContestResult& access, const ContestSecrets& secrets) mutable {
        if (!access.ok()) {
            finish(access);
            return;
        }
        // A stored sign-in comes first here, and a user id or date given alone is then not used.
        // Without tokens, whichever of the two is missing is filled in from the profile or the
        // secret store.
        if (secrets.tokens) {
            form.accessToken = secrets.tokens->accessToken;
        } else {
            form.userId = choice.userId ? choice.userId : profile_.userId;
            form.dateOfBirth =
                choice.dateOfBirth.isEmpty() ? secrets.dateOfBirth : choice.dateOfBirth;
            if (form.userId <= 0 || form.dateOfBirth.isEmpty()) {
                finish(NotSent(QStringLiteral("sign in, or give your user id and date of birth")));
                return;
            }
        }
        SendFile(bytes, entry, form, choice, lock, std::move(done));
    });
}

// Tries for the lock and, while another holds it, tries again after each LOCK_RETRY_PAUSE, so the
// event loop keeps running. `waited` adds up the pauses rather than measuring time: it is 0 on the
// first try, and the try at which it reaches LOCK_TIMEOUT is the last.
void ContestUploader::LockRecord(const UploadEntry& entry, LockTaken then,
                                 std::chrono::milliseconds waited) {
    bool busy = false;
    std::string problem;
    if (std::optional<FileLock> lock = FileLock::TryTake(files_.record, busy, problem)) {
        return then({}, std::make_shared<std::optional<FileLock>>(std::move(lock)));
    }
    // `then` ends the call through the event loop when it gets no lock.
    if (!busy) return then(NotSent(QString::fromStdString(problem)), {});
    if (waited >= LOCK_TIMEOUT) {
        return then(
            NotSent(QStringLiteral("another upload held %1 for %2 s; try again later")
                        .arg(PathText(files_.record))
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(waited).count())),
            {});
    }
    if (waited.count() == 0 && warn_) {
        warn_(QStringLiteral("%1: waiting for another upload to finish")
                  .arg(QString::fromStdString(entry.fileName)));
    }
    // Kept in a member while the timer runs, so that Cancel can answer it; the timer's callback
    // clears both before it tries again.
    waitingLock_ = std::move(then);
    lockTimer_ = clock_.After(LOCK_RETRY_PAUSE, [this, entry, waited] {
        lockTimer_ = 0;
        LockTaken then = std::move(waitingLock_);
        waitingLock_ = nullptr;
        LockRecord(entry, std::move(then), waited + LOCK_RETRY_PAUSE);
    });
}

// Gives `then` secrets that are ready for use: stored tokens with enough time left, tokens just
// renewed and saved, or no tokens, when the caller falls back on the older form. On failure it
// gets the result and empty secrets.
void ContestUploader::WithAccess(
    std::function<void(const ContestResult&, const ContestSecrets&)> then) {
    const int generation = generation_;
    secrets_.Load([this, generation, then = std::move(then)](const SecretStore::Status& status,
                                                             const ContestSecrets& secrets) {
        // Cancel ran while the secrets were loading; going on could start a new request after it.
        if (generation != generation_) return then({ContestOutcome::Cancelled, 0, {}, {}}, {});
        if (!status.ok) return then(NotSent(status.message), {});
        Warn(status);
        // Missing tokens count as fresh, as there is nothing to renew. A token with exactly the
        // margin left is renewed.
        const bool fresh =
            !secrets.tokens ||
            clock_.Now().secsTo(secrets.tokens->accessExpires) >
                std::chrono::duration_cast<std::chrono::seconds>(TOKEN_RENEWAL_MARGIN).count();
        if (fresh) return then({}, secrets);
        client_->Refresh(
            secrets.tokens->refreshToken,
            [this, secrets, then](const ContestResult& refreshed, const ContestTokens& tokens) {
                if (!refreshed.ok()) return then(refreshed, {});
                // The old refresh token is dead now: the new one is kept before anything uses it.
                // An answer without one leaves the old one in force.
                ContestSecrets renewed = secrets;
                renewed.tokens = tokens;
                if (tokens.refreshToken.isEmpty())
                    renewed.tokens->refreshToken = secrets.tokens->refreshToken;
                secrets_.Save(renewed, [this, renewed, then](const SecretStore::Status& saved) {
                    if (!saved.ok) return then(NotSent(saved.message), {});
                    Warn(saved);
                    then({}, renewed);
                });
            });
    });
}

// Sends the file and then writes the record. Done and Unknown are recorded; any other outcome
// leaves no entry, so the flight can be sent later without `again`. A record that cannot be
// written does not undo the upload and becomes a warning.
void ContestUploader::SendFile(const QByteArray& bytes, UploadEntry entry, const UploadForm& form,
                               const UploadChoice& choice, const RecordLock& lock,
                               std::function<void(const FileUploadResult&)> done) {
    client_->Upload(
        QString::fromStdString(entry.fileName), bytes, form,
        [this, entry, form, choice, lock, done = std::move(done)](
            const ContestResult& result, const UploadedFlight& flight) mutable {
            FileUploadResult uploaded{result, false, {}, {}};
            // A flight the contest may hold is recorded too, so that the next run asks before
            // sending it again.
            const bool unknown = result.outcome == ContestOutcome::Unknown;
            if (!result.ok() && !unknown) return done(uploaded);
            entry.outcomeUnknown = unknown;
            entry.flightId = flight.flightId;
            entry.url = flight.url.toStdString();
            entry.uploaded = clock_.Now().toSecsSinceEpoch();
            uploaded.entry = entry;
            if (const FileResult added = AddUpload(files_.record, entry, **lock); !added.ok()) {
                uploaded.warning = QStringLiteral("%1, but %2 could not be written: %3")
                                       .arg(unknown ? "Sent" : "Uploaded", PathText(files_.record),
                                            QString::fromStdString(added.reason));
            }
            // The record is finished, so another upload need not wait while the profile and the
            // secrets are written.
            lock->reset();
            // Without an answer nothing confirmed the aircraft or the user id, so they are not
            // remembered.
            if (unknown || !choice.remember) return done(uploaded);
            Remember(form, flight.accountPilot, choice,
                     [done, uploaded](const QString& warning) mutable {
                         // There is room for one warning: the record's comes before that of the
                         // remembered choices.
                         if (uploaded.warning.isEmpty()) uploaded.warning = warning;
                         done(uploaded);
                     });
        });
}

// Keeps the aircraft, user id, pilot and date of birth of an accepted upload for later ones.
// `then` gets an empty text or a warning; the upload's own result stays as it was.
void ContestUploader::Remember(const UploadForm& form, const QString& accountPilot,
                               const UploadChoice& choice,
                               std::function<void(const QString& warning)> then) {
    QString warning;
    // One line of the profile: a name with a line break in it is kept on one.
    const std::string pilot = accountPilot.simplified().toStdString();
    // Compared first, as UpdateProfile rewrites the file and replaces the client. A user id of 0
    // (an upload with a token) and an empty pilot name leave the stored values alone.
    if (form.aircraftId != profile_.aircraftId ||
        (form.userId > 0 && form.userId != profile_.userId) ||
        (!pilot.empty() && pilot != profile_.pilotName)) {
        const FileResult saved = UpdateProfile([&form, &pilot](ContestProfile& profile) {
            profile.aircraftId = form.aircraftId;
            if (form.userId > 0) profile.userId = form.userId;
            if (!pilot.empty()) profile.pilotName = pilot;
        });
        if (!saved.ok()) warning = QString::fromStdString(saved.reason);
    }
    if (choice.dateOfBirth.isEmpty()) return then(warning);
    secrets_.Load([this, dateOfBirth = choice.dateOfBirth, then, warning](
                      const SecretStore::Status& loaded, ContestSecrets secrets) {
        if (!loaded.ok || secrets.dateOfBirth == dateOfBirth) return then(warning);
        secrets.dateOfBirth = dateOfBirth;
        secrets_.Save(secrets, [this, then, warning](const SecretStore::Status& saved) {
            Warn(saved);
            then(saved.ok ? warning : saved.message);
        });
    });
}

bool ContestUploader::CanSignIn() const {
    return !client_->ClientId().isEmpty();
}

// Starts a device sign-in: gets a code, shows it, then polls until the user has answered.
// `showCode` may be called more than once, as an expired code makes PollSignIn come back here for
// a new one.
void ContestUploader::SignIn(ShowCode showCode, SignInDone done) {
    if (!ReloadProfile()) {
        Later(
            [done, problem = profileProblem_] { done(NotSent(QString::fromStdString(problem))); });
        return;
    }
    if (!CanSignIn()) {
        Later([done] {
            done(NotSent(QStringLiteral("Sign-in is not offered: no client id is set")));
        });
        return;
    }
    client_->Authorize(
        [this, showCode, done](const ContestResult& result, const DeviceAuthorization& code) {
            if (!result.ok()) return done(result);
            showCode(code);
            PollSignIn(code, code.interval, clock_.Now().addSecs(code.expiresIn), showCode, done);
        });
}

// One round: waits `interval`, asks once, then ends or starts the next round. While the timer
// runs, Cancel reaches `done` through waitingSignIn_; while the request is out, the client's
// callback holds it and CancelAll ends it.
void ContestUploader::PollSignIn(const DeviceAuthorization& code, int interval,
                                 const QDateTime& expires, ShowCode showCode, SignInDone done) {
    waitingSignIn_ = std::move(done);
    pollTimer_ =
        clock_.After(std::chrono::seconds(interval), [this, code, interval, expires, showCode] {
            pollTimer_ = 0;
            SignInDone done = std::move(waitingSignIn_);
            waitingSignIn_ = nullptr;
            client_->PollToken(code.deviceCode, [this, code, interval, expires, showCode, done](
                                                    const ContestResult& result,
                                                    const ContestTokens& tokens) {
                if (result.ok()) return KeepTokens(tokens, done);
                switch (SignInPollOf(result)) {
                    case SignInPoll::Pending:
                        // A code past its time is not waited for any longer.
                        if (clock_.Now() >= expires) return SignIn(showCode, done);
                        return PollSignIn(code, interval, expires, showCode, done);
                    case SignInPoll::SlowDown:
                        // The longer pause is passed on to the later rounds: 5 s becomes 10, and
                        // 15 after a second "slow_down".
                        return PollSignIn(code, interval + SLOW_DOWN_STEP, expires, showCode, done);
                    case SignInPoll::Expired:
                        return SignIn(showCode, done);
                    case SignInPoll::Ended:
                        return done(result);
                }
            });
        });
}

// Stores the tokens before the caller hears of success. The pilot's name is cleared only after
// that, so a failed save leaves the profile unchanged, and a failure to clear it is a warning that
// does not undo the sign-in.
void ContestUploader::KeepTokens(const ContestTokens& tokens, SignInDone done) {
    secrets_.Load([this, tokens, done](const SecretStore::Status& loaded, ContestSecrets secrets) {
        // A date of birth that cannot be read now is not lost by keeping the tokens alone.
        if (!loaded.ok) secrets = {};
        secrets.tokens = tokens;
        secrets_.Save(secrets, [this, done](const SecretStore::Status& saved) {
            if (!saved.ok) return done(NotSent(saved.message));
            Warn(saved);
            // The sign-in may be another account's: its pilot is learnt from its next upload.
            if (!profile_.pilotName.empty()) {
                const FileResult forgotten =
                    UpdateProfile([](ContestProfile& profile) { profile.pilotName.clear(); });
                if (!forgotten.ok() && warn_) warn_(QString::fromStdString(forgotten.reason));
            }
            done({});
        });
    });
}

// Removes only the tokens and saves the rest, so a stored date of birth survives. No call goes to
// the service. A failed load ends it before anything is saved.
void ContestUploader::SignOut(std::function<void(const SecretStore::Status&)> done) {
    secrets_.Load([this, done](const SecretStore::Status& loaded, ContestSecrets secrets) {
        if (!loaded.ok) return done(loaded);
        secrets.tokens.reset();
        secrets_.Save(secrets, done);
    });
}

// Tells whether tokens are stored, not whether the service still accepts them; an access token
// past its time counts too.
void ContestUploader::IsSignedIn(
    std::function<void(bool signedIn, const SecretStore::Status&)> done) {
    secrets_.Load([done](const SecretStore::Status& status, const ContestSecrets& secrets) {
        done(secrets.tokens.has_value(), status);
    });
}

// A missing, unreadable or malformed cache gives an empty list, which the caller cannot tell from
// a list without entries.
std::vector<ContestAircraft> ContestUploader::CachedAircraft() const {
    const std::optional<std::string> text = ReadWholeFile(files_.aircraft);
    if (!text) return {};
    return ParseAircraftList(QByteArray::fromStdString(*text))
        .value_or(std::vector<ContestAircraft>{});
}

void ContestUploader::RefreshAircraft(
    std::function<void(const ContestResult&, const std::vector<ContestAircraft>&)> done) {
    client_->FetchAircraft(
        [this, done](ContestResult result,
                     const std::pair<std::vector<ContestAircraft>, QByteArray>& list) {
            if (!result.ok()) return done(result, {});
            // The cache gets the answer's bytes as they came, and CachedAircraft parses them
            // again. A failed fetch has returned above and leaves the old cache in place.
            const std::string bytes = list.second.toStdString();
            if (!WriteFileAtomically(files_.aircraft, bytes)) {
                // The list came and is shown; only the copy for the next time is missing.
                if (warn_)
                    warn_(QStringLiteral("Cannot write %1: %2")
                              .arg(PathText(files_.aircraft),
                                   QString::fromStdString(FileFailure(errno).reason)));
            }
            done(result, list.first);
        });
}

// Ends what is under way: a wait for the lock, a load of the secrets in WithAccess, a pause
// between polls or a call to the service. Each waiting callback is moved out and its timer cleared
// before it is answered, so it cannot be called a second time.
void ContestUploader::Cancel() {
    ++generation_;
    if (lockTimer_) {
        clock_.CancelTimer(lockTimer_);
        lockTimer_ = 0;
        LockTaken then = std::move(waitingLock_);
        waitingLock_ = nullptr;
        if (then) then({ContestOutcome::Cancelled, 0, {}, {}}, {});
    }
    if (pollTimer_) {
        clock_.CancelTimer(pollTimer_);
        pollTimer_ = 0;
        SignInDone done = std::move(waitingSignIn_);
        waitingSignIn_ = nullptr;
        if (done) Later([done] { done({ContestOutcome::Cancelled, 0, {}, {}}); });
    }
    client_->CancelAll();
}
