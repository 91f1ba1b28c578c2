/*
 * Talks to a flight contest's web service: sign-in by device code, token renewal, flight upload
 * and the aircraft list. Requests go through Send, which checks the base address, starts the
 * request, enters the reply in inFlight_ and arms one timer. When the reply finishes, its entry is
 * taken out, ResultOf turns it into an outcome, and the call's own callback interprets the body.
 * An abort for time, size or cancelling first sets a flag in the entry, which is how the end of
 * the reply is told apart from a lost connection.
 */
#include "upload/contest_client.h"

#include <QHostAddress>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* FORM_TYPE = "application/x-www-form-urlencoded";
constexpr const char* DEVICE_GRANT = "urn:ietf:params:oauth:grant-type:device_code";
constexpr const char* SIGN_IN_SCOPE = "upload declare";
// A reason that is no JSON is shown as far as this, so a server's error page stays readable.
constexpr qsizetype MAX_PLAIN_REASON = 300;

// Names and values are both encoded, so an '&' or '=' inside one cannot split a field: scope
// "upload declare" becomes scope=upload%20declare.
QByteArray FormBody(const QList<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// The service's words in an error answer: the 422 details' messages, error_description, error,
// or the plain text of an answer that is no JSON.
void ReadReason(const QByteArray& body, ContestResult& result) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        // A JSON array has no words to show, so the reason stays empty.
        if (!document.isArray())
            result.reason = OneLine(QString::fromUtf8(body.left(MAX_PLAIN_REASON)).trimmed());
        return;
    }
    const QJsonObject object = document.object();
    // Kept apart from the reason because TokenCall compares it with a fixed code.
    result.errorCode = object.value("error").toString();
    const QJsonValue detail = object.value("detail");
    QStringList messages;
    // A detail that is no array gives an empty one here, so the loop is skipped. Two entries with
    // msg "a" and "b" give the reason "a; b".
    for (const QJsonValue& item : detail.toArray()) {
        const QString message = item.toObject().value("msg").toString();
        if (!message.isEmpty()) messages << message;
    }
    if (!messages.isEmpty())
        result.reason = messages.join(QStringLiteral("; "));
    else if (detail.isString())
        result.reason = detail.toString();
    else if (object.value("error_description").isString())
        result.reason = object.value("error_description").toString();
    else
        result.reason = result.errorCode;
    // The words are shown on a line of their own: they may not break it or steer the terminal.
    result.reason = OneLine(result.reason);
    result.errorCode = OneLine(result.errorCode);
}

// A POST's body that can be read once only. Qt sends a request again by itself when the
// connection drops before the answer, and so would send a flight twice; with a body it cannot
// read again it ends the call instead.
class ReadOnceBody : public QIODevice {
public:
    explicit ReadOnceBody(QByteArray bytes) : bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }

    // Qt cannot ask a sequential device for its size, which is why Post states the content length
    // itself.
    bool isSequential() const override { return true; }
    // Tells Qt that the body cannot be rewound, which is what stops a second sending.
    bool reset() override { return false; }
    qint64 bytesAvailable() const override {
        // The base class's count covers bytes already in QIODevice's own buffer; an override has
        // to add it.
        return bytes_.size() - at_ + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Qt may ask for more than is left; at the end this copies nothing.
        const qint64 count = std::min(maxSize, bytes_.size() - at_);
        std::memcpy(data, bytes_.constData() + at_, count);
        at_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

// The usable flight id of an upload's answer ([{"id": 987, ...}]): a whole number above 0
// (toInteger gives 0 for a fraction, a string or a number beyond 64 bits).
std::int64_t FlightIdOf(const QByteArray& body) {
    // A body that is no array, or an empty one, falls through the same chain to 0, since Qt's JSON
    // accessors yield empty values instead of failing.
    const qint64 id =
        QJsonDocument::fromJson(body).array().at(0).toObject().value("id").toInteger();
    return id > 0 ? id : 0;
}

// The name of the account's pilot, as the contest gives it with an accepted flight.
QString AccountPilotOf(const QByteArray& body) {
    // Any missing step gives an empty name.
    return QJsonDocument::fromJson(body)
        .array()
        .at(0)
        .toObject()
        .value("user")
        .toObject()
        .value("name")
        .toString();
}

QString TooLongText(qint64 maxBytes) {
    return QStringLiteral("The contest's answer is longer than %1 MB")
        .arg(maxBytes / (1024 * 1024));
}

bool IsLoopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

ContestClient::ContestClient(QUrl base, QString clientId, UploadClock& clock, QObject* parent)
    : QObject(parent),
      base_(std::move(base)),
      clientId_(std::move(clientId)),
      clock_(clock),
      network_(new QNetworkAccessManager(this)) {
    // A redirect leads only to the same scheme, host and port: the flight, the date of birth and
    // the bearer token go nowhere else.
    network_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

// Ends the calls without running their callbacks. The disconnect has to come before the abort,
// which emits finished at once: the handler would erase the entry this loop stands on. The timers
// are cancelled because their callbacks use this object and the reply.
ContestClient::~ContestClient() {
    for (auto& [reply, state] : inFlight_) {
        clock_.CancelTimer(state.timer);
        reply->disconnect(this);
        reply->abort();
    }
}

QString ContestClient::UserAgent() {
    return QStringLiteral("VTMConnect/" VTM_VERSION_TEXT);
}

// Writes `reason` only when it refuses. HTTPS is accepted for any host, plain HTTP only for a
// loopback one.
bool ContestClient::IsAllowedBase(const QUrl& base, QString& reason) {
    const QString scheme = base.scheme().toLower();
    if (base.isValid() && !base.host().isEmpty() &&
        (scheme == QStringLiteral("https") ||
         (scheme == QStringLiteral("http") && IsLoopback(base.host())))) {
        return true;
    }
    reason = QStringLiteral(
                 "%1 is not an HTTPS address (plain HTTP is used only on "
                 "this computer)")
                 .arg(base.toString());
    return false;
}

// Reports through the event loop, so the callback never runs before the call that was refused has
// returned. The call is not in inFlight_, so CancelAll does not reach it; Qt drops it if this
// object is destroyed first.
void ContestClient::RefuseLater(const QString& reason, Finish finish) {
    QMetaObject::invokeMethod(
        this,
        [reason, finish = std::move(finish)] {
            finish({ContestOutcome::NotSent, 0, reason, {}}, {});
        },
        Qt::QueuedConnection);
}

// Sorts a finished reply into an outcome. The order of the tests matters, because a reply this
// client aborted also carries a network error, and one cut short may still carry a valid status.
ContestResult ContestClient::ResultOf(QNetworkReply* reply, const InFlight& state, bool bodyWhole,
                                      const QByteArray& body) {
    ContestResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Asked first, so a cancelled call reports Cancelled even if a status had already arrived.
    if (state.cancelled) {
        result.outcome = ContestOutcome::Cancelled;
        return result;
    }
    const QNetworkReply::NetworkError error = reply->error();
    // Asked before the status, since the redirect answer has a valid one and would otherwise pass
    // for an ordinary refusal.
    if (error == QNetworkReply::InsecureRedirectError ||
        error == QNetworkReply::TooManyRedirectsError) {
        // What a redirect to elsewhere asks for is not sent there.
        result.outcome = ContestOutcome::Refused;
        result.httpStatus = status.toInt();
        result.reason =
            QStringLiteral("The contest sent the request on to another address (%1); not followed")
                .arg(OneLine(reply->attribute(QNetworkRequest::RedirectionTargetAttribute)
                                 .toUrl()
                                 .toString()));
        return result;
    }
    // Looks at the client's own flags before the network error, which after an abort would speak
    // only of a cancelled operation. A timeout leaves the reason empty.
    const auto failure = [&] {
        if (state.tooLarge) {
            result.outcome = ContestOutcome::ServerError;
            result.reason = TooLongText(state.maxBytes);
        } else if (state.timedOut) {
            result.outcome = ContestOutcome::TimedOut;
        } else {
            result.outcome = ContestOutcome::ConnectionFailed;
            result.reason = QStringLiteral("No connection to the contest: %1")
                                .arg(OneLine(reply->errorString()));
        }
    };
    if (!status.isValid()) {
        failure();
        return result;
    }
    // The status line decides what the service did; a body cut short leaves only its words out.
    result.httpStatus = status.toInt();
    // A success whose body was cut short keeps its httpStatus: a 201 that ran out of time becomes
    // TimedOut with 201, and Upload can still see that the flight was taken.
    if (result.httpStatus >= 200 && result.httpStatus < 300) {
        if (bodyWhole)
            result.outcome = ContestOutcome::Done;
        else
            failure();
        return result;
    }
    // So 401 asks for a new sign-in, 503 is the server's fault, and 422 or 404 is a refusal.
    result.outcome = result.httpStatus == 401   ? ContestOutcome::SignInAgain
                     : result.httpStatus >= 500 ? ContestOutcome::ServerError
                                                : ContestOutcome::Refused;
    if (state.tooLarge)
        result.reason = TooLongText(state.maxBytes);
    else
        ReadReason(body, result);
    return result;
}

void ContestClient::Send(const QString& path, QNetworkRequest request,
                         const std::function<QNetworkReply*(const QNetworkRequest&)>& start,
                         Finish finish, qint64 maxBytes) {
    QString reason;
    // Checked on every call and before `start` runs, so nothing leaves for an address that is not
    // allowed.
    if (!IsAllowedBase(base_, reason)) {
        RefuseLater(reason, std::move(finish));
        return;
    }
    QUrl url = base_;
    // The base's own path is kept: /api and /igcfile give /api/igcfile.
    url.setPath(base_.path() + path);
    request.setUrl(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setRawHeader("Accept", "application/json");

    QNetworkReply* reply = start(request);
    InFlight& state = inFlight_[reply];
    state.maxBytes = maxBytes;
    // One time limit for the whole call: an answer that trickles in does not stretch it.
    state.timer = clock_.After(CONTEST_TIMEOUT, [this, reply] {
        // The flag has to be set before the abort, because finished fires inside it and its
        // handler reads and erases the entry.
        inFlight_[reply].timedOut = true;
        reply->abort();
    });
    // Progress may still be reported after the end; only a call in flight is marked.
    connect(reply, &QNetworkReply::uploadProgress, this, [this, reply](qint64 sent, qint64 total) {
        // requestSent lets Upload tell a flight that surely did not arrive whole from one that may
        // have. Reports with a total of 0 or less, as when there is no body, do not count.
        const auto call = inFlight_.find(reply);
        if (call != inFlight_.end() && total > 0 && sent >= total) call->second.requestSent = true;
    });
    // Qt keeps what came until it is read: the bound is checked as each piece arrives.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // The tooLarge test keeps a further readyRead from aborting a second time.
        const auto call = inFlight_.find(reply);
        if (call == inFlight_.end() || call->second.tooLarge ||
            reply->bytesAvailable() <= call->second.maxBytes) {
            return;
        }
        call->second.tooLarge = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, finish = std::move(finish)] {
        // Copied because the flags are still needed after the erase. The entry goes before
        // `finish` runs, so a callback that starts a call or cancels all no longer meets this one.
        InFlight state = inFlight_[reply];
        inFlight_.erase(reply);
        clock_.CancelTimer(state.timer);
        // Deleted later because this code runs inside the reply's own signal.
        reply->deleteLater();

        // The last piece can arrive together with the end, so the bound is tested once more. An
        // aborted reply may already be closed, hence isOpen.
        if (reply->isOpen() && reply->bytesAvailable() > state.maxBytes) state.tooLarge = true;
        const bool whole = reply->error() == QNetworkReply::NoError && !state.tooLarge;
        const QByteArray body = reply->isOpen() ? reply->read(state.maxBytes) : QByteArray();
        finish(ResultOf(reply, state, whole, body), {body, state.requestSent});
    });
}

void ContestClient::Post(const QString& path, QNetworkRequest request, const QByteArray& body,
                         Finish finish) {
    // Qt would otherwise buffer a sequential body in memory, from where it could be read and sent
    // again. Switching that off requires the length to be given here.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    Send(
        path, request,
        [this, body](const QNetworkRequest& ready) {
            auto* device = new ReadOnceBody(body);
            QNetworkReply* reply = network_->post(ready, device);
            // The device must live as long as Qt reads from it; as the reply's child it is deleted
            // together with it.
            device->setParent(reply);
            return reply;
        },
        std::move(finish));
}

void ContestClient::SendForm(const QString& path, const QList<std::pair<QString, QString>>& fields,
                             Finish finish) {
    QNetworkRequest request;
    request.setHeader(QNetworkRequest::ContentTypeHeader, FORM_TYPE);
    Post(path, request, FormBody(fields), std::move(finish));
}

// Starts the device sign-in: the device code is for PollToken, the user code and addresses are for
// the person signing in.
void ContestClient::Authorize(Done<DeviceAuthorization> done) {
    SendForm(
        QStringLiteral("/auth/device/authorize"),
        {{"client_id", clientId_}, {"scope", SIGN_IN_SCOPE}},
        [done = std::move(done)](ContestResult result, const Received& received) {
            DeviceAuthorization code;
            if (result.ok()) {
                const QJsonObject object = QJsonDocument::fromJson(received.body).object();
                code.deviceCode = object.value("device_code").toString();
                code.userCode = object.value("user_code").toString();
                code.verificationUri = object.value("verification_uri").toString();
                code.verificationUriComplete = object.value("verification_uri_complete").toString();
                // A missing or non-numeric value keeps the default that DeviceAuthorization starts
                // with.
                code.expiresIn = object.value("expires_in").toInt(code.expiresIn);
                // At least 1, so that an answer of 0 or below cannot make the caller poll without
                // a pause.
                code.interval = std::max(1, object.value("interval").toInt(code.interval));
                // A success lacking either code is turned into an error: one is needed to poll,
                // the other to approve the sign-in.
                if (code.deviceCode.isEmpty() || code.userCode.isEmpty()) {
                    result.outcome = ContestOutcome::ServerError;
                    result.reason = QStringLiteral("The contest's answer holds no sign-in code");
                }
            }
            done(result, code);
        });
}

// Shared by PollToken and Refresh, which differ only in the fields they send.
void ContestClient::TokenCall(const QList<std::pair<QString, QString>>& fields,
                              Done<ContestTokens> done) {
    SendForm(QStringLiteral("/auth/token"), fields,
             [this, done = std::move(done)](ContestResult result, const Received& received) {
                 ContestTokens tokens;
                 if (result.ok()) {
                     const QJsonObject object = QJsonDocument::fromJson(received.body).object();
                     tokens.accessToken = object.value("access_token").toString();
                     tokens.refreshToken = object.value("refresh_token").toString();
                     // Turned into a point in time at once: 3600 means one hour from now. A
                     // missing expires_in counts as 0, so the token is due for renewal
                     // immediately.
                     tokens.accessExpires =
                         clock_.Now().toUTC().addSecs(object.value("expires_in").toInteger());
                     if (tokens.accessToken.isEmpty()) {
                         result.outcome = ContestOutcome::ServerError;
                         result.reason = QStringLiteral("The contest's answer holds no token");
                     }
                 } else if (result.outcome == ContestOutcome::Refused &&
                            result.errorCode == QStringLiteral("invalid_grant")) {
                     // A refresh token that is no longer valid: only a new sign-in helps.
                     result.outcome = ContestOutcome::SignInAgain;
                 }
                 done(result, tokens);
             });
}

// Asks once; repeating is up to the caller. In the OAuth device flow an approval still outstanding
// comes as the error authorization_pending, which is passed on as Refused with that errorCode.
void ContestClient::PollToken(const QString& deviceCode, Done<ContestTokens> done) {
    TokenCall({{"grant_type", DEVICE_GRANT}, {"device_code", deviceCode}, {"client_id", clientId_}},
              std::move(done));
}

void ContestClient::Refresh(const QString& refreshToken, Done<ContestTokens> done) {
    TokenCall({{"grant_type", "refresh_token"},
               {"refresh_token", refreshToken},
               {"client_id", clientId_}},
              std::move(done));
}

// Sends one flight as a multipart form. The callback is built first because both the early refusal
// and the real request end in it; it decides whether the flight was taken, refused or possibly
// taken.
void ContestClient::Upload(const QString& fileName, const QByteArray& igc, const UploadForm& form,
                           Done<UploadedFlight> done) {
    Finish finish = [this, done = std::move(done)](ContestResult result, const Received& received) {
        UploadedFlight flight;
        if (result.httpStatus == 201) {
            // Taken: whatever became of the answer's body, the flight must not be sent again.
            const bool whole = result.ok();
            // Overwrites the whole result, so `whole` had to be read from it beforehand.
            result = {ContestOutcome::Done, 201, {}, {}};
            flight.flightId = whole ? FlightIdOf(received.body) : 0;
            if (whole) flight.accountPilot = AccountPilotOf(received.body);
            if (flight.flightId > 0)
                flight.url = FlightUrl(base_, flight.flightId);
            else
                result.reason = whole ? QStringLiteral("the contest gave no usable id")
                                      : QStringLiteral("the contest's id did not arrive");
        } else if (result.ok()) {
            // Another 2xx is not a success.
            result.outcome = ContestOutcome::Refused;
            result.reason =
                QStringLiteral("The contest answered HTTP %1 instead of taking the flight")
                    .arg(result.httpStatus);
        } else if (result.httpStatus == 0 && received.requestSent &&
                   (result.outcome == ContestOutcome::TimedOut ||
                    result.outcome == ContestOutcome::ConnectionFailed)) {
            // The service may have taken the flight before the connection ended.
            result = {ContestOutcome::Unknown, 0, {}, {}};
        }
        done(result, flight);
    };
    // Refused before any body is built; the NotSent outcome passes through `finish` unchanged.
    if (form.aircraftId <= 0) {
        RefuseLater(QStringLiteral("choose the aircraft first"), std::move(finish));
        return;
    }
    // 128 random bits make it practically impossible for the boundary to occur in the flight's own
    // bytes, where it would end the part early.
    const QByteArray boundary = "vtm-" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray body;
    const auto addPart = [&](const QByteArray& disposition, const QByteArray& value) {
        // The blank line after the headers separates them from the value, which follows unencoded.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n";
        body += "\r\n" + value + "\r\n";
    };
    QByteArray quotedName = fileName.toUtf8();
    // A quote or line break in the name would end the header field: a"b.igc is sent as a%22b.igc.
    quotedName.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    addPart(
        "name=\"file\"; filename=\"" + quotedName + "\"\r\nContent-Type: application/octet-stream",
        igc);
    addPart("name=\"aircraft_id\"", QByteArray::number(form.aircraftId));

    QNetworkRequest request;
    // Either the token or the user id with the date of birth identifies the pilot; with a token
    // the date of birth is not sent.
    if (form.accessToken.isEmpty()) {
        addPart("name=\"user_id\"", QByteArray::number(form.userId));
        addPart("name=\"date_of_birth\"", form.dateOfBirth.toUtf8());
    } else {
        request.setRawHeader("Authorization", "Bearer " + form.accessToken.toUtf8());
    }
    // The two dashes at the end mark the close of the form, so no part may be added after this.
    body += "--" + boundary + "--\r\n";
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      "multipart/form-data; boundary=\"" + boundary + '"');
    Post(QStringLiteral("/igcfile"), request, body, std::move(finish));
}

// Hands on the parsed list together with the bytes it came from; both stay empty unless the answer
// could be parsed.
void ContestClient::FetchAircraft(Done<std::pair<std::vector<ContestAircraft>, QByteArray>> done) {
    Send(
        QStringLiteral("/aircraft"), QNetworkRequest(),
        [this](const QNetworkRequest& ready) { return network_->get(ready); },
        [done = std::move(done)](ContestResult result, const Received& received) {
            std::pair<std::vector<ContestAircraft>, QByteArray> list;
            if (result.ok()) {
                if (const auto parsed = ParseAircraftList(received.body)) {
                    list = {*parsed, received.body};
                } else {
                    result.outcome = ContestOutcome::ServerError;
                    result.reason = QStringLiteral("The contest's aircraft list is not understood");
                }
            }
            done(result, list);
        },
        MAX_AIRCRAFT_LIST_BYTES);
}

void ContestClient::CancelAll() {
    // Aborting finishes a reply at once, which removes it from the map.
    std::vector<QNetworkReply*> replies;
    // All calls are marked before the first abort, so whichever finishes during it already counts
    // as cancelled.
    for (auto& [reply, state] : inFlight_) {
        state.cancelled = true;
        replies.push_back(reply);
    }
    // A call that a callback starts during these aborts is not in `replies` and goes on.
    for (QNetworkReply* reply : replies) reply->abort();
}
