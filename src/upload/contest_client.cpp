#include "upload/contest_client.h"

#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr const char* FORM_TYPE = "application/x-www-form-urlencoded";
constexpr const char* DEVICE_GRANT = "urn:ietf:params:oauth:grant-type:device_code";
constexpr const char* SIGN_IN_SCOPE = "upload declare";
// A reason that is no JSON is shown as far as this, so a server's error page stays readable.
constexpr qsizetype MAX_PLAIN_REASON = 300;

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
        if (!document.isArray())
            result.reason = QString::fromUtf8(body.left(MAX_PLAIN_REASON)).trimmed();
        return;
    }
    const QJsonObject object = document.object();
    result.errorCode = object.value("error").toString();
    const QJsonValue detail = object.value("detail");
    QStringList messages;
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
    // A redirect may never lead from HTTPS to plain HTTP.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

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

void ContestClient::RefuseLater(const QString& reason, Finish finish) {
    QMetaObject::invokeMethod(
        this,
        [reason, finish = std::move(finish)] {
            finish({ContestOutcome::NotSent, 0, reason, {}}, {});
        },
        Qt::QueuedConnection);
}

void ContestClient::Send(const QString& path, QNetworkRequest request,
                         const std::function<QNetworkReply*(const QNetworkRequest&)>& start,
                         Finish finish) {
    QString reason;
    if (!IsAllowedBase(base_, reason)) {
        RefuseLater(reason, std::move(finish));
        return;
    }
    QUrl url = base_;
    url.setPath(base_.path() + path);
    request.setUrl(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setRawHeader("Accept", "application/json");

    QNetworkReply* reply = start(request);
    InFlight& state = inFlight_[reply];
    state.timer = clock_.After(CONTEST_TIMEOUT, [this, reply] {
        inFlight_[reply].timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, finish = std::move(finish)] {
        const InFlight state = inFlight_[reply];
        inFlight_.erase(reply);
        clock_.CancelTimer(state.timer);
        reply->deleteLater();

        ContestResult result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
        if (state.cancelled) {
            result.outcome = ContestOutcome::Cancelled;
        } else if (state.timedOut) {
            result.outcome = ContestOutcome::TimedOut;
        } else if (!status.isValid()) {
            result.outcome = ContestOutcome::ConnectionFailed;
            result.reason =
                QStringLiteral("No connection to the contest: %1").arg(reply->errorString());
        } else {
            result.httpStatus = status.toInt();
            if (result.httpStatus >= 200 && result.httpStatus < 300) {
                result.outcome = ContestOutcome::Done;
            } else {
                result.outcome = result.httpStatus == 401   ? ContestOutcome::SignInAgain
                                 : result.httpStatus >= 500 ? ContestOutcome::ServerError
                                                            : ContestOutcome::Refused;
                ReadReason(body, result);
            }
        }
        finish(result, body);
    });
}

void ContestClient::SendForm(const QString& path, const QList<std::pair<QString, QString>>& fields,
                             Finish finish) {
    QNetworkRequest request;
    request.setHeader(QNetworkRequest::ContentTypeHeader, FORM_TYPE);
    const QByteArray body = FormBody(fields);
    Send(
        path, request,
        [this, body](const QNetworkRequest& ready) { return network_->post(ready, body); },
        std::move(finish));
}

void ContestClient::Authorize(Done<DeviceAuthorization> done) {
    SendForm(
        QStringLiteral("/auth/device/authorize"),
        {{"client_id", clientId_}, {"scope", SIGN_IN_SCOPE}},
        [done = std::move(done)](ContestResult result, const QByteArray& body) {
            DeviceAuthorization code;
            if (result.ok()) {
                const QJsonObject object = QJsonDocument::fromJson(body).object();
                code.deviceCode = object.value("device_code").toString();
                code.userCode = object.value("user_code").toString();
                code.verificationUri = object.value("verification_uri").toString();
                code.verificationUriComplete = object.value("verification_uri_complete").toString();
                code.expiresIn = object.value("expires_in").toInt(code.expiresIn);
                code.interval = std::max(1, object.value("interval").toInt(code.interval));
                if (code.deviceCode.isEmpty() || code.userCode.isEmpty()) {
                    result.outcome = ContestOutcome::ServerError;
                    result.reason = QStringLiteral("The contest's answer holds no sign-in code");
                }
            }
            done(result, code);
        });
}

void ContestClient::TokenCall(const QList<std::pair<QString, QString>>& fields,
                              Done<ContestTokens> done) {
    SendForm(QStringLiteral("/auth/token"), fields,
             [this, done = std::move(done)](ContestResult result, const QByteArray& body) {
                 ContestTokens tokens;
                 if (result.ok()) {
                     const QJsonObject object = QJsonDocument::fromJson(body).object();
                     tokens.accessToken = object.value("access_token").toString();
                     tokens.refreshToken = object.value("refresh_token").toString();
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

void ContestClient::Upload(const QString& fileName, const QByteArray& igc, const UploadForm& form,
                           Done<UploadedFlight> done) {
    Finish finish = [done = std::move(done)](ContestResult result, const QByteArray& body) {
        UploadedFlight flight;
        // Only 201 Created means the flight was taken; another 2xx is not a success.
        if (result.ok() && result.httpStatus != 201) {
            result.outcome = ContestOutcome::Refused;
            result.reason =
                QStringLiteral("The contest answered HTTP %1 instead of taking the flight")
                    .arg(result.httpStatus);
        }
        if (result.ok()) {
            const QJsonObject taken = QJsonDocument::fromJson(body).array().at(0).toObject();
            flight.flightId = taken.value("id").toInteger();
            flight.accountPilot = taken.value("user").toObject().value("name").toString();
            if (flight.flightId > 0)
                flight.url =
                    QString::fromLatin1(CONTEST_FLIGHT_URL) + QString::number(flight.flightId);
        }
        done(result, flight);
    };
    if (form.aircraftId <= 0) {
        RefuseLater(QStringLiteral("choose the aircraft first"), std::move(finish));
        return;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto addField = [multipart](const QByteArray& name, const QByteArray& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"" + name + "\"");
        part.setBody(value);
        multipart->append(part);
    };
    QHttpPart file;
    QByteArray quotedName = fileName.toUtf8();
    quotedName.replace('"', "%22");
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=\"file\"; filename=\"" + quotedName + "\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    file.setBody(igc);
    multipart->append(file);
    addField("aircraft_id", QByteArray::number(form.aircraftId));

    QNetworkRequest request;
    if (form.accessToken.isEmpty()) {
        addField("user_id", QByteArray::number(form.userId));
        addField("date_of_birth", form.dateOfBirth.toUtf8());
    } else {
        request.setRawHeader("Authorization", "Bearer " + form.accessToken.toUtf8());
    }
    Send(
        QStringLiteral("/igcfile"), request,
        [this, multipart](const QNetworkRequest& ready) {
            QNetworkReply* reply = network_->post(ready, multipart);
            multipart->setParent(reply);
            return reply;
        },
        std::move(finish));
    // Refused before sending: the parts were never handed to a reply.
    if (!multipart->parent()) delete multipart;
}

void ContestClient::FetchAircraft(Done<std::pair<std::vector<ContestAircraft>, QByteArray>> done) {
    Send(
        QStringLiteral("/aircraft"), QNetworkRequest(),
        [this](const QNetworkRequest& ready) { return network_->get(ready); },
        [done = std::move(done)](ContestResult result, const QByteArray& body) {
            std::pair<std::vector<ContestAircraft>, QByteArray> list;
            if (result.ok()) {
                if (const auto parsed = ParseAircraftList(body)) {
                    list = {*parsed, body};
                } else {
                    result.outcome = ContestOutcome::ServerError;
                    result.reason = QStringLiteral("The contest's aircraft list is not understood");
                }
            }
            done(result, list);
        });
}

void ContestClient::CancelAll() {
    // Aborting finishes a reply at once, which removes it from the map.
    std::vector<QNetworkReply*> replies;
    for (auto& [reply, state] : inFlight_) {
        state.cancelled = true;
        replies.push_back(reply);
    }
    for (QNetworkReply* reply : replies) reply->abort();
}
