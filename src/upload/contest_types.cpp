/*
 * Converts the contest's answers into what the program shows or decides on, without state or I/O.
 * A result becomes a sentence, a refused sign-in poll the next step, a flight id a page address,
 * and foreign text one line fit for a terminal or log. The aircraft list is parsed from JSON into
 * entries that the search then filters.
 */
#include "upload/contest_types.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString ContestResultText(const ContestResult& result) {
    // A reason wins over the outcome, even for Done, where an upload uses it to say why the flight
    // has no id.
    if (!result.reason.isEmpty()) return result.reason;
    switch (result.outcome) {
        case ContestOutcome::Done:
            return QStringLiteral("Done");
        case ContestOutcome::Refused:
            return QStringLiteral("The contest refused it (HTTP %1)").arg(result.httpStatus);
        case ContestOutcome::SignInAgain:
            return QStringLiteral("The sign-in is no longer valid: sign in again");
        case ContestOutcome::ServerError:
            return QStringLiteral("The contest's server failed (HTTP %1)").arg(result.httpStatus);
        case ContestOutcome::TimedOut:
            return QStringLiteral("The contest did not answer within %1 s")
                .arg(CONTEST_TIMEOUT.count() / 1000);
        case ContestOutcome::ConnectionFailed:
            return QStringLiteral("No connection to the contest");
        case ContestOutcome::NotSent:
            return QStringLiteral("Not sent");
        case ContestOutcome::Unknown:
            return QStringLiteral("Unknown: look at the contest before sending again");
        case ContestOutcome::Cancelled:
            return QStringLiteral("Cancelled");
    }
    return {};
}

namespace {

// Pads with zeros to `digits` and uses capitals: 7 with 2 digits gives "07", 27 gives "1B".
QString Hex(char16_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

SignInPoll SignInPollOf(const ContestResult& refused) {
    // The device grant's error words.
    if (refused.errorCode == QStringLiteral("authorization_pending")) return SignInPoll::Pending;
    if (refused.errorCode == QStringLiteral("slow_down")) return SignInPoll::SlowDown;
    if (refused.errorCode == QStringLiteral("expired_token")) return SignInPoll::Expired;
    // Everything else ends the sign-in, "access_denied" as well as a failure that brought no error
    // word.
    return SignInPoll::Ended;
}

QString FlightUrl(const QUrl& base, std::int64_t flightId) {
    QUrl site;
    site.setScheme(base.scheme());
    // The service's API host "api.<domain>" serves its site as "www.<domain>".
    QString host = base.host();
    // Only a leading "api." is swapped, in either case; mid(4) drops just those four characters. A
    // host such as "localhost" stays as it is.
    if (host.startsWith(QStringLiteral("api."), Qt::CaseInsensitive))
        host = QStringLiteral("www.") + host.mid(4);
    site.setHost(host);
    // port() is -1 when the base names none, which leaves the page's address without one too.
    site.setPort(base.port());
    site.setPath(QStringLiteral("/flight/%1").arg(flightId));
    return site.toString();
}

// Works on UTF-16 units, so both halves of a character beyond U+FFFF are copied unchanged. A
// backslash in the text is not escaped: the result is for reading, not for turning back.
QString OneLine(const QString& text) {
    QString line;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\n':
                line += QStringLiteral("\\n");
                continue;
            case '\r':
                line += QStringLiteral("\\r");
                continue;
            case '\t':
                line += QStringLiteral("\\t");
                continue;
            default:
                break;
        }
        const QChar::Category category = c.category();
        // Line feed, carriage return and tab are dealt with by now. The other control characters
        // end at U+009F, so two digits suffice: escape becomes \x1B.
        if (category == QChar::Other_Control) {
            line += QStringLiteral("\\x") + Hex(c.unicode(), 2);
        } else if (category == QChar::Other_Format || category == QChar::Separator_Line ||
                   category == QChar::Separator_Paragraph) {
            // Bidirectional overrides and line separators would reorder or split the line.
            line += QStringLiteral("\\u") + Hex(c.unicode(), 4);
        } else {
            line += c;
        }
    }
    return line;
}

std::optional<std::vector<ContestAircraft>> ParseAircraftList(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray()) return std::nullopt;
    std::vector<ContestAircraft> list;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        ContestAircraft aircraft;
        aircraft.id = object.value("id").toInteger();
        aircraft.name = object.value("name").toString();
        aircraft.kind = object.value("kind").toString();
        aircraft.scClass = object.value("sc_class").toString();
        // An id that is missing, no integer or not positive drops the entry, since an upload needs
        // one above 0.
        if (aircraft.id > 0) list.push_back(std::move(aircraft));
    }
    return list;
}

std::vector<ContestAircraft> SearchAircraft(const std::vector<ContestAircraft>& list,
                                            const QString& search) {
    const QString wanted = search.trimmed();
    bool isNumber = false;
    const qint64 id = wanted.toLongLong(&isNumber);
    std::vector<ContestAircraft> found;
    for (const ContestAircraft& aircraft : list) {
        // A number matches by id or as part of a name, so "20" finds id 20 and also a name with
        // "20" in it.
        if (wanted.isEmpty() || aircraft.name.contains(wanted, Qt::CaseInsensitive) ||
            (isNumber && aircraft.id == id)) {
            found.push_back(aircraft);
        }
    }
    return found;
}
