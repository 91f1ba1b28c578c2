/*
 * Tests the logbook against real SQLite files and flight files written to a temporary folder. A
 * Shape describes a flight, IgcText turns it into IGC text, and Logbook::Add or ReadLogbookFlight
 * reads that back, so expected values follow from the shape. The tests damage, delete or share the
 * database, or kill a process while it writes, and then check that flights and the pilot's notes
 * are still there once each. The last tests need no files: they check currency rules, totals, CSV
 * and dates on flights built in memory.
 */
#include "core/logbook/logbook.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <set>
#include <thread>

#include "core/common/format_text.h"
#include "core/flights/flight_figures.h"
#include "support/temp_folder.h"

namespace {

// Engine climbs just like Tow in IgcText and differs only in the noise value, so noise alone tells
// these two apart.
enum class Launch { Winch, Tow, Engine };

// A flight north from 47N 13E: two minutes on the ground, the launch, a straight glide down to
// the take-off's height, two minutes on the ground again; a fix every 4 s.
struct Shape {
    Launch launch = Launch::Tow;
    std::string date = "150726";
    std::string pilot = "Anna Example";
    std::string copilot;
    std::string registration = "D-KX51";
    // A tow or engine launch takes 6 minutes and the flight must last longer than that, because
    // IgcText divides by the number of fixes left after the launch.
    int flightMinutes = 30;
    std::string extraHeader;  // a line that makes another version of the same flight
    int groundFixes = 30;     // before the launch: a recorder switched on long before is common
    // With 400, fix 400 of the flight is still flown north and becomes the corner; the first step
    // east is fix 401.
    int eastFromFix = -1;     // the flight turns east at this fix of its own; -1: never
};

// Writes degrees, then minutes in thousandths with five digits. 47.001 with two degree digits
// gives 2820060 thousandths, so "4700060N". Rounding happens before the split, so the minutes
// cannot come out as 60.000.
std::string Position(double degrees, int degreeDigits, char positive, char negative) {
    const long milli = std::lround(std::abs(degrees) * 60000);
    return FormatText("%0*ld%05ld%c", degreeDigits, milli / 60000, milli % 60000,
                      degrees < 0 ? negative : positive);
}

std::string IgcText(const Shape& shape) {
    std::string text = "AXXX001FLIGHT:1\r\nHFDTEDATE:" + shape.date + ",01\r\n";
    text += "HFPLTPILOTINCHARGE:" + shape.pilot + "\r\n";
    text += "HFCM2CREW2:" + shape.copilot + "\r\n";
    text += "HFGTYGLIDERTYPE:Discus 2b\r\nHFGIDGLIDERID:" + shape.registration + "\r\n";
    text += "HFCIDCOMPETITIONID:K5\r\n" + shape.extraHeader;
    // Announces three digits of engine noise in columns 36 to 38, which is where the B lines below
    // end.
    text += "I013638ENL\r\n";
    // The task runs along one meridian from 47 degrees to 47 degrees 20 minutes, about 37 km.
    text +=
        "C150726080000150726000101Northbound\r\n"
        "C4700000N01300000ETAKEOFF\r\nC4700000N01300000EHOME\r\n"
        "C4720000N01300000ENORTH\r\nC4720000N01300000ELANDING\r\n";
    // A winch launch is 10 fixes of 50 m, so 500 m in 40 s. The other launches are 90 fixes of 12
    // m, so 1080 m in 6 minutes.
    const int ground = shape.groundFixes, launchFixes = shape.launch == Launch::Winch ? 10 : 90;
    const int flying = shape.flightMinutes * 15;
    const int climbPerFix = shape.launch == Launch::Winch ? 50 : 12;
    // Spreads the height gained over the rest of the flight, so that it ends at 500 m again. A tow
    // flight of 30 minutes has 450 fixes: 1080 m over the remaining 360 is 3 m each.
    const double sinkPerFix = double(launchFixes * climbPerFix) / (flying - launchFixes);
    // A step of 0.001 degrees of latitude is 111 m. The step east is divided by the cosine of the
    // latitude to be just as long on the ground.
    double lat = 47.0, lon = 13.0, altitude = 500;
    for (int i = 0; i < ground + flying + 30; ++i) {
        // Seconds of the day, from 10:00. Nothing wraps at midnight, so a shape must stay within
        // 12600 fixes in all.
        const int t = 10 * 3600 + i * 4;
        const bool moving = i >= ground && i < ground + flying;
        const bool launching = moving && i < ground + launchFixes;
        // 111 m in 4 s: 100 km/h
        if (moving && shape.eastFromFix >= 0 && i - ground > shape.eastFromFix)
            lon += 0.001 / std::cos(47.0 * std::numbers::pi / 180);
        else if (moving)
            lat += 0.001;
        if (launching) altitude += climbPerFix;
        else if (moving) altitude -= sinkPerFix;
        const int noise = launching && shape.launch == Launch::Engine ? 900 : 20;
        // The pressure altitude comes first, then the GPS altitude, here always 30 m higher.
        text += FormatText("B%02d%02d%02d%s%sA%05d%05d%03d\r\n", t / 3600, t / 60 % 60, t % 60,
                           Position(lat, 2, 'N', 'S').c_str(), Position(lon, 3, 'E', 'W').c_str(),
                           int(std::lround(altitude)), int(std::lround(altitude)) + 30, noise);
    }
    return text;
}

// Limits the search for the best score to 0.2 s per flight, which keeps the adds short. A long
// recording gets a score marked as quick this way.
FlightReadOptions QuickReading() {
    FlightReadOptions options;
    options.scoring.maxSeconds = 0.2;
    return options;
}

class LogbookTest : public TempFolderTest {
protected:
    std::filesystem::path Db() const { return dir_ / LOGBOOK_FILE_NAME; }
    std::filesystem::path Flights() const { return dir_ / "igc"; }

    std::filesystem::path WriteFlight(const std::string& name, const Shape& shape = {}) {
        std::filesystem::create_directories(Flights());
        const auto path = Flights() / name;
        EXPECT_TRUE(WriteFileAtomically(path, IgcText(shape)));
        return path;
    }

    std::unique_ptr<Logbook> Open(LogbookRescue* rescue = nullptr) {
        // A failed open is reported here but still returned as null, so a test that goes on to use
        // the logbook needs its own ASSERT.
        LogbookRescue ignored;
        std::string error;
        auto logbook = Logbook::Open(Db(), 0, rescue ? *rescue : ignored, error);
        EXPECT_TRUE(logbook) << error;
        return logbook;
    }

    static std::vector<LogbookFlight> List(const Logbook& logbook) {
        std::string error;
        auto flights = logbook.Flights(error);
        EXPECT_EQ(error, "");
        return flights;
    }

    // Runs one statement on the database file, outside the logbook.
    void Sql(const char* sql) const {
        sqlite3* db = nullptr;
        // sqlite3_open creates the file when there is none, which the case with the foreign
        // database relies on.
        ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST_F(LogbookTest, NewDatabaseIsWalWithItsMigrationsRecorded) {
    auto logbook = Open();
    ASSERT_TRUE(logbook);
    EXPECT_TRUE(logbook->Rebuilding());
    // A second connection looks at the file while the logbook is still open, so the values are
    // those another program would see.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT (SELECT journal_mode FROM pragma_journal_mode),"
                                 " (SELECT user_version FROM pragma_user_version),"
                                 " (SELECT group_concat(version) FROM migrations)",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement, so it is compared before sqlite3_finalize frees it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    EXPECT_EQ(sqlite3_column_int(stmt, 1), LOGBOOK_SCHEMA_VERSION);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)), "1,2,3");
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // Closes the logbook first; the next Open then finds a database that exists and has nothing to
    // rebuild.
    logbook.reset();
    EXPECT_FALSE(Open()->Rebuilding());
}

TEST_F(LogbookTest, UnusableDatabaseIsKeptAsideAndRebuiltWithThePilotsNotes) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* problem;
    };
    // Each `spoil` runs on a closed database that already holds one flight with notes. `problem`
    // only has to occur somewhere in the message, not to be the whole of it.
    const std::vector<Case> cases = {
        {"not a database",
         [this] { ASSERT_TRUE(WriteFileAtomically(Db(), std::string(5000, 'x'))); },
         "not a database"},
        {"damaged",
         [this] {
             // Garbles every page after the first: the schema stays readable, the tables not.
             std::string bytes = ReadWholeFile(Db()).value();
             ASSERT_GT(bytes.size(), 8192u);
             for (std::size_t i = 4096 + 100; i < bytes.size(); i += 7) bytes[i] = char(0xA5);
             ASSERT_TRUE(WriteFileAtomically(Db(), bytes));
         },
         ""},
        {"foreign",
         [this] {
             std::filesystem::remove(Db());
             Sql("CREATE TABLE accounts(id INTEGER)");
         },
         "another program's database"},
        {"newer schema", [this] { Sql("PRAGMA user_version = 99"); }, "newer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts in an empty folder, so notes or rescued files of the case before
        // cannot make it pass.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const auto file = WriteFlight("a.igc");
        std::string error;
        {
            // The logbook lives in this block only and is therefore closed before the file is
            // spoiled.
            auto logbook = Open();
            ASSERT_TRUE(logbook);
            logbook->Add({Flights()}, QuickReading());
            const auto flights = List(*logbook);
            ASSERT_EQ(flights.size(), 1u);
            // The second pilot corrected to none differs from one as the file has it.
            PilotNotes notes{
                "first solo, tab\there", LaunchMethod::Winch, true, "Ben", "Jörg\tBeispiel", ""};
            // The tabs inside the texts matter: the notes file separates its fields with tabs, so
            // they must come back as part of the text and not as field borders.
            ASSERT_TRUE(logbook->SetNotes(flights[0].hash, notes, error)) << error;
        }
        c.spoil();
        // Taken after the spoiling and before Open, so the comparison below shows that the file
        // was kept aside byte for byte.
        const std::string spoiled = ReadWholeFile(Db()).value();

        LogbookRescue rescue;
        auto logbook = Open(&rescue);
        ASSERT_TRUE(logbook);
        EXPECT_NE(rescue.problem, "");
        EXPECT_NE(rescue.problem.find(c.problem), std::string::npos) << rescue.problem;
        EXPECT_TRUE(ReadWholeFile(rescue.keptAs) == spoiled) << "the file kept aside was changed";
        EXPECT_NE(LogbookRescueMessage(Db(), rescue).find(rescue.keptAs.string()),
                  std::string::npos);
        ASSERT_TRUE(logbook->Rebuilding());
        // The old database was unusable, so the folder list must come from somewhere outside it.
        // The notes return in the same way once Add has read the flight they belong to.
        const auto folders = logbook->Folders(error);
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(folders[0], Flights());
        EXPECT_EQ(logbook->Add(folders, QuickReading()).added, 1u);
        const auto flights = List(*logbook);
        ASSERT_EQ(flights.size(), 1u);
        EXPECT_EQ(flights[0].notes, (PilotNotes{"first solo, tab\there", LaunchMethod::Winch, true,
                                                "Ben", "Jörg\tBeispiel", ""}));
    }
}

TEST_F(LogbookTest, CorrectedPilotsAreTheLogbooksAndAnOldNotesLineStillReads) {
    Shape shape;
    shape.copilot = "Eva Fluglehrerin";
    WriteFlight("a.igc", shape);
    std::string error;
    {
        auto logbook = Open();
        logbook->Add({Flights()}, QuickReading());
        const std::string hash = List(*logbook)[0].hash;
        // Sets both names by hand. Pilot() and Copilot() then give the corrected names, and totals
        // and CSV follow them, while the fields read from the file stay as they were.
        ASSERT_TRUE(logbook->SetNotes(hash, {"", {}, false, "", "Jörg Beispiel", ""}, error));
        const auto flights = List(*logbook);
        EXPECT_EQ(flights[0].pilot, "Anna Example");  // the file's, kept apart
        EXPECT_EQ(flights[0].Pilot(), "Jörg Beispiel");
        EXPECT_EQ(flights[0].Copilot(), "");
        EXPECT_EQ(LogbookTotals(flights, TotalsBy::Pilot)[0].key, "Jörg Beispiel");
        EXPECT_NE(LogbookCsv(flights).find("Jörg Beispiel,,"), std::string::npos);

        // A notes line of the first form, without the names: the file's names are shown.
        ASSERT_TRUE(
            WriteFileAtomically(LogbookNotesPath(Db()),
                                "VTMConnect logbook notes 1\nnotes\t" + hash + "\tridge\t\t0\t\n"));
    }
    // With the database gone, the remarks can only come from the line just written. Its hash still
    // fits because a.igc has not changed.
    std::filesystem::remove(Db());
    auto logbook = Open();
    logbook->Add({Flights()}, QuickReading());
    const auto flights = List(*logbook);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].notes.remarks, "ridge");
    EXPECT_EQ(flights[0].Pilot(), "Anna Example");
    EXPECT_EQ(flights[0].Copilot(), "Eva Fluglehrerin");
}

TEST_F(LogbookTest, TwoConnectionsWriteAndSeeEachOther) {
    auto first = Open();
    // Both logbooks stay open on the same file for the whole test, so each write has to get along
    // with the other connection.
    auto second = Open();
    ASSERT_TRUE(first && second);
    const auto a = WriteFlight("a.igc");
    Shape other;
    other.date = "160726";
    const auto b = WriteFlight("b.igc", other);
    EXPECT_EQ(first->Add({a}, QuickReading()).added, 1u);
    EXPECT_EQ(second->Add({b}, QuickReading()).added, 1u);
    std::string error;
    // The list has the newest flight first, so index 1 is the one of 15 July, which the first
    // connection added.
    ASSERT_TRUE(second->SetNotes(List(*second)[1].hash, {"ridge", {}, false, "", {}, {}}, error)) << error;
    // The second's add of the first's file finds it known, without reading it.
    const AddSummary again = second->Add({a}, QuickReading());
    EXPECT_EQ(again.known, 1u);
    EXPECT_EQ(again.read, 0u);

    // Read through the first connection, which must see both the flight and the note written by
    // the second.
    const auto flights = List(*first);
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(IgcDateText(*flights[0].date), "2026-07-16");
    EXPECT_EQ(flights[1].notes.remarks, "ridge");
}

TEST_F(LogbookTest, AFlightIsKnownByItsContent) {
    auto logbook = Open();
    const auto original = WriteFlight("a.igc");
    AddSummary summary = logbook->Add({original}, QuickReading());
    EXPECT_EQ(summary.added, 1u);
    EXPECT_EQ(summary.read, 1u);
    std::string error;
    const std::string firstHash = List(*logbook)[0].hash;
    ASSERT_TRUE(logbook->SetNotes(firstHash, {"wave", {}, false, "", {}, {}}, error));

    // Unchanged: not read again. A copy and a rename: the same flight, where it now lies.
    summary = logbook->Add({original}, QuickReading());
    EXPECT_EQ(summary.known, 1u);
    EXPECT_EQ(summary.read, 0u);
    const auto renamed = Flights() / "renamed.igc";
    // Now the old path is gone and two files hold the same bytes. Both count as known, and the
    // flight takes the path of the renamed file, not that of the copy.
    std::filesystem::rename(original, renamed);
    std::filesystem::copy_file(renamed, dir_ / "copy.IGC");
    summary = logbook->Add({renamed, dir_ / "copy.IGC"}, QuickReading());
    EXPECT_EQ(summary.known, 2u);
    EXPECT_EQ(summary.added, 0u);
    auto flights = List(*logbook);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].path, renamed.string());

    // Changed: a new version in the old one's place, with its notes.
    Shape changed;
    // One more header line changes the bytes and so the hash, but not the flight itself. copy.IGC
    // still holds the earlier bytes, yet the list must show a single flight.
    changed.extraHeader = "HFFTYFRTYPE:Ventamira KX-5\r\n";
    ASSERT_TRUE(WriteFileAtomically(renamed, IgcText(changed)));
    summary = logbook->Add({renamed}, QuickReading());
    EXPECT_EQ(summary.added, 1u);
    flights = List(*logbook);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_NE(flights[0].hash, firstHash);
    EXPECT_EQ(flights[0].notes.remarks, "wave");

    // A file that holds no flight is remembered as such and not read again either.
    ASSERT_TRUE(WriteFileAtomically(dir_ / "notes.igc", "shopping list\n"));
    // The first pass reads the file, and the second goes by what the logbook remembered. Both
    // count it as unreadable.
    for (const std::size_t read : {1u, 0u}) {
        summary = logbook->Add({dir_ / "notes.igc"}, QuickReading());
        EXPECT_EQ(summary.unreadable, 1u);
        EXPECT_EQ(summary.read, read);
    }
}

TEST_F(LogbookTest, AFullDiskKeepsWhatWasThereAndTheNextAddTakesTheRest) {
    auto logbook = Open();
    const auto first = WriteFlight("a.igc");
    Shape other;
    other.date = "160726";
    const auto second = WriteFlight("b.igc", other);
    ASSERT_EQ(logbook->Add({first}, QuickReading()).added, 1u);
    AddSummary summary;
    {
        // The limit is tied to the life of this object, so only the one add inside the block runs
        // under it.
        FileSizeLimit full(1);
        summary = logbook->Add({second}, QuickReading());
    }
    EXPECT_EQ(summary.added, 0u);
    // A flight that could not be stored counts as unreadable here. Unlike a file without a flight
    // it must not be remembered that way, since the last add of this test still takes it.
    EXPECT_EQ(summary.unreadable, 1u);
    ASSERT_EQ(summary.problems.size(), 1u);
    EXPECT_EQ(List(*logbook).size(), 1u);

    // Closing and opening again shows that the failed write left a usable database, with no rescue
    // needed. The final add then finds a.igc known and adds only b.igc.
    logbook.reset();
    LogbookRescue rescue;
    logbook = Open(&rescue);
    EXPECT_EQ(rescue.problem, "");
    EXPECT_EQ(logbook->Add({first, second}, QuickReading()).added, 1u);
    EXPECT_EQ(List(*logbook).size(), 2u);
}

// Adds of the folder in child processes, as `vtm` and the window do at once.
class LogbookProcessTest : public LogbookTest {
protected:
    static constexpr int FLIGHTS = 12;

    void SetUp() override {
        LogbookTest::SetUp();
        // The dates run from 1 to 12 July, so the twelve files differ in content and no two count
        // as the same flight. An hour of flying makes 960 fixes per file.
        for (int i = 0; i < FLIGHTS; ++i) {
            Shape shape;
            shape.date = FormatText("%02d0726", i + 1);
            shape.flightMinutes = 60;
            WriteFlight(FormatText("%02d.igc", i), shape);
        }
    }

    // A child that adds the folder; it exits 0 when every flight was added or known.
    pid_t StartAdd() {
        // SQLite connections must not be carried over a fork, so no logbook may be open in the
        // parent at this point. The child opens its own.
        const pid_t child = ::fork();
        // The parent leaves here, also with -1 when the fork failed, which is why callers check
        // for a positive pid.
        if (child != 0) return child;
        LogbookRescue rescue;
        std::string error;
        auto logbook = Logbook::Open(Db(), 0, rescue, error);
        // _exit ends the child without running destructors or exit handlers, so it cannot clear
        // away the parent's temporary folder or go on with the test. The code 2 means that the
        // database did not open, and 1 that the counts were wrong.
        if (!logbook) ::_exit(2);
        const AddSummary summary = logbook->Add({Flights()}, QuickReading());
        ::_exit(summary.added + summary.known == FLIGHTS && summary.unreadable == 0 ? 0 : 1);
    }

    std::int64_t Count(const char* sql) const {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        std::int64_t count = -1;
        // Opened read-only, so polling neither creates nor changes the database. If any step
        // fails, the count stays -1. sqlite3_finalize accepts the statement that is still null,
        // and the handle has to be closed even after a failed open.
        if (sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return count;
    }

    // Every flight once, and the file as SQLite wants it.
    void ExpectEveryFlightOnce() {
        // The check gives a single row "ok" for a sound database and rows describing the problems
        // otherwise.
        EXPECT_EQ(Count("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
        EXPECT_EQ(Count("SELECT count(*) FROM flights"), FLIGHTS);
        // Every flight has its own date, so twelve rows with twelve dates rule out one flight
        // stored twice in the place of another.
        EXPECT_EQ(Count("SELECT count(DISTINCT date) FROM flights"), FLIGHTS);
        EXPECT_EQ(Count("SELECT count(*) FROM files WHERE hash IS NOT NULL"), FLIGHTS);
    }
};

TEST_F(LogbookProcessTest, AnAddKilledMidwayLeavesAConsistentDatabaseTheNextAddCompletes) {
    // The database made first, so that the child's time goes to the flights.
    ASSERT_TRUE(Open());
    // The logbook opened above was a temporary and is closed again, so no connection is open
    // across the fork.
    const pid_t child = StartAdd();
    ASSERT_GT(child, 0);
    // Killed once some flights are in and before all are: in the middle of the add.
    int status = 0;
    std::int64_t kept = 0;
    // Count gives -1 while the database cannot be read, which simply keeps the loop going. waitpid
    // with WNOHANG returns 0 as long as the child runs, so the loop also stops when the child ends
    // by itself.
    while ((kept = Count("SELECT count(*) FROM files")) < 2 &&
           ::waitpid(child, &status, WNOHANG) == 0)
        std::this_thread::yield();
    ::kill(child, SIGKILL);
    // Waits until the child is really gone, so that nothing is written any more while the flights
    // are counted.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the add ended before it was killed";
    // Counted again, because the child may have stored more between the last poll and the kill.
    // SIGKILL cannot be caught, so the child had no chance to finish or undo its work.
    kept = Count("SELECT count(*) FROM flights");
    EXPECT_GE(kept, 2);
    EXPECT_LT(kept, FLIGHTS);

    LogbookRescue rescue;
    auto logbook = Open(&rescue);
    ASSERT_TRUE(logbook);
    EXPECT_EQ(rescue.problem, "");
    EXPECT_EQ(Count("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    const AddSummary summary = logbook->Add({Flights()}, QuickReading());
    EXPECT_EQ(summary.unreadable, 0u);
    // What was stored before the kill is kept and found again: with 5 flights kept, exactly 7 are
    // added.
    EXPECT_EQ(summary.added, std::size_t(FLIGHTS - kept));
    ExpectEveryFlightOnce();
}

TEST_F(LogbookProcessTest, TwoAddsAtOnceKeepEveryFlightOnce) {
    // No database is made beforehand here, so the two children also meet while creating it.
    const pid_t first = StartAdd();
    const pid_t second = StartAdd();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (const pid_t child : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit code 0 means that this child saw twelve flights added or known, whichever of the
        // two stored them.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ExpectEveryFlightOnce();
    EXPECT_EQ(List(*Open()).size(), std::size_t(FLIGHTS));
}

TEST_F(LogbookTest, ReadsWhatTheLogbookShowsOfAFlight) {
    struct Case {
        Launch launch;
        LaunchMethod expected;
    };
    for (const auto& c : std::vector<Case>{{Launch::Winch, LaunchMethod::Winch},
                                           {Launch::Tow, LaunchMethod::Aerotow},
                                           {Launch::Engine, LaunchMethod::SelfLaunch}}) {
        Shape shape;
        shape.launch = c.launch;
        shape.copilot = "Ben Sample";
        // The file is written anew for each launch and read directly, without a logbook or
        // database in between.
        const auto path = WriteFlight("f.igc", shape);
        std::string error;
        const auto flight = ReadLogbookFlight(path, QuickReading(), error);
        ASSERT_TRUE(flight) << error;
        EXPECT_EQ(flight->detectedLaunch, c.expected) << LaunchMethodName(c.expected);
        EXPECT_EQ(IgcDateText(*flight->date), "2026-07-15");
        EXPECT_EQ(flight->pilot, "Anna Example");
        EXPECT_EQ(flight->copilot, "Ben Sample");
        EXPECT_EQ(flight->registration, "D-KX51");
        EXPECT_EQ(flight->competitionId, "K5");
        EXPECT_EQ(flight->gliderType, "Discus 2b");
        ASSERT_TRUE(flight->takeOff && flight->landing);
        // The aircraft moves for 30 minutes; two minutes of tolerance leave room for where
        // take-off and landing are detected.
        EXPECT_NEAR(flight->durationS, 30 * 60, 120);
        EXPECT_EQ(flight->taskName, "Northbound");
        EXPECT_NEAR(flight->taskKm, 37.1, 0.5);
        // 450 fixes of 111 m are about 50 km in a straight line.
        EXPECT_GT(flight->score, 40);
        EXPECT_EQ(flight->scoreRules, "xcontest");
        EXPECT_EQ(flight->hash.size(), 64u);
        // IgcText writes no G record, so the file carries no signature that could be validated.
        EXPECT_NE(flight->seal, "validated");
    }
    // "NIL" (none) and "NKN" (not known) are no one's names.
    for (const std::string none : {"NIL", "nkn", " NIL "}) {
        // The three forms show that case and surrounding spaces make no difference, for the pilot
        // as well as for the second pilot.
        Shape shape;
        shape.copilot = none;
        shape.pilot = none;
        const auto path = WriteFlight("none.igc", shape);
        std::string error;
        const auto flight = ReadLogbookFlight(path, QuickReading(), error);
        ASSERT_TRUE(flight) << error;
        EXPECT_EQ(flight->copilot, "") << none;
        EXPECT_EQ(flight->pilot, "") << none;
    }

    // Places: a waypoint within 2 km by its name, else the coordinates.
    WaypointList waypoints;
    const auto add = [&](const char* name, float lat) {
        auto& w = *waypoints.emplace_back(std::make_unique<CUPWaypoint>());
        // Zeroing comes first because memcpy leaves out the terminator of the name; the zeros
        // behind it end the string. A name must therefore be shorter than its field.
        std::memset(&w, 0, sizeof w);
        std::memcpy(w.name, name, std::strlen(name));
        w.latitude = lat;
        w.longitude = 13.0f;
    };
    // Far lies about 11 km from the fix and is listed first, so PlaceText may not simply take the
    // first waypoint. Home has to be added last, as pop_back later removes it and leaves only Far.
    add("Far", 47.1f);
    add("Home", 47.015f);  // 1.7 km north
    IgcFix fix;
    // The unit is a thousandth of a minute, so a degree counts 60000.
    fix.latitudeMilliMinutes = 47 * 60000;
    fix.longitudeMilliMinutes = 13 * 60000;
    EXPECT_EQ(PlaceText(fix, &waypoints), "Home");
    waypoints.pop_back();
    EXPECT_EQ(PlaceText(fix, &waypoints), "47.00000N 013.00000E");
}

TEST_F(LogbookTest, TheFirstScoreIsMarkedQuickAndKeepsTheRouteOfALongRecording) {
    // Hours of fixes on the ground before a dog-leg flight: the corner is a single fix that
    // every n-th fix of the recording would miss.
    Shape shape;
    // 6000 fixes are 6 h 40 min on the ground, followed by 900 fixes of flight. The corner is fix
    // 400 of the flight and 6400 of the recording, after about 45 km north and before about 55 km
    // east.
    shape.groundFixes = 6000;
    shape.flightMinutes = 60;
    shape.eastFromFix = 400;
    const auto path = WriteFlight("long.igc", shape);
    std::string error;
    auto flight = ReadLogbookFlight(path, QuickReading(), error);
    ASSERT_TRUE(flight) << error;
    EXPECT_TRUE(flight->scoreQuick);

    IgcFlightReader reader;
    reader.Feed(IgcText(shape));
    // Scores the same text with default options instead of the 0.2 s limit. `optimal` has to hold,
    // or this would be no yardstick for the quick score, which must come within a thousandth of
    // it.
    const FlightScore full = ScoreFlight(reader.Finish(), {});
    ASSERT_TRUE(full.optimal);
    EXPECT_NEAR(flight->score, full.best.score, full.best.score * 0.001);

    // The flight scored in full replaces the quick score.
    auto logbook = Open();
    ASSERT_EQ(logbook->Add({path}, QuickReading()).added, 1u);
    ASSERT_TRUE(logbook->SetScore(flight->hash, full, error)) << error;
    flight = List(*logbook).front();
    EXPECT_FALSE(flight->scoreQuick);
    // Compared exactly: the numbers must come back from the database without rounding.
    EXPECT_EQ(flight->score, full.best.score);
    EXPECT_EQ(flight->scoreKm, full.best.distanceKm);
    EXPECT_FALSE(logbook->SetScore(std::string(64, '0'), full, error));
}

// Sets only what the currency and totals tests look at and leaves the other fields at their
// defaults. 0 minutes makes a flight that never took off.
LogbookFlight Flown(const char* date, int minutes, LaunchMethod launch, bool training = false) {
    LogbookFlight flight;
    flight.date = ParseDateText(date);
    flight.durationS = minutes * 60;
    flight.detectedLaunch = launch;
    flight.notes.training = training;
    return flight;
}

TEST(LogbookCurrency, EachRuleSaysUntilWhenItHoldsOrWhatIsMissing) {
    constexpr auto W = LaunchMethod::Winch;
    std::vector<LogbookFlight> flights;
    // 13 winch launches of an hour in 2026, 2 training flights in 2024 and 2025, an old aerotow.
    for (int day = 1; day <= 13; ++day)
        flights.push_back(Flown(FormatText("2026-05-%02d", day).c_str(), 60, W));
    flights.push_back(Flown("2025-03-10", 30, W, true));
    flights.push_back(Flown("2024-08-31", 30, W, true));
    flights.push_back(Flown("2020-06-01", 60, LaunchMethod::Aerotow));
    // If this entry counted as a launch, the passenger rule on 2026-06-01 would hold until 9
    // August instead of 8 August.
    flights.push_back(Flown("2026-05-20", 0, LaunchMethod::Unknown));  // never took off

    // `until` is the last day a rule holds. The training flight of 2024-08-31 leaves the 24 months
    // on 2026-08-31, so PIC holds until the 30th. Three launches within 90 days hang on the one of
    // 11 May 2026, which gives 2026-08-08. Five winch launches within 24 months hang on the one of
    // 9 May, which gives 2028-05-08.
    struct Expected {
        const char* name;
        bool met;
        const char* missing;
        const char* until;
    };
    // A rule that is met has a date and nothing missing; one that is not met says what is missing
    // and has no date.
    const auto check = [&](const char* today, const std::vector<Expected>& expected) {
        SCOPED_TRACE(today);
        const auto rules = CheckCurrency(flights, *ParseDateText(today));
        ASSERT_EQ(rules.size(), expected.size());
        for (std::size_t i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i].name, expected[i].name);
            EXPECT_EQ(rules[i].met, expected[i].met) << rules[i].name;
            EXPECT_EQ(rules[i].missing, expected[i].missing) << rules[i].name;
            EXPECT_EQ(rules[i].holdsUntil ? IgcDateText(*rules[i].holdsUntil) : "",
                      expected[i].until)
                << rules[i].name;
        }
    };
    // 15 launches in 24 months and both training flights: current until the older training
    // flight leaves the window; passengers need launches in the last 90 days.
    check("2026-06-01", {{"PIC", true, "", "2026-08-30"},
                         {"passengers", true, "", "2026-08-08"},
                         {"aerotow", false, "5 aerotow launches", ""},
                         {"winch", true, "", "2028-05-08"}});
    // The training flight of 2024-08-31 has dropped out, which leaves 14 of 15 launches and one of
    // two training flights. The latest launch, on 13 May, is more than 90 days back, so passengers
    // need all three again.
    check("2026-09-01", {{"PIC", false, "1 launch, 1 training flight", ""},
                         {"passengers", false, "3 launches as PIC", ""},
                         {"aerotow", false, "5 aerotow launches", ""},
                         {"winch", true, "", "2028-05-08"}});
    // Only the flights of 11 to 13 May 2026 are within 24 months.
    check("2028-05-10", {{"PIC", false, "2:00 h as PIC, 12 launches, 2 training flights", ""},
                         {"passengers", false, "3 launches as PIC", ""},
                         {"aerotow", false, "5 aerotow launches", ""},
                         {"winch", false, "2 winch launches", ""}});
}

TEST(LogbookTotals, AddUpByYearAndGlider) {
    std::vector<LogbookFlight> flights = {Flown("2025-04-01", 90, LaunchMethod::Winch),
                                          Flown("2026-04-01", 60, LaunchMethod::Aerotow),
                                          Flown("2026-05-01", 30, LaunchMethod::Unknown)};
    flights[2].notes.launch = LaunchMethod::Winch;  // the pilot's word over the fixes
    flights[0].registration = flights[1].registration = "D-1234";
    flights[2].registration = "D-KX51";
    flights[1].scoreKm = 120.5;
    // The years come in rising order, so index 1 is 2026, whose 60 and 30 minutes make 90.
    const auto years = LogbookTotals(flights, TotalsBy::Year);
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[1].key, "2026");
    EXPECT_EQ(years[1].flights, 2u);
    EXPECT_EQ(years[1].seconds, 90 * 60);
    EXPECT_EQ(years[1].launches[std::size_t(LaunchMethod::Winch)], 1u);
    EXPECT_EQ(years[1].launches[std::size_t(LaunchMethod::Aerotow)], 1u);
    EXPECT_DOUBLE_EQ(years[1].km, 120.5);
    const auto gliders = LogbookTotals(flights, TotalsBy::Glider);
    ASSERT_EQ(gliders.size(), 2u);
    EXPECT_EQ(gliders[0].key, "D-1234");
    // The 90 and 60 minutes of two different years add up under one glider.
    EXPECT_EQ(gliders[0].seconds, 150 * 60);
    EXPECT_EQ(LogbookTotals(flights, TotalsBy::All).at(0).flights, 3u);
}

TEST(LogbookCsv, QuotesWhatSpreadsheetsWouldSplit) {
    LogbookFlight flight = Flown("2026-07-15", 75, LaunchMethod::Aerotow);
    flight.pilot = "Zoë \"Zed\" Müller";
    flight.notes.remarks = "wave, then\nridge";
    flight.registration = "D-KX51";
    const std::string csv = LogbookCsv({flight});
    const std::size_t headerEnd = csv.find("\r\n");
    EXPECT_EQ(csv.substr(0, 32), "date,pilot,second pilot,glider t");
    const std::string row = csv.substr(headerEnd + 2);
    // The 44 counts bytes, with two each for ë and ü in UTF-8. A field that contains quotes is put
    // in quotes, and its own quotes are doubled.
    EXPECT_EQ(row.substr(0, 44), "2026-07-15,\"Zoë \"\"Zed\"\" Müller\",,,D-KX51,,");
    EXPECT_NE(row.find(",1:15,aerotow,"), std::string::npos);
    // A comma or a line break also puts a field in quotes. The bare \n stays inside the field,
    // while the row itself ends with \r\n.
    EXPECT_NE(row.find(",\"wave, then\nridge\","), std::string::npos);
    EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
}

TEST(LogbookDates, ParsesOnlyCalendarDays) {
    // 2028 is a leap year and 2026 is not. The other rejected texts include a month 13, a month of
    // one digit, and a two-digit year with a letter at the end.
    EXPECT_TRUE(ParseDateText("2028-02-29"));
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "26-01-01x", ""})
        EXPECT_FALSE(ParseDateText(bad)) << bad;
}

}  // namespace
