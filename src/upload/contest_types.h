#pragma once
// What the contest service answers, as the window and vtm show it: the outcome of each call and
// the service's own words when it refuses.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr std::chrono::milliseconds CONTEST_TIMEOUT{30000};
// The most an answer may hold; a longer one is cut off as a failure. The aircraft list is the
// longest answer the service gives.
inline constexpr qint64 MAX_ANSWER_BYTES = 4 * 1024 * 1024;
inline constexpr qint64 MAX_AIRCRAFT_LIST_BYTES = 16 * 1024 * 1024;

// How a call to the service ended.
enum class ContestOutcome {
    Done,              // the service did what was asked (an upload answered 201)
    Refused,           // the service answered with a refusal; `reason` holds its words
    SignInAgain,       // 401: the sign-in is no longer valid
    ServerError,       // 5xx: the service failed; `reason` holds its words when it gave any
    TimedOut,          // no answer within CONTEST_TIMEOUT
    ConnectionFailed,  // no connection, or it dropped before the answer was whole
    NotSent,           // refused here before anything was sent (`reason` says why)
    Unknown,           // the flight went out, but no answer said whether it was taken
    Cancelled,         // the caller cancelled
};

struct ContestResult {
    ContestOutcome outcome = ContestOutcome::Done;
    int httpStatus = 0;  // 0 when no answer came
    // The service's words (422 details joined by "; ") or ours. For an upload that is Done: why
    // the flight has no id ("the contest's id did not arrive"); empty when it has one.
    QString reason;
    QString errorCode;  // the service's "error" word ("authorization_pending"), when it gave one

    bool ok() const { return outcome == ContestOutcome::Done; }
};

// The text a user reads for a result that is not Done: the service's reason when it gave one,
// else a sentence for the outcome.
QString ContestResultText(const ContestResult& result);

// The answer to the start of a sign-in: the code the user types at the address.
struct DeviceAuthorization {
    QString deviceCode;
    QString userCode;
    QString verificationUri;
    QString verificationUriComplete;  // the address with the code filled in (for a QR code)
    int expiresIn = 1800;             // seconds
    int interval = 5;                 // seconds between polls
};

// A sign-in: the access token, its expiry and the refresh token.
struct ContestTokens {
    QString accessToken;
    QString refreshToken;
    QDateTime accessExpires;  // UTC

    bool operator==(const ContestTokens&) const = default;
};

// An accepted upload; no id nor url when the contest's answer gave no usable id.
struct UploadedFlight {
    std::int64_t flightId = 0;
    QString url;           // FlightUrl of the service that took it
    QString accountPilot;  // the name of the account's pilot, as the contest gave it
};

// The flight's page on the site of the service at `base`: the public API address
// "https://api.weglide.org/v1" links to "https://www.weglide.org/flight/<id>"; another server's
// flights are on that server's own site.
QString FlightUrl(const QUrl& base, std::int64_t flightId);

// A text of the service as one line of plain characters: line breaks, terminal escapes and other
// control or format characters are written as \n, \x1B, \u202E and so on.
QString OneLine(const QString& text);

// What a refused poll of the device sign-in means: wait and ask again, ask again less often, start
// again with a new code, or give up (the user said no, or the line failed).
enum class SignInPoll { Pending, SlowDown, Expired, Ended };
SignInPoll SignInPollOf(const ContestResult& refused);

// One entry of the service's aircraft list.
struct ContestAircraft {
    std::int64_t id = 0;
    QString name;
    QString kind;
    QString scClass;

    bool operator==(const ContestAircraft&) const = default;
};

// What an upload carries besides the file: the aircraft, and either the bearer token or the
// older form's user id and date of birth ("YYYY-MM-DD").
struct UploadForm {
    std::int64_t aircraftId = 0;
    QString accessToken;  // empty: the older form
    std::int64_t userId = 0;
    QString dateOfBirth;
};

// The parsed aircraft list of the service's JSON answer (also the cache file's text); nothing
// when it is no such list.
std::optional<std::vector<ContestAircraft>> ParseAircraftList(const QByteArray& json);

// The aircraft whose name contains `search` (ignoring case), or whose id is `search`; all for an
// empty search.
std::vector<ContestAircraft> SearchAircraft(const std::vector<ContestAircraft>& list,
                                            const QString& search);
