#pragma once
// Where the sign-in's tokens and the older upload form's date of birth are kept: the desktop's
// secret store (through QtKeychain), or, where no secret store answers, a file in the data
// folder that only its owner may read (0600, replaced atomically), with a warning. Their values
// are never written to the debug list, stderr or any log.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "upload/contest_types.h"

inline constexpr const char* SECRET_FILE_NAME = "contest-secrets.json";

struct ContestSecrets {
    std::optional<ContestTokens> tokens;  // nothing: not signed in
    QString dateOfBirth;                  // "YYYY-MM-DD", or empty

    bool operator==(const ContestSecrets&) const = default;
};

// The secrets' stored text (JSON) and back; nothing for a text that is not such an object.
QByteArray ContestSecretsText(const ContestSecrets& secrets);
std::optional<ContestSecrets> ParseContestSecrets(const QByteArray& text);

class SecretStore {
public:
    // `ok` false: the secrets could not be read or kept; `message` says why. A message with `ok`
    // true is a warning to show (the secrets went to the owner-only file).
    struct Status {
        bool ok = true;
        QString message;
    };

    virtual ~SecretStore() = default;
    // Reads the secrets; an empty ContestSecrets when none are kept. `done` runs once, from the
    // event loop.
    virtual void Load(std::function<void(const Status&, const ContestSecrets&)> done) = 0;
    // Replaces the kept secrets with `secrets`; all of them are gone once `done` says ok.
    virtual void Save(const ContestSecrets& secrets, std::function<void(const Status&)> done) = 0;
};

// The owner-only file at `path` (the fallback; also what tests use).
std::unique_ptr<SecretStore> MakeFileSecretStore(std::filesystem::path path);

// The desktop's secret store, falling back to the file at `fallbackPath` (with a warning in the
// Status) when none answers.
std::unique_ptr<SecretStore> MakeDesktopSecretStore(std::filesystem::path fallbackPath);
