// `vtm login`, `vtm logout` and `vtm upload`: the contest upload room on the command line. Each
// runs the room's asynchronous calls in the event loop until the last one has answered.
#include <QCoreApplication>
#include <QDate>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "cli_options.h"
#include "command.h"
#include "core/flights/seal.h"
#include "core/records/record_folders.h"
#include "json_text.h"
#include "seal_options.h"
#include "upload/contest_uploader.h"

namespace {

// The order of the values matters: FileUploads keeps the highest code of a run, so 2 outranks 1
// and 1 outranks 0.
constexpr int EXIT_ALL_UPLOADED = 0;
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_NO_NETWORK = 2;  // also bad use

// QString holds UTF-16; the result is UTF-8, which the printf calls below take through c_str().
std::string Text(const QString& text) {
    return text.toStdString();
}

// What every contest command holds while it runs: the clock, the secret store and the uploader
// of the data folder, whose warnings go to stderr.
struct ContestSession {
    // The uploader is built on the two members above it. Members are destroyed in reverse order,
    // so it goes first, while the clock and the secret store still exist. Keep it declared last.
    std::unique_ptr<UploadClock> clock = MakeSystemUploadClock();
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<ContestUploader> uploader;

    // False, with the reason printed, when there is no data folder or the profile is unreadable.
    bool Open(const char* command, const CliOptions& options) {
        // Must succeed before the uploader is used: until then the pointer is null. The callers
        // return at once on false and print nothing more, as the reason is already on stderr.
        const DataFolders folders = CreateDataFolders(GenericDataLocation());
        if (folders.data.empty()) {
            std::fprintf(stderr, "vtm %s: no data folder: neither XDG_DATA_HOME nor HOME is set\n",
                         command);
            return false;
        }
        const UploadFiles files = UploadFilesIn(folders.data);
        secrets = MakeDesktopSecretStore(files.secrets);
        uploader = std::make_unique<ContestUploader>(files, *secrets, *clock);
        // The profile's state is known only once the uploader exists, so the test follows its
        // construction. An empty text means there is no problem.
        if (!uploader->ProfileProblem().empty()) {
            std::fprintf(stderr, "vtm %s: %s\n", command, uploader->ProfileProblem().c_str());
            return false;
        }
        // The handler keeps the bare pointer `command`, not a copy of the text, so the text must
        // live as long as the uploader. The callers pass string literals, which do.
        uploader->SetWarningHandler([command](const QString& warning) {
            std::fprintf(stderr, "vtm %s: warning: %s\n", command, Text(warning).c_str());
        });
        // Set before any request goes out, so that a whole command talks to one address.
        if (const auto base = options.Value("--base")) {
            uploader->SetBaseUrl(QString::fromStdString(*base));
        }
        return true;
    }
};

// The exit code for a result that did not succeed: an answer of the contest is a refusal; no
// answer is "no network"; nothing sent (no sign-in, an address that is not safe) is bad use.
int ExitFor(const ContestResult& result) {
    // Call it only for a result that is not ok(), as no case here yields 0. An outcome without a
    // case of its own counts as a refusal: SignInAgain, for one, gives 1, while TimedOut gives 2.
    switch (result.outcome) {
        case ContestOutcome::TimedOut:
        case ContestOutcome::ConnectionFailed:
        case ContestOutcome::Unknown:
            return EXIT_NO_NETWORK;
        case ContestOutcome::NotSent:
            return EXIT_BAD_USE;
        default:
            return EXIT_REFUSED;
    }
}

// `values` names the options that take an argument and `flags` those that stand alone. On failure
// the message is already printed, so the caller only has to return EXIT_BAD_USE.
bool ParseOptions(const char* command, const std::vector<std::string>& args, CliOptions& options,
                  std::initializer_list<std::string_view> values,
                  std::initializer_list<std::string_view> flags) {
    std::string error;
    if (options.Parse(args, values, flags, error)) return true;
    std::fprintf(stderr, "vtm %s: %s\n", command, error.c_str());
    return false;
}

int RunLogin(const std::vector<std::string>& args) {
    CliOptions options;
    if (!ParseOptions("login", args, options, {"--base", "--client-id"}, {})) return EXIT_BAD_USE;
    ContestSession session;
    if (!session.Open("login", options)) return EXIT_BAD_USE;
    ContestUploader& uploader = *session.uploader;
    // Stored before CanSignIn is asked, so that a first login can bring its client id along. The
    // id stays in the profile even when the sign-in that follows is refused.
    if (const auto clientId = options.Value("--client-id")) {
        const FileResult saved = uploader.UpdateProfile(
            [&clientId](ContestProfile& profile) { profile.clientId = *clientId; });
        if (!saved.ok()) {
            std::fprintf(stderr, "vtm login: %s\n", saved.reason.c_str());
            return EXIT_BAD_USE;
        }
    }
    if (!uploader.CanSignIn()) {
        std::fprintf(stderr,
                     "vtm login: sign-in is not offered: no client id is set (--client-id ID)\n");
        return EXIT_BAD_USE;
    }
    // Starts as a failure, so that only a reported success gives 0. The callback writes to this
    // local by reference, which works because exec() holds the function here until the callback
    // has run.
    int exitCode = EXIT_REFUSED;
    uploader.SignIn(
        [](const DeviceAuthorization& code) {
            std::printf("To sign in, open %s and enter the code %s\n",
                        Text(code.verificationUri).c_str(), Text(code.userCode).c_str());
            if (!code.verificationUriComplete.isEmpty())
                std::printf("(or open %s)\n", Text(code.verificationUriComplete).c_str());
            std::printf("Waiting for the sign-in ...\n");
            // The wait that follows can be long, and stdout into a pipe is buffered in blocks:
            // without the flush the user would not see the code while it is needed.
            std::fflush(stdout);
        },
        [&exitCode](const ContestResult& result) {
            if (result.ok()) {
                std::printf("Signed in\n");
                exitCode = 0;
            } else {
                std::fprintf(stderr, "vtm login: %s\n", Text(ContestResultText(result)).c_str());
                exitCode = ExitFor(result);
            }
            // Ends the exec() below on success and failure alike; without it the command would
            // wait for ever.
            QCoreApplication::exit();
        });
    QCoreApplication::exec();
    return exitCode;
}

int RunLogout(const std::vector<std::string>& args) {
    CliOptions options;
    if (!ParseOptions("logout", args, options, {}, {})) return EXIT_BAD_USE;
    ContestSession session;
    if (!session.Open("logout", options)) return EXIT_BAD_USE;
    // The failure branch below only prints, because the code is already 1; success lowers it to 0.
    int exitCode = EXIT_REFUSED;
    session.uploader->SignOut([&exitCode](const SecretStore::Status& status) {
        if (status.ok) {
            std::printf("Signed out\n");
            exitCode = 0;
        } else {
            std::fprintf(stderr, "vtm logout: %s\n", Text(status.message).c_str());
        }
        QCoreApplication::exit();
    });
    QCoreApplication::exec();
    return exitCode;
}

// Prints the fresh list or, when the fetch fails, the kept one. The lambda captures locals by
// reference, so this function must not return before the callback has called exit().
int ListAircraft(ContestUploader& uploader, const QString& search) {
    int exitCode = 0;
    uploader.RefreshAircraft(
        [&](const ContestResult& result, const std::vector<ContestAircraft>& fetched) {
            // A copy, because the kept list may have to take the place of the fetched one.
            std::vector<ContestAircraft> list = fetched;
            if (!result.ok()) {
                list = uploader.CachedAircraft();
                std::fprintf(stderr, "vtm upload: %s%s\n", Text(ContestResultText(result)).c_str(),
                             list.empty() ? "" : "; the list kept from the last time follows");
                // A kept list still answers the question, so the exit code stays 0 although the
                // fetch failed. With a timeout and nothing kept it becomes 2.
                if (list.empty()) exitCode = ExitFor(result);
            }
            for (const ContestAircraft& aircraft : SearchAircraft(list, search)) {
                // The cast makes the argument fit %lld whatever integer type the id has.
                std::printf("%8lld  %-30s %-4s %s\n", static_cast<long long>(aircraft.id),
                            Text(aircraft.name).c_str(), Text(aircraft.kind).c_str(),
                            Text(aircraft.scClass).c_str());
            }
            QCoreApplication::exit();
        });
    QCoreApplication::exec();
    return exitCode;
}

// Sends the files in turn, printing a line (or a JSON object) for each.
class FileUploads {
public:
    // The uploader is held by reference and must outlive this object; choice and keys are taken
    // over by move.
    FileUploads(ContestUploader& uploader, UploadChoice choice, SealKeys keys, bool force,
                bool json)
        : uploader_(uploader),
          choice_(std::move(choice)),
          keys_(std::move(keys)),
          force_(force),
          json_(json) {}

    // Returns when the event loop ends: once Next finds the queue empty, or when the aircraft list
    // cannot be fetched. The result is the highest code met on the way.
    int Run(const std::vector<std::string>& files) {
        files_.assign(files.begin(), files.end());
        // Started from the event loop, so that the exit after the last file ends its run.
        QTimer::singleShot(0, [this] { Next(); });
        QCoreApplication::exec();
        return exitCode_;
    }

private:
    // Fetches the contest's aircraft list when none is kept, then goes on with `file`.
    void FetchAircraft(const std::string& file) {
        // `file` is captured by value: the reference leads to a local of Next, which is gone when
        // the answer comes.
        uploader_.RefreshAircraft(
            [this, file](const ContestResult& result, const std::vector<ContestAircraft>& list) {
                if (!result.ok()) {
                    std::fprintf(stderr,
                                 "vtm upload: the contest's aircraft list, to find each file's "
                                 "glider in, cannot be fetched: %s; --aircraft-id N sends every "
                                 "file as N\n",
                                 Text(ContestResultText(result)).c_str());
                    // The whole run ends here, not just this file: the loop exits with files still
                    // queued, and they get no line from Report.
                    exitCode_ = std::max(exitCode_, ExitFor(result));
                    QCoreApplication::exit();
                    return;
                }
                aircraft_ = list;
                // Next had already taken the file off the queue, so it goes back to the front to
                // keep the order: with a.igc in hand and b.igc waiting, the queue is a.igc, b.igc
                // again. The file then passes the seal check a second time.
                files_.push_front(file);
                Next();
            });
    }

    // What `file` goes with. Its aircraft is the one its glider type names in the contest's list
    // (the one kept, else the contest's, fetched first) unless --aircraft-id gives it. Nothing
    // when it has none (reported) or the list is being fetched.
    std::optional<UploadChoice> ChoiceFor(const std::string& file) {
        // A copy for each file, so that the aircraft matched for one is not carried over to the
        // next.
        UploadChoice choice = choice_;
        std::string problem;
        // A file sent before goes to the uploader as it is, which says so.
        if (!choice.again && uploader_.FindUploaded(file, problem)) return choice;
        // Runs at most once, and only when a file needs a match. The flag is set before the fetch:
        // when the file comes round again it goes straight to matching, and even an empty list
        // from the contest causes no second fetch.
        if (choice.aircraftId == 0 && !aircraftRead_) {
            aircraftRead_ = true;
            aircraft_ = uploader_.CachedAircraft();
            if (aircraft_.empty()) {
                FetchAircraft(file);
                // The answer to the fetch carries the run on, so Next must stop here.
                return std::nullopt;
            }
        }
        const FlightHeader header = ReadFlightHeader(file);
        // Only a warning; the file is still sent. It comes before the return for a given aircraft
        // id, so files sent with --aircraft-id are checked as well.
        const QString pilot =
            PilotWarning(header.pilot, QString::fromStdString(uploader_.Profile().pilotName));
        if (!pilot.isEmpty())
            std::fprintf(stderr, "vtm upload: warning: %s: %s\n", file.c_str(),
                         Text(pilot).c_str());
        if (choice.aircraftId > 0) return choice;
        // An id above 0 means that the glider type settled on one aircraft. Otherwise the file is
        // reported with code 2 and the run goes on with the next one.
        const AircraftMatch match = MatchAircraft(aircraft_, header.gliderType);
        if (match.id > 0) {
            choice.aircraftId = match.id;
            return choice;
        }
        Report(file, "not sent",
               Text(NoAircraftReason(header, match)) +
                   "; --aircraft-id N sends it as N (vtm upload --aircraft lists them)",
               {}, EXIT_BAD_USE);
        // Called from within Next, so this is a nested call. When it returns, the next upload may
        // be under way or the loop told to exit; the empty result makes the outer Next return
        // without doing anything more.
        Next();
        return std::nullopt;
    }

    // Takes one file through the seal check, the choice of aircraft and the upload. Files never
    // overlap, as the next one starts only from the end of the last. Every way out must either
    // lead to another Next or end the event loop, otherwise the command hangs.
    void Next() {
        if (files_.empty()) {
            QCoreApplication::exit();
            return;
        }
        // Copied before pop_front, which destroys the element that front() refers to.
        const std::string file = files_.front();
        files_.pop_front();
        const SealVerdict seal = CheckIgcSeal(file, keys_);
        // Tested before Valid() and without regard to --force: a file that cannot be read has
        // nothing to send. It counts as 2, a failed seal as 1.
        if (seal.result == SealResult::Unreadable) {
            Report(file, "not sent", "cannot be read: " + SealReasonText(seal), {}, EXIT_BAD_USE);
            return Next();
        }
        if (!seal.Valid() && !force_) {
            Report(file, "not sent",
                   "its seal failed (" + SealReasonText(seal) + "); --force sends it anyway", {},
                   EXIT_REFUSED);
            return Next();
        }
        const std::optional<UploadChoice> choice = ChoiceFor(file);
        // ChoiceFor has already seen to what comes next, either with a Next of its own or with a
        // fetch that calls it. A call here would take a second file at the same time.
        if (!choice) return;
        // UploadFile answers through the callback, possibly after Next has returned, so `file` is
        // captured by value. `this` stays valid because Run is still waiting in exec().
        uploader_.UploadFile(file, *choice, [this, file](const FileUploadResult& uploaded) {
            const ContestResult& result = uploaded.result;
            if (!uploaded.warning.isEmpty())
                std::fprintf(stderr, "vtm upload: warning: %s\n", Text(uploaded.warning).c_str());
            // The two alreadyUploaded branches come before result.ok(), since they speak of an
            // earlier upload and not of an answer to this one. An earlier upload without an answer
            // gives 1, not 0, because nobody knows yet whether the flight arrived.
            if (uploaded.alreadyUploaded && uploaded.entry.outcomeUnknown) {
                Report(file, "unknown",
                       "sent before without an answer: look at the contest before sending again "
                       "(--again sends it again)",
                       {}, EXIT_REFUSED);
            } else if (uploaded.alreadyUploaded) {
                // Counts as success: running the same command twice gives 0 the second time for
                // files that had been accepted.
                Report(file, "already uploaded", "--again sends it again", uploaded.entry, 0);
            } else if (result.ok()) {
                // A success without a flight id has no address to show, so it is reported as
                // "sent" with the reason instead of "uploaded".
                if (uploaded.entry.flightId)
                    Report(file, "uploaded", {}, uploaded.entry, 0);
                else
                    Report(file, "sent", Text(result.reason), uploaded.entry, 0);
            } else if (result.outcome == ContestOutcome::Unknown) {
                Report(file, "unknown", "look at the contest before sending again", {},
                       EXIT_NO_NETWORK);
                // The connection failed in mid-upload, so nothing further is tried. The Next below
                // then finds the queue empty and ends the run.
                files_.clear();
            } else {
                std::string reason = Text(ContestResultText(result));
                if (result.outcome == ContestOutcome::SignInAgain)
                    reason += " (vtm login signs in again)";
                // The code also serves to tell the cases apart: 1 means that the contest answered,
                // so this file is "refused" and the others still get their turn; 2 means that it
                // was "not sent" and the queue is dropped.
                const int code = ExitFor(result);
                const bool answered = code == EXIT_REFUSED;
                Report(file, answered ? "refused" : "not sent", reason, {}, code);
                // Without a connection, a sign-in or a safe address the other files fare no better.
                if (!answered) files_.clear();
            }
            // Reached from every branch above, including those that emptied the queue, where it
            // ends the event loop.
            Next();
        });
    }

    // Prints the result of one file and folds its code into the exit code. The flight id decides
    // the form of the text line: with one, the flight and its address; without, the status and the
    // reason.
    void Report(const std::string& file, const char* status, const std::string& reason,
                const UploadEntry& entry, int code) {
        // The code can only rise: files ending with 0, 2 and 1 leave 2, whatever their order.
        exitCode_ = std::max(exitCode_, code);
        if (json_) {
            // The status goes in without escaping, so it must stay a plain literal free of quotes
            // and backslashes. File, address and reason come from outside and pass through
            // JsonString.
            std::string line = "{\"file\": " + JsonString(file) + ", \"status\": \"" + status + '"';
            if (entry.flightId)
                line += ", \"flight_id\": " + std::to_string(entry.flightId) +
                        ", \"url\": " + JsonString(entry.url);
            // Leaves out the hint about --again for a file already uploaded, which has code 0, but
            // keeps the reason of a "sent" file, which explains the absent flight id.
            if (!reason.empty() && (code != 0 || std::string_view(status) == "sent"))
                line += ", \"reason\": " + JsonString(reason);
            std::printf("%s}\n", line.c_str());
        } else if (entry.flightId) {
            std::printf("%s: %s as flight %lld: %s\n", file.c_str(), status,
                        static_cast<long long>(entry.flightId), entry.url.c_str());
            // Of the calls in this class, only "already uploaded" gets here with a reason, its
            // hint about --again.
            if (code == 0 && !reason.empty() && std::string(status) != "uploaded")
                std::printf("  (%s)\n", reason.c_str());
        } else {
            // "sent, the contest's id did not arrive"
            const char* joint = std::string_view(status) == "sent" ? ", " : ": ";
            std::printf("%s: %s%s%s\n", file.c_str(), status, joint, reason.c_str());
        }
        // Shows each result at once, even through a pipe, while the next upload is still running.
        std::fflush(stdout);
    }

    ContestUploader& uploader_;
    UploadChoice choice_;
    SealKeys keys_;
    bool force_;
    bool json_;
    // Files still to be handled, the next one in front. Clearing it is how a callback stops the
    // run early.
    std::deque<std::string> files_;
    std::vector<ContestAircraft> aircraft_;
    // Set once the kept list has been looked up, whether or not it held anything.
    bool aircraftRead_ = false;
    int exitCode_ = EXIT_ALL_UPLOADED;
};

// Gives 0 when the option is absent and nothing when its value is bad, with the message printed. A
// typed 0 is refused because 0 stands for "not given" in the choice. The largest id that fits is
// 4294967295.
std::optional<std::int64_t> IdOption(const CliOptions& options, std::string_view name) {
    const auto value = options.Value(name);
    if (!value) return std::int64_t{0};
    const std::optional<std::uint32_t> id = ParseUnsigned(*value);
    if (!id || *id == 0) {
        // A string_view need not end in a zero byte, so its length is passed along with %.*s.
        std::fprintf(stderr, "vtm upload: %.*s takes a number above 0, not '%s'\n",
                     static_cast<int>(name.size()), name.data(), value->c_str());
        return std::nullopt;
    }
    return *id;
}

// The date of birth on the first line of standard input, so that no process list shows it.
std::optional<QString> ReadDateOfBirth() {
    // Asks only when a person is typing, and on stderr, so that the prompt does not mix with
    // --json output on stdout.
    if (::isatty(STDIN_FILENO)) std::fprintf(stderr, "Date of birth (YYYY-MM-DD): ");
    char line[64] = {};
    // Null at the end of the input or on a read error. At most 63 characters are taken, the last
    // byte being kept for the terminating zero.
    if (!std::fgets(line, sizeof line, stdin)) return std::nullopt;
    const QString date = QString::fromLatin1(line).trimmed();
    // Both tests are needed: 2001-02-30 has ten characters but is no calendar day, and the length
    // keeps out text after the date. The line break is already gone through trimmed().
    if (date.size() != 10 || !QDate::fromString(date, Qt::ISODate).isValid()) return std::nullopt;
    return date;
}

int RunUpload(const std::vector<std::string>& args) {
    CliOptions options;
    // Has to come before the parsing, as file names and the search text are not options.
    options.AllowPositionals();
    if (!ParseOptions("upload", args, options,
                      {"--user-id", "--date-of-birth", "--aircraft-id", "--base", "--key-table"},
                      {"--again", "--force", "--json", "--aircraft"})) {
        return EXIT_BAD_USE;
    }
    ContestSession session;
    if (!session.Open("upload", options)) return EXIT_BAD_USE;
    ContestUploader& uploader = *session.uploader;
    // Handled before the ids, the date of birth and the seal keys, so that listing the aircraft
    // never waits for standard input.
    if (options.Has("--aircraft")) {
        if (options.Positionals().size() > 1) {
            std::fprintf(stderr, "vtm upload: --aircraft takes at most one search text\n");
            return EXIT_BAD_USE;
        }
        const std::string search = options.Positionals().empty() ? "" : options.Positionals()[0];
        return ListAircraft(uploader, QString::fromStdString(search));
    }
    if (options.Positionals().empty()) {
        std::fprintf(stderr, "vtm upload: name at least one IGC file\n");
        return EXIT_BAD_USE;
    }
    UploadChoice choice;
    // Both options are read before either result is tested, so that two bad ids are both reported
    // in one run.
    const auto userId = IdOption(options, "--user-id");
    const auto aircraftId = IdOption(options, "--aircraft-id");
    if (!userId || !aircraftId) return EXIT_BAD_USE;
    choice.userId = *userId;
    choice.aircraftId = *aircraftId;
    if (const auto birth = options.Value("--date-of-birth")) {
        // Any value but "-" is refused, even a valid date, and the message does not repeat it.
        if (*birth != "-") {
            std::fprintf(stderr,
                         "vtm upload: --date-of-birth takes -, and the date comes on standard "
                         "input: on the command line every user of this computer can read it\n");
            return EXIT_BAD_USE;
        }
        const std::optional<QString> date = ReadDateOfBirth();
        if (!date) {
            std::fprintf(stderr,
                         "vtm upload: --date-of-birth - reads YYYY-MM-DD from standard "
                         "input\n");
            return EXIT_BAD_USE;
        }
        choice.dateOfBirth = *date;
    }
    choice.again = options.Has("--again");
    // Always set here; the user has no option to turn it off.
    choice.remember = true;
    SealKeys keys;
    // A failure gives bad use before any file is touched. The keys are then moved into
    // FileUploads, so `keys` is not to be used after that.
    if (!TakeSealKeys("upload", options, keys)) return EXIT_BAD_USE;
    // Declared after the session, so it is destroyed before the uploader it refers to.
    FileUploads uploads(uploader, choice, std::move(keys), options.Has("--force"),
                        options.Has("--json"));
    return uploads.Run(options.Positionals());
}

}  // namespace

// A const object at namespace scope is private to its source file by default; `extern` makes it
// visible to the rest of the program.
extern const CliCommand LOGIN_COMMAND = {
    "login",
    "sign in to the online contest",
    "Usage: vtm login [--client-id ID] [--base URL]\n\n"
    "Signs in to the online contest with a device code: vtm prints an address and a code; open\n"
    "the address in any browser, sign in there and enter the code. vtm waits until the contest\n"
    "answers and keeps the sign-in in the desktop's secret store (or, where none runs, in a file\n"
    "of the data folder that only you may read). Later uploads use it.\n\n"
    "  --client-id ID  the client id the contest issued to this program; kept for the next time\n"
    "  --base URL      the contest's API address (default https://api.weglide.org/v1)\n\n"
    "Exit status: 0 when signed in, 1 when the sign-in was refused, 2 when the command was used\n"
    "wrongly, no client id is set or the contest could not be reached.\n",
    RunLogin,
};

// RunLogout gives 1 only for a failed SignOut; bad options and a session that does not open both
// give 2.
extern const CliCommand LOGOUT_COMMAND = {
    "logout",
    "forget the contest sign-in",
    "Usage: vtm logout\n\n"
    "Forgets the contest sign-in kept by vtm login; a kept date of birth stays.\n\n"
    "Exit status: 0 when signed out, 1 when the secret store could not be changed, 2 when the\n"
    "command was used wrongly.\n",
    RunLogout,
};

// The options in this text must match the two lists that RunUpload hands to ParseOptions, and the
// exit statuses the codes passed to Report. Change them together.
extern const CliCommand UPLOAD_COMMAND = {
    "upload",
    "send IGC files to the online contest",
    "Usage: vtm upload [options] FILE...\n"
    "       vtm upload --aircraft [SEARCH]\n\n"
    "Sends each IGC file to the online contest and prints the flight's address. Each file goes\n"
    "as the contest's aircraft that its glider type (HFGTY) names; a file whose type names none,\n"
    "or several, is not sent unless --aircraft-id is given. Signed in (vtm login), the sign-in\n"
    "is used; otherwise the user id and date of birth. A file that names another pilot than the\n"
    "account's (as the contest named it with an earlier upload) is warned about. Options that\n"
    "are not given come from the contest profile that the window and vtm share, the date of\n"
    "birth from the secret store, and an accepted upload keeps the ones given for the next\n"
    "time. A file already uploaded (under any name) is not sent again, and a file whose seal\n"
    "fails is not sent at all, unless asked.\n\n"
    "  --aircraft-id N     the contest's id of the glider flown, for every FILE named (see\n"
    "                      --aircraft)\n"
    "  --user-id N         your contest user id, for an upload without sign-in\n"
    "  --date-of-birth -   read your date of birth (YYYY-MM-DD) from standard input, with\n"
    "                      --user-id; never on the command line, where other users see it\n"
    "  --base URL          the contest's API address (default https://api.weglide.org/v1)\n"
    "  --again             send files the record of uploads holds already\n"
    "  --force             send files whose seal fails\n"
    "  --json              one JSON object per file instead of the text lines\n"
    "  --key-table FILE    the recorders' key table to check the seals with\n"
    "  --aircraft          list the contest's aircraft (with SEARCH, those whose name holds\n"
    "                      it) with their ids, and keep the list for the window\n\n"
    "A file sent without an answer (the connection dropped or the time ran out once it had gone)\n"
    "may have been taken: it is printed as \"unknown: look at the contest before sending again\",\n"
    "and is sent again only with --again.\n\n"
    "Exit status: 0 when every file was uploaded (or had been), 1 when the contest refused any\n"
    "(each reason printed on one line, control characters escaped), a seal failed or an earlier\n"
    "upload's outcome is unknown, 2 when the command was used wrongly, a file could not be read or\n"
    "has no aircraft, or the contest could not be reached or did not answer.\n",
    RunUpload,
};
