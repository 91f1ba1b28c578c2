#pragma once
// Airspaces read from OpenAir text: class, name, type, radio, the two vertical limits and the
// boundary as a closed line of points. Arcs and circles become chords whose middle lies at most
// OPENAIR_CHORD_TOLERANCE_M inside the true curve, measured on the WGS84 ellipsoid. A line that
// cannot be read is refused with its number and reason and the rest is read; whatever the file
// holds, the memory kept stays within the limits below.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/files/line_cutter.h"

// The furthest the middle of a chord lies from its arc: a fix 10 m inside a curved boundary is
// inside the chords.
inline constexpr double OPENAIR_CHORD_TOLERANCE_M = 5;
// Limits that keep a hostile file from taking the memory: the longest line, the longest text of
// a field, the most points of one airspace and of a whole file, the most airspaces, the largest
// radius (no airspace is wider; a larger one would take thousands of points), the reach and the
// refusals
// listed one by one (the rest are counted).
inline constexpr std::size_t OPENAIR_LINE_LIMIT = 1024;
inline constexpr std::size_t OPENAIR_TEXT_LIMIT = 200;
inline constexpr std::size_t OPENAIR_AIRSPACE_POINT_LIMIT = 100000;
inline constexpr std::size_t OPENAIR_FILE_POINT_LIMIT = 2000000;
inline constexpr std::size_t OPENAIR_AIRSPACE_LIMIT = 100000;
inline constexpr double OPENAIR_RADIUS_LIMIT_NM = 250;
inline constexpr std::size_t OPENAIR_REFUSAL_LIMIT = 1000;
// No airspace reaches further from the middle of its points.
inline constexpr double OPENAIR_REACH_LIMIT_KM = 3000;

inline constexpr double METRES_PER_NAUTICAL_MILE = 1852;
inline constexpr double METRES_PER_FOOT = 0.3048;

// What a vertical limit is measured from.
enum class LimitReference {
    Surface,       // GND, SFC, or 0 above ground
    MeanSeaLevel,  // compared with the GNSS altitude
    AboveGround,   // needs the terrain's height
    FlightLevel,   // compared with the pressure altitude in the standard atmosphere
    Unlimited,
};

struct AirspaceLimit {
    LimitReference reference = LimitReference::Surface;
    // Above mean sea level or above ground; for a flight level its pressure altitude (FL x 100 ft).
    double metres = 0;
    std::string text;  // as the file writes it, for the pilot to see
};

struct AirspacePoint {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
};

struct Airspace {
    std::string airspaceClass;    // AC: A...G, CTR, R, Q, P, TMZ, RMZ, GP, W, ...
    std::string name;             // AN
    std::string type;             // AY
    std::string frequency;        // AF
    std::string station;          // AG
    std::string transponderCode;  // AX
    AirspaceLimit floor;          // AL
    AirspaceLimit ceiling;        // AH
    // The boundary without its first point repeated: at least three points.
    std::vector<AirspacePoint> boundary;
    std::size_t line = 0;  // the line of its AC record, counted from 1
};

struct RefusedLine {
    std::size_t line = 0;  // counted from 1
    std::string reason;
};

struct OpenAirFile {
    std::vector<Airspace> airspaces;
    std::vector<RefusedLine> refused;  // the first OPENAIR_REFUSAL_LIMIT, as found
    std::size_t refusedCount = 0;      // all of them
    int readError = 0;                 // errno when the file could not be read
};

// Reads a limit as AL and AH write it: "FL95", "1000ft", "1000 ft", "1000 FT MSL", "100 Agl",
// "100m GND", "GND", "SFC", "UNL"; a number without a unit is in feet, without a reference MSL.
std::optional<AirspaceLimit> ParseAirspaceLimit(std::string_view text);
// Reads "52:20:30 N 013:10:00 E" (also "52:20.5N 13:10.25E" and "52:20:30.5N").
std::optional<AirspacePoint> ParseOpenAirPoint(std::string_view text);

// Takes the text in pieces of any size.
class OpenAirReader {
public:
    void Feed(std::string_view bytes);
    OpenAirFile Finish();

private:
    // One end of an arc: its bearing and distance from the centre, and the point itself when
    // the file gives it (DB), so that the arc meets the points around it exactly.
    struct ArcEnd {
        double bearing = 0;  // degrees clockwise from north
        double metres = 0;
        std::optional<AirspacePoint> point;
    };

    void TakeLine(std::string_view line);
    void Refuse(std::string reason);
    void RefuseAt(std::size_t line, std::string reason);
    void EndAirspace();
    bool TakeText(std::string_view value, std::string& field);
    void TakeVariable(std::string_view value);
    void TakeArc(std::string_view value, bool byAngles);
    void TakeCircle(std::string_view value);
    bool RadiusFits(double nauticalMiles);
    // True when `points` more fit the airspace and the file.
    bool Room(std::size_t points);
    void AddArc(const ArcEnd& start, const ArcEnd& end, bool fullCircle);

    OpenAirFile file_;
    LineCutter lines_{OPENAIR_LINE_LIMIT, LineCutter::Ends::AnyOfCrLf};
    std::size_t lineNumber_ = 0;
    std::optional<Airspace> current_;
    bool broken_ = false;  // a line of the current airspace was refused: it is left out
    bool hasFloor_ = false;
    bool hasCeiling_ = false;
    std::optional<AirspacePoint> centre_;
    bool clockwise_ = true;
    std::size_t filePoints_ = 0;  // in the airspaces kept and the current one
};

OpenAirFile ReadOpenAirText(std::string_view text);
OpenAirFile ReadOpenAirFile(const std::filesystem::path& path);
// The OpenAir files a path names: the path itself when it is no folder, else the folder's .txt
// files (any case) sorted by name; `error` is set when the folder cannot be read.
std::vector<std::filesystem::path> OpenAirFilesAt(const std::filesystem::path& path,
                                                  std::error_code& error);
