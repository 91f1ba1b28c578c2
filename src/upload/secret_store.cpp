/*
 * Keeps the contest secrets as one compact JSON text, in a desktop keychain entry or in a file
 * with mode 0600. The keychain-backed store owns a file-backed one and calls its synchronous
 * LoadNow and SaveNow once a keychain job has finished, so reading tries the keychain first and
 * the file second. Both stores answer through a callback tied to their own context_ object, so
 * destroying a store drops the callbacks still pending. Saving empty secrets deletes what is kept.
 */
#include "upload/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/stat.h>

#include <cerrno>

#include "core/common/file_result.h"
#include "core/files/atomic_file.h"
#include "core/files/file_lock.h"

namespace {

// The read, write and delete jobs must use the same service and key; changing either leaves an
// entry saved under the old pair unfound.
constexpr const char* KEYCHAIN_SERVICE = "VTMConnect";
constexpr const char* KEYCHAIN_KEY = "contest";
constexpr mode_t OWNER_ONLY = 0600;

QString SystemText(int error) {
    return QString::fromLocal8Bit(FileFailure(error).reason);
}

// Replaces `path` with `bytes` in a file that only its owner may read or write, from the first
// byte on (the mode is set before anything is written).
FileResult WriteOwnerOnly(const std::filesystem::path& path, const QByteArray& bytes) {
    std::string problem;
    // Held until the function returns, so the lock covers every step from creating the replacement
    // to moving it into place.
    const std::optional<FileLock> lock = FileLock::Take(path, {}, problem);
    if (!lock) return {errno ? errno : EAGAIN, problem};
    ReplacementFile file;
    // The chain stops at the first step that fails, so MoveTo is reached only once the contents
    // are completely written and closed; a failure before it leaves the old file at `path` as it
    // was.
    if (!file.Create(path) || !file.SetMode(OWNER_ONLY) ||
        !file.Write(std::string_view(bytes.constData(), bytes.size())) || !file.Close() ||
        !file.MoveTo(path)) {
        return FileResultOf(false);
    }
    return {};
}

// Reads and writes the file inside the call itself and defers only the callback. LoadNow and
// SaveNow are public so that the desktop store can use them from its own job handlers.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path path) : path_(std::move(path)) {}

    void Load(std::function<void(const Status&, const ContestSecrets&)> done) override {
        ContestSecrets secrets;
        const Status status = LoadNow(secrets);
        // The zero timer makes `done` run from the event loop after Load has returned, so the
        // lambda holds copies of the locals.
        QTimer::singleShot(0, &context_,
                           [done = std::move(done), status, secrets] { done(status, secrets); });
    }

    void Save(const ContestSecrets& secrets, std::function<void(const Status&)> done) override {
        const Status status = SaveNow(secrets);
        QTimer::singleShot(0, &context_, [done = std::move(done), status] { done(status); });
    }

    Status LoadNow(ContestSecrets& secrets) const {
        const std::optional<std::string> text = ReadWholeFile(path_);
        if (!text) {
            // No file means that nothing is kept, which is a success with `secrets` left as the
            // caller passed it.
            if (errno == ENOENT) return {};
            return {false, QStringLiteral("Cannot read %1: %2")
                               .arg(QString::fromStdString(path_.string()), SystemText(errno))};
        }
        const std::optional<ContestSecrets> parsed =
            ParseContestSecrets(QByteArray::fromStdString(*text));
        if (!parsed) {
            return {
                false,
                QStringLiteral("%1 holds no sign-in").arg(QString::fromStdString(path_.string()))};
        }
        secrets = *parsed;
        return {true, KeepToOwner()};
    }

    Status SaveNow(const ContestSecrets& secrets) const {
        if (secrets == ContestSecrets{}) {
            std::error_code error;
            // Removing a file that does not exist sets no error, so clearing twice succeeds.
            std::filesystem::remove(path_, error);
            if (error)
                return {false, QStringLiteral("Cannot remove %1: %2")
                                   .arg(QString::fromStdString(path_.string()),
                                        QString::fromStdString(error.message()))};
            return {};
        }
        const FileResult written = WriteOwnerOnly(path_, ContestSecretsText(secrets));
        if (!written.ok())
            return {false, QStringLiteral("Cannot write %1: %2")
                               .arg(QString::fromStdString(path_.string()),
                                    QString::fromStdString(written.reason))};
        return {};
    }

    const std::filesystem::path& Path() const { return path_; }

private:
    // A file that others may read (copied in, or its mode changed) is made the owner's alone
    // again; the warning says so, or why it could not be.
    QString KeepToOwner() const {
        const QString shown = QString::fromStdString(path_.string());
        struct stat info {};
        // The mask 0077 picks the group and other bits: 0644 & 0077 is 0044, so the mode is
        // changed and shown as "0644", while 0600 gives 0 and no warning. A failed stat gives no
        // warning either.
        if (::stat(path_.c_str(), &info) != 0 || (info.st_mode & 0077) == 0) return {};
        const QString mode = QString::number(info.st_mode & 07777, 8).rightJustified(4, '0');
        if (::chmod(path_.c_str(), OWNER_ONLY) != 0) {
            return QStringLiteral("%1 may be read by others (mode %2) and cannot be changed: %3")
                .arg(shown, mode, SystemText(errno));
        }
        return QStringLiteral(
                   "%1 could be read by others (mode %2); it is now readable by you "
                   "only")
            .arg(shown, mode);
    }

    std::filesystem::path path_;
    QObject context_;
};

// The desktop's secret store through QtKeychain; the owner-only file where none answers.
class DesktopSecretStore : public SecretStore {
public:
    explicit DesktopSecretStore(std::filesystem::path fallbackPath)
        : fallback_(std::move(fallbackPath)) {}

    void Load(std::function<void(const Status&, const ContestSecrets&)> done) override {
        auto* job = new QKeychain::ReadPasswordJob(KEYCHAIN_SERVICE, &context_);
        job->setKey(KEYCHAIN_KEY);
        QObject::connect(job, &QKeychain::Job::finished, &context_,
                         [this, job, done = std::move(done)] {
                             ContestSecrets secrets;
                             if (job->error() == QKeychain::NoError) {
                                 const auto parsed = ParseContestSecrets(job->binaryData());
                                 if (parsed) secrets = *parsed;
                                 done({}, secrets);
                                 return;
                             }
                             // Secrets kept in the file while no secret store ran still count.
                             Status status = fallback_.LoadNow(secrets);
                             // EntryNotFound means that the keychain answered but holds no entry,
                             // so the file's status stands unchanged; another error adds the
                             // warning that the file stands in.
                             if (status.ok && job->error() != QKeychain::EntryNotFound)
                                 status.message = FallbackWarning(job->errorString(), status);
                             done(status, secrets);
                         });
        job->start();
    }

    void Save(const ContestSecrets& secrets, std::function<void(const Status&)> done) override {
        QKeychain::Job* job = nullptr;
        if (secrets == ContestSecrets{}) {
            job = new QKeychain::DeletePasswordJob(KEYCHAIN_SERVICE, &context_);
        } else {
            auto* write = new QKeychain::WritePasswordJob(KEYCHAIN_SERVICE, &context_);
            write->setBinaryData(ContestSecretsText(secrets));
            job = write;
        }
        job->setKey(KEYCHAIN_KEY);
        QObject::connect(
            job, &QKeychain::Job::finished, &context_,
            [this, job, secrets, done = std::move(done)] {
                const QKeychain::Error error = job->error();
                // Clearing secrets that were never stored ends in EntryNotFound, which counts as
                // success; for a write the same error leads to the file.
                if (error == QKeychain::NoError ||
                    (error == QKeychain::EntryNotFound && secrets == ContestSecrets{})) {
                    // No copy stays behind in the file once the store holds them.
                    done(fallback_.SaveNow({}));
                    return;
                }
                Status status = fallback_.SaveNow(secrets);
                if (status.ok) status.message = FallbackWarning(job->errorString());
                done(status);
            });
        job->start();
    }

private:
    // The warning that the file stands in, with the file's own warning after it.
    QString FallbackWarning(const QString& why, const Status& file = {}) const {
        const QString warning =
            QStringLiteral(
                "No secret store answers (%1); the sign-in is kept in %2, readable "
                "by you only")
                .arg(why, QString::fromStdString(fallback_.Path().string()));
        return file.message.isEmpty() ? warning : warning + QStringLiteral("; ") + file.message;
    }

    FileSecretStore fallback_;
    // Declared after fallback_ and so destroyed before it: the jobs are its children and the
    // handlers' connections end with it, so no handler can reach a destroyed fallback_.
    QObject context_;
};

}  // namespace

// Writes only what is set, so empty secrets give "{}", which ParseContestSecrets reads back as
// equal to them.
QByteArray ContestSecretsText(const ContestSecrets& secrets) {
    QJsonObject object;
    if (secrets.tokens) {
        object.insert("access_token", secrets.tokens->accessToken);
        object.insert("refresh_token", secrets.tokens->refreshToken);
        // Stored in UTC to the whole second: 14:00:00 at +02:00 becomes 12:00:00Z, and the Z makes
        // the parser read it as UTC.
        object.insert("access_expires",
                      secrets.tokens->accessExpires.toUTC().toString(Qt::ISODate));
    }
    if (!secrets.dateOfBirth.isEmpty()) object.insert("date_of_birth", secrets.dateOfBirth);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ContestSecrets> ParseContestSecrets(const QByteArray& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    ContestSecrets secrets;
    // This key alone decides whether there are tokens. A missing refresh_token or date_of_birth
    // reads as empty text, and an unreadable expiry as an invalid QDateTime.
    if (object.contains("access_token")) {
        ContestTokens tokens;
        tokens.accessToken = object.value("access_token").toString();
        tokens.refreshToken = object.value("refresh_token").toString();
        tokens.accessExpires =
            QDateTime::fromString(object.value("access_expires").toString(), Qt::ISODate).toUTC();
        secrets.tokens = tokens;
    }
    secrets.dateOfBirth = object.value("date_of_birth").toString();
    return secrets;
}

std::unique_ptr<SecretStore> MakeFileSecretStore(std::filesystem::path path) {
    return std::make_unique<FileSecretStore>(std::move(path));
}

std::unique_ptr<SecretStore> MakeDesktopSecretStore(std::filesystem::path fallbackPath) {
    return std::make_unique<DesktopSecretStore>(std::move(fallbackPath));
}
