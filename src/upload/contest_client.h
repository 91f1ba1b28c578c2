#pragma once
// The contest service's HTTP calls on QNetworkAccessManager. Every call is asynchronous: it
// returns at once and calls its `done` exactly once, from the event loop, with the outcome.
// Each request carries "User-Agent: VTMConnect/<version>" and ends after CONTEST_TIMEOUT on the
// injected clock, answer included, which may hold MAX_ANSWER_BYTES at most. Only HTTPS (with the
// system's certificate checks) is used, or plain HTTP to a loopback address; any other address is
// refused before anything is sent, and a redirect is followed only to the same origin. A POST is
// never sent again by itself: its outcome after a dropped connection is the caller's to judge.

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

#include "upload/contest_types.h"
#include "upload/upload_clock.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class ContestClient : public QObject {
    Q_OBJECT
public:
    template <typename Value>
    using Done = std::function<void(const ContestResult& result, const Value& value)>;

    // `base` is the API address ("https://api.weglide.org/v1"); `clock` outlives the client.
    ContestClient(QUrl base, QString clientId, UploadClock& clock, QObject* parent = nullptr);
    ~ContestClient() override;

    // Whether `base` may be sent to: https, or http to a loopback address. `reason` says why not.
    static bool IsAllowedBase(const QUrl& base, QString& reason);

    const QUrl& Base() const { return base_; }
    // Empty: the service issued no client id to this installation, and sign-in is not offered.
    const QString& ClientId() const { return clientId_; }

    // POST {base}/auth/device/authorize: starts a sign-in.
    void Authorize(Done<DeviceAuthorization> done);
    // POST {base}/auth/token with the device code: one poll. Refused with reason
    // "authorization_pending", "slow_down", "expired_token" or "access_denied" until the user
    // has answered; the tokens once signed in.
    void PollToken(const QString& deviceCode, Done<ContestTokens> done);
    // POST {base}/auth/token with grant_type=refresh_token: new tokens, whose refresh token
    // replaces `refreshToken` (which the service then no longer accepts).
    void Refresh(const QString& refreshToken, Done<ContestTokens> done);
    // POST {base}/igcfile, multipart "file" (named `fileName`, the bytes `igc`) and "aircraft_id",
    // with the bearer token or the older form's "user_id" and "date_of_birth". Only 201 is Done,
    // also when its body did not come whole or gave no usable id (then the flight has no id and
    // its `reason` says why). Unknown when the whole request went out and no status line came back.
    // A zero aircraft id is NotSent.
    void Upload(const QString& fileName, const QByteArray& igc, const UploadForm& form,
                Done<UploadedFlight> done);
    // GET {base}/aircraft: the list and the answer's bytes (for the cache file).
    void FetchAircraft(Done<std::pair<std::vector<ContestAircraft>, QByteArray>> done);

    // Ends every call in flight with Cancelled.
    void CancelAll();

    // The version that User-Agent names ("VTMConnect/<version>").
    static QString UserAgent();

private:
    struct InFlight {
        UploadClock::TimerId timer = 0;
        qint64 maxBytes = 0;
        bool timedOut = false;
        bool cancelled = false;
        bool tooLarge = false;
        bool requestSent = false;
    };
    // What came back besides the result.
    struct Received {
        QByteArray body;
        bool requestSent = false;  // the whole request went out
    };
    using Finish = std::function<void(ContestResult result, const Received& received)>;
    void Send(const QString& path, QNetworkRequest request,
              const std::function<QNetworkReply*(const QNetworkRequest&)>& start, Finish finish,
              qint64 maxBytes = MAX_ANSWER_BYTES);
    // POSTs `body`, which Qt cannot read a second time.
    void Post(const QString& path, QNetworkRequest request, const QByteArray& body, Finish finish);
    void SendForm(const QString& path, const QList<std::pair<QString, QString>>& fields,
                  Finish finish);
    // The result of a reply that finished.
    static ContestResult ResultOf(QNetworkReply* reply, const InFlight& state, bool bodyWhole,
                                  const QByteArray& body);
    void TokenCall(const QList<std::pair<QString, QString>>& fields, Done<ContestTokens> done);
    // Calls `finish` with NotSent from the event loop, as if an answer had come.
    void RefuseLater(const QString& reason, Finish finish);

    QUrl base_;
    QString clientId_;
    UploadClock& clock_;
    QNetworkAccessManager* network_;
    std::map<QNetworkReply*, InFlight> inFlight_;
};
