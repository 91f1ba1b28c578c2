/*
 * Turns a flight's header and the contest's aircraft list into an aircraft choice, and compares
 * the pilot's name with the account's. Names are compared through their lower-case runs of letters
 * and digits, so case, spaces and punctuation do not count. MatchAircraft sets an id only when
 * exactly one aircraft has the same key; otherwise it leaves candidates, from which
 * NoAircraftReason words the message. PilotWarning returns text, empty when there is nothing to
 * warn about, and leaves the decision to its caller.
 */
#include "upload/flight_choice.h"

#include <QStringList>

#include <algorithm>

#include "core/flights/flight_figures.h"
#include "core/flights/igc_flight.h"

namespace {

QString Utf8(const std::string& igcText) {
    return QString::fromStdString(IgcTextUtf8(igcText));
}

// The runs of letters and digits of a name, in lower case.
QStringList Words(const QString& name) {
    QStringList words;
    QString word;
    // The added space ends the last word, which would otherwise never reach the list.
    for (const QChar c : name + QChar(' ')) {
        if (c.isLetterOrNumber()) {
            word += c.toLower();
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    return words;
}

// The letters and digits of a name in lower case: "LS 8-18" and "ls8/18" give "ls818".
QString NameKey(const QString& name) {
    return Words(name).join(QString());
}

bool IsInitialOf(const QString& initial, const QString& word) {
    return initial.size() == 1 && word.startsWith(initial);
}

}  // namespace

FlightHeader FlightHeaderOf(const IgcFlight& flight) {
    return {Utf8(flight.pilot), Utf8(flight.gliderType), Utf8(flight.gliderId)};
}

FlightHeader ReadFlightHeader(const std::filesystem::path& path) {
    return FlightHeaderOf(ReadIgcFile(path).flight);
}

AircraftMatch MatchAircraft(const std::vector<ContestAircraft>& list, const QString& gliderType) {
    AircraftMatch match;
    const QString type = NameKey(gliderType);
    // An empty key is contained in every name, so without this return the whole list would become
    // candidates.
    if (type.isEmpty()) return match;
    std::vector<ContestAircraft> same;
    for (const ContestAircraft& aircraft : list) {
        const QString name = NameKey(aircraft.name);
        if (name == type) {
            same.push_back(aircraft);
        } else if (!name.isEmpty() && (name.contains(type) || type.contains(name))) {
            match.candidates.push_back(aircraft);
        }
    }
    if (same.size() == 1) {
        match.id = same.front().id;
        match.candidates.clear();
        return match;
    }
    // Several entries share the key, so no id is picked, and these replace the looser matches.
    if (!same.empty()) {
        match.candidates = std::move(same);
        return match;
    }
    // Closest length first: for "LS8", "LS8-18" (2 more characters) comes before "LS8 neo" (3
    // more). Ties keep the list's order.
    std::stable_sort(match.candidates.begin(), match.candidates.end(),
                     [&type](const ContestAircraft& a, const ContestAircraft& b) {
                         return std::abs(NameKey(a.name).size() - type.size()) <
                                std::abs(NameKey(b.name).size() - type.size());
                     });
    return match;
}

QString NoAircraftReason(const FlightHeader& header, const AircraftMatch& match) {
    if (match.id > 0) return {};
    if (NameKey(header.gliderType).isEmpty())
        return QStringLiteral("the file names no glider type");
    if (match.candidates.empty())
        return QStringLiteral("its glider type \"%1\" matches no aircraft of the contest's list")
            .arg(header.gliderType);
    QStringList names;
    for (const ContestAircraft& aircraft : match.candidates)
        names << QStringLiteral("%1 (%2)").arg(aircraft.name, QString::number(aircraft.id));
    return QStringLiteral("its glider type \"%1\" may be %2")
        .arg(header.gliderType, names.join(QStringLiteral(" or ")));
}

// Word order does not count, but the number of words must agree: "J. Smith" matches "Smith John",
// not "John Paul Smith".
bool SamePilot(const QString& one, const QString& other) {
    QStringList left = Words(one);
    QStringList right = Words(other);
    if (left.size() != right.size()) return false;
    // Whole words pair first, so that an initial cannot take the word another one spells out.
    for (qsizetype i = left.size() - 1; i >= 0; --i) {
        const qsizetype same = right.indexOf(left[i]);
        if (same < 0) continue;
        // Walking from the end keeps the indexes still to visit valid after this removal.
        left.removeAt(i);
        right.removeAt(same);
    }
    for (const QString& word : left) {
        const auto paired = std::find_if(right.begin(), right.end(), [&word](const QString& r) {
            return IsInitialOf(word, r) || IsInitialOf(r, word);
        });
        if (paired == right.end()) return false;
        // Each word pairs once, so two initials "J. J." need two words starting with j.
        right.erase(paired);
    }
    return true;
}

QString PilotWarning(const QString& flightPilot, const QString& accountPilot) {
    // A name without letters or digits gives nothing to compare, so it raises no warning.
    if (Words(flightPilot).isEmpty() || Words(accountPilot).isEmpty() ||
        SamePilot(flightPilot, accountPilot)) {
        return {};
    }
    return QStringLiteral("the file names the pilot %1, but the flight goes to the account of %2")
        .arg(flightPilot, accountPilot);
}
