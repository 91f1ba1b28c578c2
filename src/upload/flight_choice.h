#pragma once
// What each flight of an upload goes to the contest as: its pilot and glider from the file's H
// records, the contest's aircraft matched from the glider type, and whether the pilot is the
// account's. The window's upload dialog shows these rules; vtm upload applies them.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "upload/contest_types.h"

struct IgcFlight;

// Who flew a flight in what, as its file says.
struct FlightHeader {
    QString pilot;       // HFPLT
    QString gliderType;  // HFGTY
    QString gliderId;    // HFGID, the registration
};
FlightHeader FlightHeaderOf(const IgcFlight& flight);
// The header of the IGC file at `path`; empty texts when it cannot be read.
FlightHeader ReadFlightHeader(const std::filesystem::path& path);

// The aircraft a glider type names in the contest's list. Names match whatever their case,
// spaces and punctuation ("LS8-18" is "LS 8-18"); a near name is never taken on its own, since
// "Ventus 3" may be a Ventus 3T or a Ventus 3M.
struct AircraftMatch {
    std::int64_t id = 0;  // the single aircraft of that name; 0: the pilot chooses
    // Without a single match: the aircraft that may be meant (a name holding the type or held by
    // it), the nearest first.
    std::vector<ContestAircraft> candidates;
};
AircraftMatch MatchAircraft(const std::vector<ContestAircraft>& list, const QString& gliderType);

// Why a flight has no aircraft yet ("... matches no aircraft of the contest's list"); empty when
// it has one.
QString NoAircraftReason(const FlightHeader& header, const AircraftMatch& match);

// Whether two texts name one pilot: the same words whatever their case, order and punctuation,
// an initial standing for a word it begins ("A. Example" is "EXAMPLE Anna").
bool SamePilot(const QString& one, const QString& other);

// The warning for a flight whose file names another pilot than the account's; empty when it
// names the account's pilot or either name is unknown.
QString PilotWarning(const QString& flightPilot, const QString& accountPilot);
