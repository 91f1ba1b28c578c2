// The logbook's SQLite database: opening with its rescue, the migrations, adding files and the
// pilot's notes with their plain text copy.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/files/atomic_file.h"
#include "core/flights/flight_figures.h"
#include "logbook.h"

namespace {

// "VTML": marks the database as ours, so that another program's file is never taken for it.
constexpr int APPLICATION_ID = 0x56544D4C;
// Another connection's write waits this long before it counts as a failure.
constexpr int BUSY_TIMEOUT_MS = 10000;
// First line of the notes file. ImportNotes compares it whole and takes nothing back from a file
// that starts differently, so a changed text here cuts the program off from the notes files
// already written.
constexpr std::string_view NOTES_HEADER = "VTMConnect logbook notes 1";

// One schema step. `version` is the user_version the database has once the step is applied, and
// `sql` may hold several statements, since Exec runs them all.
struct Migration {
    int version;
    const char* sql;
};

// Each release appends its step; a step never changes once released.
constexpr Migration MIGRATIONS[] = {
    {1,
     "PRAGMA application_id = 1448365388;"
     "CREATE TABLE migrations(version INTEGER PRIMARY KEY, applied_at INTEGER NOT NULL);"
     "CREATE TABLE flights(hash TEXT PRIMARY KEY, path TEXT NOT NULL, replaces TEXT,"
     " date TEXT, pilot TEXT NOT NULL, copilot TEXT NOT NULL, glider_type TEXT NOT NULL,"
     " registration TEXT NOT NULL, competition_id TEXT NOT NULL, take_off INTEGER,"
     " landing INTEGER, take_off_place TEXT NOT NULL, landing_place TEXT NOT NULL,"
     " duration_s INTEGER NOT NULL, launch TEXT NOT NULL, score_rules TEXT NOT NULL,"
     " score REAL NOT NULL, score_km REAL NOT NULL, score_optimal INTEGER NOT NULL,"
     " task_name TEXT NOT NULL, task_km REAL NOT NULL, seal TEXT NOT NULL);"
     "CREATE INDEX flights_replaces ON flights(replaces);"
     // The files seen: an unchanged file (size and time) is not read again; hash is NULL for
     // a file that held no flight.
     "CREATE TABLE files(path TEXT PRIMARY KEY, size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL,"
     " hash TEXT);"
     "CREATE TABLE notes(hash TEXT PRIMARY KEY, remarks TEXT NOT NULL, launch TEXT NOT NULL,"
     " training INTEGER NOT NULL, passenger TEXT NOT NULL);"
     "CREATE TABLE folders(path TEXT PRIMARY KEY);"},
    // The pilot and second pilot as the pilot corrected them; NULL: as the file's H records.
    {2, "ALTER TABLE notes ADD COLUMN pilot TEXT; ALTER TABLE notes ADD COLUMN copilot TEXT;"},
    // Whether the score is the quick first one (all were until now), and the list's order kept
    // in an index, so that thousands of flights are listed without being sorted first.
    {3,
     "ALTER TABLE flights ADD COLUMN score_quick INTEGER NOT NULL DEFAULT 1;"
     "CREATE INDEX flights_list ON flights(date DESC, take_off DESC, hash);"},
};
// Ties the table to the constant in the header: CheckOurs turns away versions above
// LOGBOOK_SCHEMA_VERSION, so a step added without raising it would make the program reject its own
// database at the next opening.
static_assert(std::size(MIGRATIONS) == LOGBOOK_SCHEMA_VERSION);
// The first migration has to spell the id in decimal inside its SQL text. This keeps that number
// and the hex constant that CheckOurs compares with from drifting apart.
static_assert(APPLICATION_ID == 1448365388);

// sqlite3_close_v2 puts off the real closing until the last statement of the connection is
// finalized, so the order in which the two go away does not matter.
struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

// A prepared statement, finalized when it goes out of scope.
class Statement {
public:
    // Compiles the first statement in `sql` and no more; texts with several go through Exec. A
    // failed compile leaves stmt_ null, which Step turns into SQLITE_ERROR, so callers find out at
    // the first step and need no check of their own here.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, which is needed
    // because callers bind temporaries: the DateText result in InsertFlight is gone before the
    // statement runs.
    Statement& Bind(int i, std::string_view text) {
        sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Callers cast bool and int to std::int64_t themselves: a plain int converts equally well to
    // this overload and to the double one, and the call would be ambiguous.
    Statement& Bind(int i, std::int64_t value) {
        sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    Statement& Bind(int i, double value) {
        sqlite3_bind_double(stmt_, i, value);
        return *this;
    }
    // No value is stored as NULL, not as 0, which would be a time of day like any other.
    // OptionalInt reads it back as no value.
    Statement& Bind(int i, std::optional<std::int32_t> value) {
        if (value) return Bind(i, std::int64_t(*value));
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // NULL when there is no text.
    Statement& BindOptionalText(int i, const std::optional<std::string>& text) {
        if (text) return Bind(i, std::string_view(*text));
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // For statements that return no rows. One that yields a row gives SQLITE_ROW and counts as
    // failed here.
    bool Run() { return Step() == SQLITE_DONE; }

    // Copies the column, as SQLite's pointer holds only until the next step. The byte count is
    // asked for after the text, so that it is the length of the UTF-8 form. NULL becomes an empty
    // string; where the difference counts, use OptionalText.
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(stmt_, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  std::size_t(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    // The NULL test has to come first: reading a column can convert it, and SQLite does not define
    // its type after that. OptionalText keeps the same order.
    std::optional<std::int32_t> OptionalInt(int column) const {
        if (IsNull(column)) return std::nullopt;
        return std::int32_t(Int(column));
    }
    std::optional<std::string> OptionalText(int column) const {
        if (IsNull(column)) return std::nullopt;
        return Text(column);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Copied into a string at once, because the next call on the connection may overwrite SQLite's
// message.
std::string ErrorOf(sqlite3* db) {
    return sqlite3_errmsg(db);
}

// Runs the statements in `sql` one after the other and stops at the first that fails; those before
// it stay done unless a transaction around them is rolled back. The message belongs to SQLite and
// goes back through sqlite3_free, which accepts null.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : ErrorOf(db);
    sqlite3_free(message);
    return false;
}

// One write transaction, rolled back unless committed. IMMEDIATE takes the write lock at once, so
// two writers queue on the busy timeout instead of one failing at its first write.
class WriteTransaction {
public:
    // A failed BEGIN does not throw. Callers must ask Open() before they write, since without a
    // transaction each statement would commit by itself.
    explicit WriteTransaction(sqlite3* db) : db_(db) {
        open_ = Exec(db_, "BEGIN IMMEDIATE", error_);
    }
    // This is what lets the methods below simply return on an error: whatever was written since
    // BEGIN is undone as the object goes out of scope.
    ~WriteTransaction() {
        if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool Open() const { return open_; }
    const std::string& Error() const { return error_; }
    // open_ is cleared first so that the destructor does not roll back after a commit. When COMMIT
    // fails the transaction can still be open, and the next BEGIN on this connection would be
    // refused, so it is rolled back here. `error` keeps the message of the COMMIT, as the rollback
    // reports none.
    bool Commit(std::string& error) {
        open_ = false;
        return Exec(db_, "COMMIT", error) ||
               (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr), false);
    }

private:
    sqlite3* db_;
    bool open_ = false;
    std::string error_;
};

// No date gives an empty text, which the NULLIF in InsertFlight stores as NULL.
std::string DateText(const std::optional<IgcDate>& date) {
    return date ? IgcDateText(*date) : std::string();
}

// --- The notes file: one line per remembered folder and per flight with notes ------------------

std::string Escaped(std::string_view text) {
    // Tabs separate the fields and line feeds the lines, so neither may appear raw in a value. The
    // backslash is doubled so that Unescaped can tell a typed backslash followed by "t" from an
    // escaped tab. Bytes of UTF-8 characters beyond ASCII pass through unchanged, as they never
    // equal one of these four.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Undoes Escaped from left to right, taking the character after a backslash together with it. Two
// backslashes and an "n" thus give one backslash and a plain "n", not a line feed.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to join with and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // An unknown escape yields the character itself, which also covers the doubled backslash.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// A name the pilot may or may not have set: "" when not set, else "=" and the name, so that a
// second pilot set to none differs from one as the file has it.
std::string OptionalField(const std::optional<std::string>& text) {
    // Not set gives "", set to an empty name gives "=", and any other name follows the "=" in
    // escaped form. ParseOptionalField relies on that first character alone.
    return text ? "=" + Escaped(*text) : std::string();
}

std::optional<std::string> ParseOptionalField(std::string_view field) {
    if (field.empty() || field[0] != '=') return std::nullopt;
    return Unescaped(field.substr(1));
}

// Splits at every tab and keeps empty fields, so an empty line still gives one field and fields[0]
// can be read without a check. A tab at the end gives a last empty field: a notes line whose
// second pilot is not set ends that way and still counts eight. The views point into `line` and
// must not outlive its text.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        // With no tab left the count is npos, and substr then takes the rest of the line.
        fields.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
        if (tab == std::string_view::npos) return fields;
        at = tab + 1;
    }
}

// Returns nothing on success and the reason when the database itself could not be renamed.
// `keptAs` is filled in before the rename is tried, so it says nothing about success.
std::optional<std::string> MoveAside(const std::filesystem::path& file, std::time_t now,
                                     std::filesystem::path& keptAs) {
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".unreadable-%Y%m%d-%H%M%S", &local);
    std::string name = file.filename().string() + stamp;
    // rename would silently replace a file of the same name, so a free one is looked for: first
    // the bare stamp, then "-2", "-3" and so on. symlink_status makes a link count as taken even
    // when its target is gone.
    for (int n = 2;
         std::filesystem::exists(std::filesystem::symlink_status(file.parent_path() / name)); ++n) {
        name = file.filename().string() + stamp + "-" + std::to_string(n);
    }
    keptAs = file.parent_path() / name;
    std::error_code error;
    std::filesystem::rename(file, keptAs, error);
    if (error) return error.message();
    // The log of a database belongs to it: left behind, it would be replayed into the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        // The log files get the new name with the same suffix, because SQLite looks for a
        // database's log under the database's own name plus "-wal".
        std::filesystem::path log = file;
        log += suffix;
        std::filesystem::path logKept = keptAs;
        logKept += suffix;
        if (std::filesystem::exists(std::filesystem::symlink_status(log)))
            std::filesystem::rename(log, logKept, error);
    }
    return std::nullopt;
}

// What a look at the file found: `problem` when it is no database this program can use (moved
// aside then), `error` when it could not be looked at now (busy, unreadable; left as it is).
struct Check {
    // At most one of the two is set, and both empty means the database can be used. Open moves the
    // file aside only for `problem`; with `error` it gives up and leaves the file in place.
    std::string problem;
    std::string error;
};

// A failed read blames the file only for what SQLite finds in it.
Check Failed(sqlite3* db) {
    // Has to be called straight after the failed call, as it reads the connection's latest error.
    // A lock or an I/O error lands in `error`, so a good logbook that is merely busy is not moved
    // away and rebuilt.
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return {ErrorOf(db), {}};
    return {{}, ErrorOf(db)};
}

Check CheckOurs(sqlite3* db) {
    // One statement for all three values, so they come from the same state of the file even while
    // another connection is setting it up.
    Statement check(db,
                    "SELECT (SELECT application_id FROM pragma_application_id),"
                    " (SELECT user_version FROM pragma_user_version),"
                    " (SELECT count(*) FROM sqlite_schema)");
    // Opening a file does not read it yet, so one that is no database at all shows itself here, as
    // SQLITE_NOTADB.
    if (check.Step() != SQLITE_ROW) return Failed(db);
    const std::int64_t application = check.Int(0), version = check.Int(1), tables = check.Int(2);
    // A file just made has id 0, version 0 and no tables, and passes as new. Id 0 with three
    // tables, or with no table but version 5, belongs to someone else. With our id the other two
    // values are not looked at here.
    if (application != APPLICATION_ID && (tables > 0 || version != 0))
        return {"another program's database", {}};
    // Asked after the id, because another program's version number means nothing to us. An older
    // version passes and is brought up by Migrate.
    if (version > LOGBOOK_SCHEMA_VERSION)
        return {
            "written by a newer version of the program (schema " + std::to_string(version) + ")",
            {}};
    // The check returns the single row "ok" or one row per finding; the first finding is enough to
    // give up on the file.
    Statement quick(db, "PRAGMA quick_check");
    if (quick.Step() != SQLITE_ROW) return Failed(db);
    if (quick.Text(0) != "ok") return {"damaged: " + quick.Text(0), {}};
    return {};
}

// Switching a new file to WAL needs it to itself, and SQLite answers "locked" at once instead of
// waiting: another connection opening it at the same moment (the window and vtm) is waited out
// here, up to the busy time-out.
bool SwitchToWal(sqlite3* db, std::string& error) {
    constexpr int RETRY_MS = 10;
    // `waited` adds up the sleeps alone: steps of 10 ms up to 10000 ms make at most 1000 of them.
    for (int waited = 0;; waited += RETRY_MS) {
        if (Exec(db, "PRAGMA journal_mode = WAL", error)) {
            // An earlier round may have left its "locked" message behind, and Connect's caller
            // takes a text in `error` for a failure.
            error.clear();
            return true;
        }
        // The low byte is the primary code, so extended forms of busy count too:
        // SQLITE_BUSY_RECOVERY is 261, and 261 & 0xff is 5, SQLITE_BUSY. Other errors end the wait
        // at once.
        if ((sqlite3_errcode(db) & 0xff) != SQLITE_BUSY || waited >= BUSY_TIMEOUT_MS) return false;
        sqlite3_sleep(RETRY_MS);
    }
}

// Opens the database at `path` (made when missing) into `db` and checks that it is ours before
// anything is written: the log mode is written into the file's header.
Check Connect(const std::filesystem::path& path, Db& db) {
    sqlite3* raw = nullptr;
    // A connection is used by one thread at a time: no lock around each column read.
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Taken over before the result is looked at, as SQLite hands out a connection even when
    // opening fails, and that one must be closed as well. It is null only when there was no memory
    // for it.
    db.reset(raw);
    if (opened != SQLITE_OK) return {{}, raw ? ErrorOf(raw) : "out of memory"};
    // Set before CheckOurs, so that its reads already wait for another connection's lock.
    sqlite3_busy_timeout(raw, BUSY_TIMEOUT_MS);
    Check check = CheckOurs(raw);
    if (!check.problem.empty() || !check.error.empty()) return check;
    if (!SwitchToWal(raw, check.error)) return check;
    // This setting belongs to the connection and not to the file, so it is made at every opening.
    // In WAL mode NORMAL may lose the latest commits in a power cut but does not damage the
    // database.
    Exec(raw, "PRAGMA synchronous = NORMAL", check.error);
    return check;
}

}  // namespace

// These words are stored in the database and in the notes file. A changed word would make the old
// entries unknown to ParseLaunchMethod, and its callers here would then read them as Unknown.
const char* LaunchMethodName(LaunchMethod method) {
    switch (method) {
        case LaunchMethod::Aerotow:
            return "aerotow";
        case LaunchMethod::Winch:
            return "winch";
        case LaunchMethod::SelfLaunch:
            return "self-launch";
        case LaunchMethod::Bungee:
            return "bungee";
        case LaunchMethod::Car:
            return "car";
        case LaunchMethod::Unknown:
            break;
    }
    return "";
}

// The reverse of LaunchMethodName, "" included. No value means a word that is not one of ours,
// which is different from Unknown; the callers in this file treat both as Unknown.
std::optional<LaunchMethod> ParseLaunchMethod(std::string_view name) {
    if (name.empty()) return LaunchMethod::Unknown;
    for (const LaunchMethod method : LAUNCH_METHODS)
        if (name == LaunchMethodName(method)) return method;
    return std::nullopt;
}

std::string LogbookRescueMessage(const std::filesystem::path& path, const LogbookRescue& rescue) {
    if (rescue.problem.empty()) return {};
    const std::string kept = rescue.moveError.empty()
                                 ? "it was kept as " + rescue.keptAs.string()
                                 : "it could not be moved aside (" + rescue.moveError + ")";
    return "The logbook " + path.string() + " could not be opened (" + rescue.problem + "); " +
           kept + " and the logbook is rebuilt from the IGC folders and the notes in " +
           LogbookNotesPath(path).string() + ".";
}

// Only the last extension is dropped: "logbook.sqlite" gives "logbook-notes.txt" in the same
// folder.
std::filesystem::path LogbookNotesPath(const std::filesystem::path& database) {
    return database.parent_path() / (database.stem().string() + "-notes.txt");
}

// The connection and the notes file that goes with it. notesPath must be set before Migrate, which
// reads the file when the database is new.
struct Logbook::Impl {
    Db db;
    std::filesystem::path notesPath;

    // Applies the migrations the database lacks; true when it was new.
    bool Migrate(bool& created, std::string& error);
    // Runs inside Migrate's transaction, so an import that stops halfway leaves nothing behind.
    bool ImportNotes(std::string& error);
    // Reads the tables over the same connection and so sees changes not committed yet. Add and
    // SetNotes depend on that: they write the file first and commit after.
    bool WriteNotes(std::string& error);
    // Inside a write transaction.
    bool InsertFlight(const LogbookFlight& flight, const std::string& replaces);
    // A null `hash` records a file that holds no flight.
    bool RememberFile(const std::string& path, std::int64_t size, std::int64_t mtime,
                      const std::string* hash);
};

// All missing steps, their version numbers and the import of the notes form one transaction.
// SQLite rolls back table changes and user_version like any other write, so a failure leaves the
// file at the version it had.
bool Logbook::Impl::Migrate(bool& created, std::string& error) {
    WriteTransaction transaction(db.get());
    if (!transaction.Open()) {
        error = transaction.Error();
        return false;
    }
    // Read inside the transaction: another connection may have migrated in the meantime.
    Statement version(db.get(), "SELECT user_version FROM pragma_user_version");
    if (version.Step() != SQLITE_ROW) {
        error = ErrorOf(db.get());
        return false;
    }
    const std::int64_t current = version.Int(0);
    created = current == 0;
    for (const Migration& step : MIGRATIONS) {
        // At version 1 the first step is skipped and 2 and 3 run; at 0 all three run; at 3 none
        // does.
        if (step.version <= current) continue;
        if (!Exec(db.get(), step.sql, error)) return false;
        // The first step creates this table, so it exists by the time any step is recorded.
        Statement applied(db.get(), "INSERT INTO migrations(version, applied_at) VALUES(?1, ?2)");
        if (!applied.Bind(1, std::int64_t(step.version))
                 .Bind(2, std::int64_t(std::time(nullptr)))
                 .Run()) {
            error = ErrorOf(db.get());
            return false;
        }
        // PRAGMA takes no parameter; the number is the program's own constant.
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(step.version);
        if (!Exec(db.get(), setVersion.c_str(), error)) return false;
    }
    // Comes after the loop because the import fills the pilot and copilot columns, which the
    // second step adds. If it fails, the version stays 0 and the next opening starts over, import
    // included.
    if (created && !ImportNotes(error)) return false;
    return transaction.Commit(error);
}

bool Logbook::Impl::ImportNotes(std::string& error) {
    const auto text = ReadWholeFile(notesPath);
    if (!text) return true;  // no notes yet, or none readable: nothing to take back
    std::string_view rest = *text;
    bool first = true;
    // Takes one line per round; a last line without a line feed is read too. Lines of an unknown
    // kind or with an unexpected number of fields are passed over, and the import goes on.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (first) {
            first = false;
            if (line != NOTES_HEADER) return true;  // not our notes file: left alone
            continue;
        }
        const auto fields = Fields(line);
        if (fields[0] == "folder" && fields.size() == 2) {
            // A folder listed twice is no failure, the second line simply changes nothing.
            Statement folder(db.get(), "INSERT OR IGNORE INTO folders(path) VALUES(?1)");
            if (!folder.Bind(1, Unescaped(fields[1])).Run()) {
                error = ErrorOf(db.get());
                return false;
            }
        } else if (fields[0] == "notes" && (fields.size() == 6 || fields.size() == 8)) {
            // Lines of six fields were written before the names could be corrected.
            Statement notes(db.get(),
                            "INSERT OR REPLACE INTO notes(hash, remarks, launch, training,"
                            " passenger, pilot, copilot) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            // Guards the two accesses below: a line of six fields has no fields[6] or fields[7],
            // and its names stay as the file has them.
            const bool names = fields.size() == 8;
            const auto launch = ParseLaunchMethod(fields[3]).value_or(LaunchMethod::Unknown);
            // The flight itself need not be in the database yet. Notes are kept by hash, and
            // Flights joins them once the folders have been added again.
            if (!notes.Bind(1, fields[1])
                     .Bind(2, Unescaped(fields[2]))
                     .Bind(3, std::string_view(LaunchMethodName(launch)))
                     .Bind(4, std::int64_t(fields[4] == "1"))
                     .Bind(5, Unescaped(fields[5]))
                     .BindOptionalText(6, names ? ParseOptionalField(fields[6]) : std::nullopt)
                     .BindOptionalText(7, names ? ParseOptionalField(fields[7]) : std::nullopt)
                     .Run()) {
                error = ErrorOf(db.get());
                return false;
            }
        }
    }
    return true;
}

// Writes the whole file anew from the two tables each time. Both are read in a fixed order, so the
// same content gives the same file.
bool Logbook::Impl::WriteNotes(std::string& error) {
    std::string text(NOTES_HEADER);
    text += '\n';
    Statement folders(db.get(), "SELECT path FROM folders ORDER BY path");
    while (folders.Step() == SQLITE_ROW) text += "folder\t" + Escaped(folders.Text(0)) + '\n';
    Statement notes(db.get(),
                    "SELECT hash, remarks, launch, training, passenger, pilot, copilot FROM notes"
                    " ORDER BY hash");
    while (notes.Step() == SQLITE_ROW) {
        // The field order is the one ImportNotes expects. The hash and the launch word go out
        // unescaped, being hex digits and one of the fixed names, while free text passes through
        // Escaped or OptionalField.
        text += "notes\t" + notes.Text(0) + '\t' + Escaped(notes.Text(1)) + '\t' + notes.Text(2) +
                '\t' + (notes.Int(3) ? "1" : "0") + '\t' + Escaped(notes.Text(4)) + '\t' +
                OptionalField(notes.OptionalText(5)) + '\t' + OptionalField(notes.OptionalText(6)) +
                '\n';
    }
    if (WriteFileAtomically(notesPath, text)) return true;
    error = "cannot write " + notesPath.string() + ": " + std::strerror(errno);
    return false;
}

// Stores what the file shows, not the pilot's notes, which have a table of their own. The hash is
// the primary key and this is a plain INSERT, so a flight already there makes it fail; Add looks
// for it first. An empty `replaces` becomes NULL: no earlier version.
bool Logbook::Impl::InsertFlight(const LogbookFlight& f, const std::string& replaces) {
    Statement insert(
        db.get(),
        "INSERT INTO flights(hash, path, replaces, date, pilot, copilot, glider_type, registration,"
        " competition_id, take_off, landing, take_off_place, landing_place, duration_s, launch,"
        " score_rules, score, score_km, score_optimal, task_name, task_km, seal, score_quick)"
        " VALUES(?1, ?2, NULLIF(?3, ''), NULLIF(?4, ''), ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13,"
        " ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)");
    insert.Bind(1, f.hash).Bind(2, f.path).Bind(3, replaces).Bind(4, DateText(f.date));
    insert.Bind(5, f.pilot).Bind(6, f.copilot).Bind(7, f.gliderType).Bind(8, f.registration);
    insert.Bind(9, f.competitionId).Bind(10, f.takeOff).Bind(11, f.landing);
    insert.Bind(12, f.takeOffPlace).Bind(13, f.landingPlace).Bind(14, std::int64_t(f.durationS));
    // The detected launch and not Launch(), so that the pilot's own choice stays in the notes and
    // can be taken back later.
    insert.Bind(15, std::string_view(LaunchMethodName(f.detectedLaunch))).Bind(16, f.scoreRules);
    insert.Bind(17, f.score).Bind(18, f.scoreKm).Bind(19, std::int64_t(f.scoreOptimal));
    insert.Bind(20, f.taskName).Bind(21, f.taskKm).Bind(22, f.seal);
    insert.Bind(23, std::int64_t(f.scoreQuick));
    return insert.Run();
}

// One row per path: a file that changed replaces its old size, time and hash.
bool Logbook::Impl::RememberFile(const std::string& path, std::int64_t size, std::int64_t mtime,
                                 const std::string* hash) {
    Statement file(
        db.get(),
        "INSERT OR REPLACE INTO files(path, size, mtime_ns, hash) VALUES(?1, ?2, ?3, ?4)");
    file.Bind(1, path).Bind(2, size).Bind(3, mtime);
    // A parameter that is never bound is NULL in SQLite, which is just what a file without a
    // flight needs.
    if (hash) file.Bind(4, *hash);
    return file.Run();
}

Logbook::Logbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here and not in the header, because destroying the unique_ptr needs the complete Impl.
Logbook::~Logbook() = default;

// Connects, moves an unusable file aside and connects once more, then migrates. Only one rescue is
// tried: a problem with the fresh file ends in an error.
std::unique_ptr<Logbook> Logbook::Open(const std::filesystem::path& path, std::time_t now,
                                       LogbookRescue& rescue, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->notesPath = LogbookNotesPath(path);
    rescue = {};
    Check check = Connect(path, impl->db);
    if (!check.problem.empty()) {
        rescue.problem = check.problem;
        // Closed before the move, so that this connection no longer holds the old file and its log
        // while they are renamed.
        impl->db.reset();
        if (const auto moveError = MoveAside(path, now, rescue.keptAs)) {
            rescue.moveError = *moveError;
            error = "cannot open the logbook " + path.string() + ": " + rescue.problem;
            return nullptr;
        }
        check = Connect(path, impl->db);
    }
    if (!check.problem.empty() || !check.error.empty()) {
        // At most one of the two texts is set, so joining them gives the one that applies.
        error = "cannot open the logbook " + path.string() + ": " + check.problem + check.error;
        return nullptr;
    }
    bool created = false;
    if (!impl->Migrate(created, error)) {
        error = "cannot set up the logbook " + path.string() + ": " + error;
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<Logbook> logbook(new Logbook(std::move(impl)));
    // True for any database made just now, be it the first start or after a rescue.
    logbook->rebuilding_ = created;
    return logbook;
}

namespace {

// Ignores case, as in ".IGC". Add asks this only for files found in folders; a file named directly
// is read whatever its extension.
bool IsIgcName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".igc";
}

}  // namespace

// First turns the folders into a list of files, then handles each file in a transaction of its
// own. One bad file is reported and passed over without undoing those added before it.
AddSummary Logbook::Add(const std::vector<std::filesystem::path>& paths,
                        const FlightReadOptions& options) {
    AddSummary summary;
    sqlite3* db = impl_->db.get();
    const auto fail = [&](const std::string& path, const std::string& why) {
        ++summary.unreadable;
        summary.problems.push_back(path + ": " + why);
    };

    std::vector<std::filesystem::path> files;
    for (const auto& named : paths) {
        std::error_code error;
        // A path that does not exist is no directory either. It goes into the file list, where the
        // stat below reports why.
        if (!std::filesystem::is_directory(named, error)) {
            files.push_back(named);
            continue;
        }
        // Made absolute so that the remembered folder does not depend on the directory the program
        // was started in.
        const std::filesystem::path folder = std::filesystem::absolute(named, error);
        {
            // The block ends the transaction, and with it the write lock, before the folder is
            // searched.
            WriteTransaction transaction(db);
            Statement remember(db, "INSERT OR IGNORE INTO folders(path) VALUES(?1)");
            std::string why;
            // For a folder remembered before, the insert changes no row and the notes file is not
            // rewritten. For a new one the file is written before the commit, as in SetNotes.
            if (!transaction.Open() ||
                !remember.Bind(1, folder.lexically_normal().string()).Run() ||
                (sqlite3_changes(db) > 0 && !impl_->WriteNotes(why)) || !transaction.Commit(why)) {
                // Noted as a problem but not counted as unreadable: the folder's files are still
                // looked for and added.
                summary.problems.push_back(named.string() + ": cannot be remembered: " +
                                           (why.empty() ? ErrorOf(db) : why));
            }
        }
        std::vector<std::filesystem::path> found;
        for (std::filesystem::recursive_directory_iterator
                 it(named, std::filesystem::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && IsIgcName(it->path())) found.push_back(it->path());
        }
        // An error ends the walk. It counts once for the folder, and the files found up to then
        // are still added.
        if (error) fail(named.string(), error.message());
        // Directory order is arbitrary. Sorted, the same folder gives the same result each time,
        // for instance which of two copies lends the flight its path.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }

    for (const auto& named : files) {
        std::error_code error;
        const std::string path =
            std::filesystem::absolute(named, error).lexically_normal().string();
        struct stat info {};
        // Size and time are taken before the file is read. If it is written to in the meantime,
        // the remembered values no longer match and the next Add reads it again.
        if (::stat(path.c_str(), &info) != 0) {
            fail(named.string(), std::strerror(errno));
            continue;
        }
        const std::int64_t size = info.st_size;
        // Whole nanoseconds, so that two writes within one second can still be told apart. The
        // cast comes before the multiplication to make it 64-bit.
        const std::int64_t mtime =
            std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        std::optional<std::string> previousHash;  // of the file's last version at this path
        {
            // In a block of its own so that the statement is finalized, and its read of the
            // database over, before the flight is read and the write transaction begins.
            Statement seen(db, "SELECT size, mtime_ns, hash FROM files WHERE path = ?1");
            if (seen.Bind(1, path).Step() == SQLITE_ROW) {
                if (seen.Int(0) == size && seen.Int(1) == mtime) {
                    if (seen.IsNull(2))
                        fail(named.string(), "held no flight when it was read before");
                    else
                        ++summary.known;
                    continue;
                }
                // Reached only when the file at this path has changed since. One that held no
                // flight has no old version to replace.
                if (!seen.IsNull(2)) previousHash = seen.Text(2);
            }
        }

        ++summary.read;
        std::string why;
        // Reading, hashing and scoring happen before the transaction is opened, so other
        // connections are not kept waiting for the write lock meanwhile.
        const auto flight = ReadLogbookFlight(path, options, why);
        WriteTransaction transaction(db);
        if (!transaction.Open()) {
            fail(named.string(), transaction.Error());
            continue;
        }
        if (!flight) {
            // Remembered, so that the next add does not read it again while it is unchanged.
            std::string ignored;
            // The null hash makes the next Add report the unchanged file from memory. Whether this
            // is stored or not, the file is reported with the reason the reading gave.
            if (impl_->RememberFile(path, size, mtime, nullptr)) transaction.Commit(ignored);
            fail(named.string(), why);
            continue;
        }
        Statement known(db, "SELECT path FROM flights WHERE hash = ?1");
        bool ok;
        const bool isKnown = known.Bind(1, flight->hash).Step() == SQLITE_ROW;
        if (isKnown) {
            // A copy or a renamed file: the flight keeps the path where it can still be found.
            const std::string knownPath = known.Text(0);
            std::error_code gone;
            // When the known path still exists the right side is not run and the flight keeps it;
            // otherwise the path just read takes its place.
            ok = std::filesystem::exists(knownPath, gone) ||
                 Statement(db, "UPDATE flights SET path = ?2 WHERE hash = ?1")
                     .Bind(1, flight->hash)
                     .Bind(2, path)
                     .Run();
        } else {
            // With version A at this path before and B now, B's row gets replaces = A. Flights
            // then leaves A out, though its row stays in the table.
            const std::string replaces = previousHash.value_or("");
            ok = impl_->InsertFlight(*flight, replaces);
            // The pilot's notes of the old version hold for the new one.
            if (ok && previousHash) {
                // Copies the old row under the new hash and leaves the original. Notes that
                // already exist for the new hash win, as OR IGNORE then drops the copy.
                ok = Statement(db,
                               "INSERT OR IGNORE INTO notes(hash, remarks, launch, training,"
                               " passenger, pilot, copilot) SELECT ?2, remarks, launch,"
                               " training, passenger, pilot, copilot FROM notes WHERE hash = ?1")
                         .Bind(1, *previousHash)
                         .Bind(2, flight->hash)
                         .Run();
                // No row was copied when the old version had no notes, and the notes file is then
                // still right as it is.
                if (ok && sqlite3_changes(db) > 0) ok = impl_->WriteNotes(why);
            }
        }
        // The file's row goes into the same transaction as the flight, so a file is not marked as
        // seen with a flight that was not stored. The counts go up only after the commit.
        if (ok && impl_->RememberFile(path, size, mtime, &flight->hash) &&
            transaction.Commit(why)) {
            ++(isKnown ? summary.known : summary.added);
        } else {
            // `why` is filled by WriteNotes or Commit; for a failed statement it is empty and
            // SQLite's message is read here, before the rollback at the end of the round.
            fail(named.string(), why.empty() ? ErrorOf(db) : why);
        }
    }
    return summary;
}

std::vector<LogbookFlight> Logbook::Flights(std::string& error) const {
    sqlite3* db = impl_->db.get();
    // A flight without notes gets NULL in the joined columns, which read back as the defaults of
    // PilotNotes: empty texts, Unknown, false, no names. The order is that of the flights_list
    // index, and flights without a date come last, since SQLite sorts NULL lowest. Columns are
    // read by position below, so both lists must change together.
    Statement select(
        db,
        "SELECT f.hash, path, date, f.pilot, f.copilot, glider_type, registration,"
        " competition_id, take_off, landing, take_off_place, landing_place, duration_s, f.launch,"
        " score_rules, score, score_km, score_optimal, task_name, task_km, seal, n.remarks,"
        " n.launch, n.training, n.passenger, n.pilot, n.copilot, score_quick"
        " FROM flights f LEFT JOIN notes n ON n.hash = f.hash"
        " WHERE NOT EXISTS (SELECT 1 FROM flights newer WHERE newer.replaces = f.hash)"
        " ORDER BY date DESC, take_off DESC, f.hash");
    std::vector<LogbookFlight> flights;
    // Thousands of flights are not moved again and again while the list grows.
    Statement count(db, "SELECT count(*) FROM flights");
    // Counts replaced versions as well, so it may reserve a little more than is filled.
    if (count.Step() == SQLITE_ROW) flights.reserve(std::size_t(count.Int(0)));
    int step;
    while ((step = select.Step()) == SQLITE_ROW) {
        LogbookFlight& f = flights.emplace_back();
        f.hash = select.Text(0);
        f.path = select.Text(1);
        f.date = ParseDateText(select.Text(2));
        f.pilot = select.Text(3);
        f.copilot = select.Text(4);
        f.gliderType = select.Text(5);
        f.registration = select.Text(6);
        f.competitionId = select.Text(7);
        f.takeOff = select.OptionalInt(8);
        f.landing = select.OptionalInt(9);
        f.takeOffPlace = select.Text(10);
        f.landingPlace = select.Text(11);
        f.durationS = std::int32_t(select.Int(12));
        f.detectedLaunch = ParseLaunchMethod(select.Text(13)).value_or(LaunchMethod::Unknown);
        f.scoreRules = select.Text(14);
        f.score = select.Real(15);
        f.scoreKm = select.Real(16);
        f.scoreOptimal = select.Int(17) != 0;
        f.taskName = select.Text(18);
        f.taskKm = select.Real(19);
        f.seal = select.Text(20);
        f.notes.remarks = select.Text(21);
        f.notes.launch = ParseLaunchMethod(select.Text(22)).value_or(LaunchMethod::Unknown);
        f.notes.training = select.Int(23) != 0;
        f.notes.passenger = select.Text(24);
        // NULL and "" must stay apart here: the first means the name from the file, the second a
        // name the pilot has cleared.
        f.notes.pilot = select.OptionalText(25);
        f.notes.copilot = select.OptionalText(26);
        f.scoreQuick = select.Int(27) != 0;
    }
    // On a failure the flights read so far are still returned, so the caller has to look at
    // `error`, which is left untouched when all went well.
    if (step != SQLITE_DONE) error = ErrorOf(db);
    return flights;
}

// A single UPDATE needs no explicit transaction, as SQLite commits it by itself. It clears
// score_quick along with the new values; a score with nothing flown is stored as 0 points and 0
// km.
bool Logbook::SetScore(std::string_view hash, const FlightScore& score, std::string& error) {
    sqlite3* db = impl_->db.get();
    Statement set(db,
                  "UPDATE flights SET score_rules = ?2, score = ?3, score_km = ?4,"
                  " score_optimal = ?5, score_quick = 0 WHERE hash = ?1");
    if (!set.Bind(1, hash)
             .Bind(2, std::string_view(ContestRulesName(score.rules)))
             .Bind(3, score.best.flown ? score.best.score : 0.0)
             .Bind(4, score.best.flown ? score.best.distanceKm : 0.0)
             .Bind(5, std::int64_t(score.optimal))
             .Run()) {
        error = ErrorOf(db);
        return false;
    }
    // An UPDATE that matches no row is a success for SQLite, so an unknown hash shows only in the
    // count. Matched rows count even when their values stay the same.
    if (sqlite3_changes(db) > 0) return true;
    error = "no flight " + std::string(hash) + " in the logbook";
    return false;
}

bool Logbook::SetNotes(std::string_view hash, const PilotNotes& notes, std::string& error) {
    sqlite3* db = impl_->db.get();
    WriteTransaction transaction(db);
    if (!transaction.Open()) {
        error = transaction.Error();
        return false;
    }
    // The notes table has no foreign key and would accept any hash, so the flight is looked up
    // first, inside the same transaction as the write.
    Statement known(db, "SELECT 1 FROM flights WHERE hash = ?1");
    if (known.Bind(1, hash).Step() != SQLITE_ROW) {
        error = "no flight " + std::string(hash) + " in the logbook";
        return false;
    }
    // Replaces the whole row: the caller passes all the notes and not just those that changed, as
    // a field left at its default overwrites the stored one.
    Statement set(db,
                  "INSERT OR REPLACE INTO notes(hash, remarks, launch, training, passenger,"
                  " pilot, copilot) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!set.Bind(1, hash)
             .Bind(2, notes.remarks)
             .Bind(3, std::string_view(LaunchMethodName(notes.launch)))
             .Bind(4, std::int64_t(notes.training))
             .Bind(5, notes.passenger)
             .BindOptionalText(6, notes.pilot)
             .BindOptionalText(7, notes.copilot)
             .Run()) {
        error = ErrorOf(db);
        return false;
    }
    // The text file is written before the commit: a notes file that cannot be written leaves
    // the database as it was, so the two never disagree about what the pilot typed.
    return impl_->WriteNotes(error) && transaction.Commit(error);
}

std::vector<std::filesystem::path> Logbook::Folders(std::string& error) const {
    Statement select(impl_->db.get(), "SELECT path FROM folders ORDER BY path");
    std::vector<std::filesystem::path> folders;
    int step;
    while ((step = select.Step()) == SQLITE_ROW) folders.emplace_back(select.Text(0));
    // As in Flights, a failure sets `error` and the folders read up to then are returned.
    if (step != SQLITE_DONE) error = ErrorOf(impl_->db.get());
    return folders;
}
