/*
 * Puts a call's outcome into words for the user, and parses and searches the aircraft list. The
 * service's own reason comes before the fixed sentences. Parsing makes ContestAircraft entries
 * from JSON, and the search copies the matching ones without changing the list or its order.
 */
#include "upload/contest_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString ContestResultText(const ContestResult& result) {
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
        case ContestOutcome::Cancelled:
            return QStringLiteral("Cancelled");
    }
    return {};
}

std::optional<std::vector<ContestAircraft>> ParseAircraftList(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Only a top-level array counts as a list; an empty one gives an empty list, not nullopt.
    if (!document.isArray()) return std::nullopt;
    std::vector<ContestAircraft> list;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        ContestAircraft aircraft;
        // A missing or non-integer id reads as 0, and so does the id of an element that is no
        // object; the check below drops such entries, while missing texts just stay empty.
        aircraft.id = object.value("id").toInteger();
        aircraft.name = object.value("name").toString();
        aircraft.kind = object.value("kind").toString();
        aircraft.scClass = object.value("sc_class").toString();
        if (aircraft.id > 0) list.push_back(std::move(aircraft));
    }
    return list;
}

std::vector<ContestAircraft> SearchAircraft(const std::vector<ContestAircraft>& list,
                                            const QString& search) {
    const QString wanted = search.trimmed();
    bool isNumber = false;
    // `isNumber` is set only when the whole text is a number: "12" finds id 12 and also names
    // containing "12", "12b" only names.
    const qint64 id = wanted.toLongLong(&isNumber);
    std::vector<ContestAircraft> found;
    for (const ContestAircraft& aircraft : list) {
        if (wanted.isEmpty() || aircraft.name.contains(wanted, Qt::CaseInsensitive) ||
            (isNumber && aircraft.id == id)) {
            found.push_back(aircraft);
        }
    }
    return found;
}
