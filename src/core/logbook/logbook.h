#pragma once
// The pilot's logbook: every flight of the IGC folders indexed in one SQLite database in the data
// folder, with what only the pilot knows (remarks, a launch method the file cannot show, a
// training flight, a passenger), the totals and the licence currency. The IGC files stay the
// truth: a database that cannot be used is moved aside and rebuilt from them, and the pilot's
// notes are kept in a plain text file beside it as well. The front door of the logbook part.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/flights/igc_flight.h"
#include "core/records/store.h"
#include "core/scoring/contest_score.h"

inline constexpr const char* LOGBOOK_FILE_NAME = "logbook.sqlite";
// The schema the database holds after the migrations of this program; a newer one is another
// program's file for us.
inline constexpr int LOGBOOK_SCHEMA_VERSION = 3;

enum class LaunchMethod { Unknown, Aerotow, Winch, SelfLaunch, Bungee, Car };
inline constexpr LaunchMethod LAUNCH_METHODS[] = {LaunchMethod::Aerotow, LaunchMethod::Winch,
                                                  LaunchMethod::SelfLaunch, LaunchMethod::Bungee,
                                                  LaunchMethod::Car};

// "aerotow", "winch", "self-launch", "bungee", "car"; "" for Unknown.
const char* LaunchMethodName(LaunchMethod method);
std::optional<LaunchMethod> ParseLaunchMethod(std::string_view name);

// What only the pilot knows of a flight.
struct PilotNotes {
    std::string remarks;                          // UTF-8
    LaunchMethod launch = LaunchMethod::Unknown;  // Unknown: as the file shows
    bool training = false;                        // flown with an instructor
    std::string passenger;                        // UTF-8; empty when none was carried
    // The pilot and second pilot as the pilot corrected them; none: as the file's H records.
    std::optional<std::string> pilot, copilot;

    bool operator==(const PilotNotes&) const = default;
};

// A flight as the logbook keeps it. Texts are UTF-8.
struct LogbookFlight {
    std::string hash;  // SHA-256 of the file, hex: the flight's identity
    std::string path;  // where the file was last seen
    std::optional<IgcDate> date;
    std::string pilot, copilot;  // as the file's H records; Pilot() and Copilot() are the logbook's
    std::string gliderType, registration, competitionId;
    std::optional<std::int32_t> takeOff, landing;  // seconds as in IgcFix::time
    std::string takeOffPlace, landingPlace;        // a waypoint's name, else the coordinates
    std::int32_t durationS = 0;
    LaunchMethod detectedLaunch = LaunchMethod::Unknown;
    std::string scoreRules;  // empty when not scored
    double score = 0;
    double scoreKm = 0;
    bool scoreOptimal = false;
    bool scoreQuick = false;  // the first score of a few fixes, not yet scored in full
    std::string taskName;  // the declared task; empty when none
    double taskKm = 0;
    std::string seal;  // SealStateText
    PilotNotes notes;

    const std::string& Pilot() const { return notes.pilot ? *notes.pilot : pilot; }
    const std::string& Copilot() const { return notes.copilot ? *notes.copilot : copilot; }
    LaunchMethod Launch() const {
        return notes.launch != LaunchMethod::Unknown ? notes.launch : detectedLaunch;
    }
    // The pilot in command: the second pilot was the instructor on a training flight.
    bool InCommand() const { return !notes.training; }
};

// --- Reading a flight -------------------------------------------------------------------------

// Take-off and landing places: the nearest waypoint within this distance, else the coordinates.
inline constexpr double PLACE_RADIUS_M = 2000;
// The first score of a flight is a quick one for the list: a short search over a few fixes that
// keep the track's shape, its best so far when this much of the thread's processor time is up.
// A thousand long flights are added in seconds; the score is refined when the flight is opened
// from the logbook (Logbook::SetScore).
inline constexpr double LOGBOOK_SCORE_SECONDS = 0.001;

struct FlightReadOptions {
    const WaypointList* waypoints = nullptr;  // the store's, for place names
    ScoreOptions scoring{ContestRules::XContest, 100, LOGBOOK_SCORE_SECONDS, {}, {}};
};

// The file's flight as the logbook keeps it, read once for the flight, its seal and its hash;
// nothing with `error` set when the file cannot be read or holds no fix.
std::optional<LogbookFlight> ReadLogbookFlight(const std::filesystem::path& path,
                                               const FlightReadOptions& options,
                                               std::string& error);

// The launch the fixes show: engine noise in the first minutes is a self-launch; a glider that
// gains its height quickly and stops climbing within two minutes was winched; one towed climbs
// slowly for longer. Unknown without a take-off.
LaunchMethod DetectLaunch(const IgcFlight& flight, std::optional<std::int32_t> takeOff);

// The nearest waypoint within PLACE_RADIUS_M, else "47.12345N 013.00000E".
std::string PlaceText(const IgcFix& fix, const WaypointList* waypoints);

// --- The database -----------------------------------------------------------------------------

// What opening did about a database that could not be used.
struct LogbookRescue {
    std::string problem;           // why; empty when nothing was wrong
    std::filesystem::path keptAs;  // where it was moved
    std::string moveError;         // why it could not be moved; empty when it was
};

// The one-line message that tells the pilot of a rescue; empty when there was none.
std::string LogbookRescueMessage(const std::filesystem::path& path, const LogbookRescue& rescue);

// The plain text file of the pilot's notes beside the database.
std::filesystem::path LogbookNotesPath(const std::filesystem::path& database);

struct AddSummary {
    std::size_t added = 0;              // flights new to the logbook (a changed file included)
    std::size_t known = 0;              // files of flights it holds already
    std::size_t unreadable = 0;         // files that could not be read or hold no fix
    std::size_t read = 0;               // files opened: unchanged files are not
    std::vector<std::string> problems;  // one line per unreadable file
};

enum class TotalsBy { All, Year, Glider, Pilot };

struct LogbookTotal {
    std::string key;  // the year, registration or pilot; empty for All
    std::size_t flights = 0;
    std::int64_t seconds = 0;
    std::size_t launches[std::size(LAUNCH_METHODS) + 1] = {};  // by LaunchMethod
    double km = 0;                                             // contest distance
};

// One connection to the database. Several may be open at once, in this process and others:
// SQLite's write-ahead log and its locks keep them apart, each change being one transaction. One
// Logbook is used by one thread at a time.
class Logbook {
public:
    ~Logbook();
    Logbook(const Logbook&) = delete;
    Logbook& operator=(const Logbook&) = delete;

    // Opens the database at `path`, creating it (and applying the migrations) when it is new. A
    // file that is no database of ours, is damaged or holds a newer schema is moved aside as
    // "<name>.unreadable-YYYYMMDD-HHMMSS" (the local time `now`, its log files with it) and a new
    // one made, `rescue` saying so. A new database takes the notes file's notes and folders back;
    // Rebuilding() is then true and the caller adds Folders() again. Null with `error` set when no
    // database can be made.
    static std::unique_ptr<Logbook> Open(const std::filesystem::path& path, std::time_t now,
                                         LogbookRescue& rescue, std::string& error);

    bool Rebuilding() const { return rebuilding_; }

    // Adds the IGC files named and those in the folders named (their subfolders included); a
    // folder is remembered for a rebuild. A file seen before with the same size and time is not
    // read again. A copy or a renamed file is the flight already known; a changed file is a new
    // version that replaces the old one in the list and takes its notes.
    AddSummary Add(const std::vector<std::filesystem::path>& paths,
                   const FlightReadOptions& options);

    // Newest first; flights replaced by a newer version of their file are left out.
    std::vector<LogbookFlight> Flights(std::string& error) const;

    // Keeps the score of the flight scored in full in place of its quick one; false with `error`
    // set when the flight is unknown or the database cannot be written.
    bool SetScore(std::string_view hash, const FlightScore& score, std::string& error);

    // Replaces a flight's notes and rewrites the notes file; false with `error` set (nothing
    // changed then) when the flight is unknown or a file cannot be written.
    bool SetNotes(std::string_view hash, const PilotNotes& notes, std::string& error);

    std::vector<std::filesystem::path> Folders(std::string& error) const;

private:
    struct Impl;
    explicit Logbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    bool rebuilding_ = false;
};

// --- What the flights add up to -----------------------------------------------------------------

// The flights of each year, glider or pilot (one total for All), in key order.
std::vector<LogbookTotal> LogbookTotals(const std::vector<LogbookFlight>& flights, TotalsBy by);

// One rule of licence currency as of a day.
struct CurrencyRule {
    std::string name;  // "PIC", "passengers", "winch", ...
    std::string rule;  // "SFCL.160", "SFCL.160(e)", "SFCL.155"
    std::string need;  // what the rule asks, "5 h as PIC, 15 launches, 2 training flights ..."
    bool met = false;
    std::string missing;                // what is still missing when not met
    std::optional<IgcDate> holdsUntil;  // the last day it holds without another flight
};

// The currency of the sailplane licence on `today` from the flights that have a date: as pilot in
// command, for passengers, and for each launch method the logbook holds.
std::vector<CurrencyRule> CheckCurrency(const std::vector<LogbookFlight>& flights, IgcDate today);

// The flights as CSV (RFC 4180: a header row, CR LF line ends, fields quoted where they hold a
// comma, a quote or a line end), UTF-8.
std::string LogbookCsv(const std::vector<LogbookFlight>& flights);

// "YYYY-MM-DD" to a date, checked against the calendar.
std::optional<IgcDate> ParseDateText(std::string_view text);
