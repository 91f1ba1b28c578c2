#pragma once
// An IGC flight as a pilot looks at it: the header, the fixes with their extensions and the
// declared task. The file is read in pieces, never whole; a line that cannot be read is counted
// and skipped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/flights/line_pieces.h"
#include "core/flights/seal.h"

// The fixed part of a B record ends at this byte; extensions named by the I record follow.
inline constexpr int IGC_B_RECORD_SIZE = 35;
inline constexpr int SECONDS_PER_DAY = 86400;
// An extension whose bytes the B record lacks or does not hold as a number.
inline constexpr std::int32_t IGC_NO_VALUE = INT32_MIN;

struct IgcDate {
    int year = 0;  // four digits
    int month = 0;
    int day = 0;
};

struct IgcExtension {
    std::string code;  // three letters: FXA, ENL, SIU, ACZ, ...
    int first = 0;     // byte positions in the B record, counted from 1, both included
    int last = 0;
};

// Thousandths of a minute of arc per degree: the unit in which B records write positions.
inline constexpr std::int32_t IGC_MILLI_MINUTES_PER_DEGREE = 60000;

// A long flight holds hundreds of thousands of fixes: positions stay in the file's own whole
// units, exact and half the size of degrees in double precision.
struct IgcFix {
    // Seconds since midnight UTC of the first fix's day; past 86400 after midnight.
    std::int32_t time = 0;
    std::int32_t latitudeMilliMinutes = 0;   // north positive
    std::int32_t longitudeMilliMinutes = 0;  // east positive
    std::int32_t pressureAltitude = 0;       // metres
    std::int32_t gnssAltitude = 0;           // metres
    bool valid = false;  // "A": a three-dimensional GNSS fix; "V": position not to be trusted

    double Latitude() const { return double(latitudeMilliMinutes) / IGC_MILLI_MINUTES_PER_DEGREE; }
    double Longitude() const {
        return double(longitudeMilliMinutes) / IGC_MILLI_MINUTES_PER_DEGREE;
    }
};
static_assert(sizeof(IgcFix) == 24);

struct IgcTaskPoint {
    float latitude = 0;
    float longitude = 0;
    std::string name;
};

struct IgcFlight {
    std::string manufacturerCode;  // from the A record
    std::string recorderId;
    std::optional<IgcDate> date;   // HFDTE
    std::string pilot;             // HFPLT
    std::string copilot;           // HFCM2
    std::string gliderType;        // HFGTY
    std::string gliderId;          // HFGID
    std::string competitionId;     // HFCID
    std::string competitionClass;  // HFCCL
    std::vector<IgcExtension> extensions;
    std::vector<IgcFix> fixes;
    // extensions.size() values per fix, fix after fix
    std::vector<std::int32_t> extensionValues;
    std::string taskName;  // the text of the task's first C record
    // "DDMMYYHHMMSS": when the first C record says the task was declared.
    std::string taskDeclared;
    // Every point of the declaration in file order: take-off, start, turn points, finish, landing.
    std::vector<IgcTaskPoint> taskPoints;
    // Lines that could not be read, those longer than IGC_LINE_LIMIT included.
    std::size_t skippedLines = 0;
};

// Takes the text in pieces of any size.
class IgcFlightReader {
public:
    // The whole input's size when known, so that the fixes are given room once.
    void ExpectBytes(std::uintmax_t bytes);
    void Feed(std::string_view bytes);
    // A last line without a line end is taken as a line.
    IgcFlight Finish();

private:
    void TakeLine(std::string_view line);
    bool TakeHeader(std::string_view line);
    bool TakeExtensions(std::string_view line);
    bool TakeFix(std::string_view line);
    bool TakeTask(std::string_view line);

    IgcFlight flight_;
    LineCutter lines_ = IgcLineCutter();
    bool firstLine_ = true;
    bool taskHeaderSeen_ = false;
    std::int32_t lastClock_ = -1;  // time of day of the previous fix
    std::int32_t dayOffset_ = 0;
};

IgcFlight ReadIgcFlightText(std::string_view text);

// Whether the recorder wrote pressure altitudes: a phone's file has zeros there.
bool HasPressureAltitude(const IgcFlight& flight);

struct IgcFile {
    IgcFlight flight;
    SealVerdict seal;  // its readError tells why a file could not be read
};

// Reads the file once, in pieces, for both the flight and its electronic seal.
IgcFile ReadIgcFile(const std::filesystem::path& path, const SealKeys& keys = BuiltInSealKeys());

// Whether the file holds a flight to show and score: it was read, and it has B records or begins
// with an A record. Whatever its A record, it is the seal that fails, not the reading; the seal's
// reason tells why a file holds none.
bool HoldsFlight(const IgcFile& file);

// Parses "DDMMmmmN" (or "DDDMMmmmE" with three degree digits): degrees and thousandths of minutes,
// as thousandths of minutes.
std::optional<std::int32_t> ParseIgcMilliMinutes(std::string_view field, int degreeDigits);
// The same in degrees.
std::optional<double> ParseIgcAngle(std::string_view field, int degreeDigits);
