// vtm login and vtm upload against a contest mocked on 127.0.0.1 in this process.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/records/upload_record.h"
#include "e2e/process.h"
#include "support/mock_contest_server.h"
#include "support/temp_folder.h"
#include "upload/secret_store.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Two different flights whose seals check, so they go without --force. The second one is for the
// test that needs a flight the record does not hold yet.
const std::string SEALED = std::string(VTM_TEST_DATA_DIR) + "/flights/sealed-001.igc";
const std::string OTHER_SEALED = std::string(VTM_TEST_DATA_DIR) + "/flights/sealed-0RR.igc";
// Another maker's file: its seal cannot be checked here.
const std::string UNSEALED = std::string(VTM_TEST_DATA_DIR) + "/igc/triangle.igc";
// Made-up values that occur nowhere else, so finding one in a program's output means that the
// token was printed.
constexpr const char* ACCESS = "e2e-access-token-7f3a";
constexpr const char* REFRESH = "e2e-refresh-token-91c2";

// Each test runs the real program as a child process against server_, which lives in the test
// process. A test queues the answers for a path, runs the program, then looks at its exit code,
// its output, the requests that arrived and the files in data_. The fixture is built anew for each
// test, so request counts start at zero.
class UploadEndToEnd : public TempFolderTest {
protected:
    void SetUp() override {
        // The base goes first, since dir_ is used right after it. The environment set here is what
        // the started programs inherit.
        TempFolderTest::SetUp();
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        // No desktop's secret store is reached: the owner-only file stands in, as where none runs.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        ::unsetenv("DISPLAY");
        data_ = dir_ / "Ventamira/VtmConnect";
        fs::create_directories(data_);
    }

    // Puts the mock's address right after the command word, so args must not be empty: {"upload",
    // SEALED} runs as upload --base URL SEALED. Tests that need another address, or text on
    // standard input, call RunProgram themselves.
    ProcessResult Vtm(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--base", server_.BaseUrl().toStdString()});
        return RunProgram(VTM_CLI_PROGRAM, args);
    }

    // Signed in as vtm login leaves it where no secret store runs.
    void SignIn() {
        ContestSecrets secrets;
        // Nine days ahead, so the access token has not expired when the program reads it.
        secrets.tokens = ContestTokens{ACCESS, REFRESH, QDateTime::currentDateTimeUtc().addDays(9)};
        const QByteArray text = ContestSecretsText(secrets);
        // A failure here ends SignIn but not the test that called it, which then goes on without
        // being signed in.
        ASSERT_TRUE(WriteFileAtomically(data_ / SECRET_FILE_NAME, text.toStdString()));
    }

    // A record that cannot be read comes back as an empty list and the problem text is dropped, so
    // an empty result alone does not tell the two apart.
    std::vector<UploadEntry> Record() {
        std::string problem;
        return ReadUploadRecord(data_ / UPLOAD_RECORD_FILE_NAME, problem)
            .value_or(std::vector<UploadEntry>{});
    }

    // Looks in both streams, since warnings and errors go to a different one than results. The
    // third text is the date of birth the tests type in.
    static void ExpectNoSecret(const ProcessResult& run) {
        for (const char* secret : {ACCESS, REFRESH, "1970-01-31"}) {
            EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << secret;
        }
    }

    MockContestServer server_;
    fs::path data_;
};

TEST_F(UploadEndToEnd, LoginCompletesTheDeviceFlowAndKeepsTheTokensForTheOwnerOnly) {
    // The service may ask for a poll every second; one pending answer keeps the run short.
    server_.Queue("/auth/device/authorize", mock_answers::DeviceCode("dev-1", "ABCD-EFGH", 1));
    // Answers to one path are given in the order queued: the first poll is told to wait and the
    // second gets the tokens, which makes the two requests counted below.
    server_.Queue("/auth/token", mock_answers::TokenError("authorization_pending"));
    server_.Queue("/auth/token", mock_answers::Tokens(ACCESS, REFRESH));
    const ProcessResult run = Vtm({"login", "--client-id", "vtm-e2e"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("open https://www.weglide.org/device and enter the code ABCD-EFGH"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Signed in"), std::string::npos);
    // The bus address set in SetUp leads nowhere, so the program has to say that it falls back to
    // the file.
    EXPECT_NE(run.err.find("No secret store answers"), std::string::npos) << run.err;
    EXPECT_EQ(server_.RequestsFor("/auth/token").size(), 2u);
    ExpectNoSecret(run);

    struct stat info {};
    ASSERT_EQ(::stat((data_ / SECRET_FILE_NAME).c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0600 is read and
    // write for the owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Shows that the tokens really are in this file, so the permissions checked above protect
    // something.
    EXPECT_NE(ReadWholeFile(data_ / SECRET_FILE_NAME)->find(ACCESS), std::string::npos);

    const ProcessResult out = RunProgram(VTM_CLI_PROGRAM, {"logout"});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_FALSE(fs::exists(data_ / SECRET_FILE_NAME));
}

TEST_F(UploadEndToEnd, AnUploadSendsTheFileWithTheTokenPrintsTheLinkAndIsNotRepeated) {
    SignIn();
    // Copied in as others may read it: made the owner's alone, and said so.
    ASSERT_EQ(::chmod((data_ / SECRET_FILE_NAME).c_str(), 0644), 0);
    // One answer for two runs: the second run is expected to stop before it sends.
    server_.Queue("/igcfile", mock_answers::Flight(987));
    const ProcessResult first = Vtm({"upload", "--aircraft-id", "56", SEALED});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.err.find("could be read by others (mode 0644); it is now readable by you only"),
              std::string::npos)
        << first.err;
    struct stat info {};
    ASSERT_EQ(::stat((data_ / SECRET_FILE_NAME).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The link names the server that took the flight.
    EXPECT_NE(first.out.find("uploaded as flight 987: http://127.0.0.1:" +
                             std::to_string(server_.Port()) + "/flight/987"),
              std::string::npos)
        << first.out;
    ExpectNoSecret(first);

    // at(0) throws if no request came, which fails the test and does not read past the end.
    const MockRequest sent = server_.RequestsFor("/igcfile").at(0);
    EXPECT_EQ(sent.Header("authorization"), QByteArray("Bearer ") + ACCESS);
    EXPECT_EQ(sent.Header("user-agent"), "VTMConnect/" VTM_VERSION_TEXT);
    const QList<MockRequest::Part> parts = sent.Parts();
    // Signed in, the token in the header says who sends, so the form holds just the file and the
    // aircraft, in that order.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].bytes.toStdString(), *ReadWholeFile(SEALED));
    EXPECT_EQ(parts[1].name + '=' + parts[1].bytes, "aircraft_id=56");

    // Sent before: the second run needs no aircraft, and sends nothing.
    const ProcessResult second = Vtm({"upload", SEALED});
    // A flight already there counts as success, so running the same command twice does no harm to
    // a script.
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("already uploaded as flight 987"), std::string::npos) << second.out;
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
}

TEST_F(UploadEndToEnd, WithoutSignInTheOlderFormSendsItsFourFields) {
    // A date of birth on the command line is refused: every user sees it in the process list.
    const ProcessResult seen = Vtm({"upload", "--aircraft-id", "56", "--user-id", "1234",
                                    "--date-of-birth", "1970-01-31", SEALED});
    // Refused as a wrong argument before anything is sent, as the empty request list below shows.
    EXPECT_EQ(seen.exitCode, 2);
    EXPECT_NE(seen.err.find("--date-of-birth takes -"), std::string::npos) << seen.err;
    EXPECT_TRUE(server_.Requests().empty());

    server_.Queue("/igcfile", mock_answers::Flight(5));
    // Written out in full because Vtm cannot pass standard input on. The "-" makes the program
    // read the date of birth from there.
    std::vector<std::string> args = {"upload",    "--base",        server_.BaseUrl().toStdString(),
                                     "--json",    "--aircraft-id", "56",
                                     "--user-id", "1234",          "--date-of-birth",
                                     "-",         SEALED};
    const ProcessResult run = RunProgram(VTM_CLI_PROGRAM, args, "1970-01-31\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(R"("status": "uploaded", "flight_id": 5)"), std::string::npos)
        << run.out;
    ExpectNoSecret(run);
    const MockRequest sent = server_.RequestsFor("/igcfile").at(0);
    // SignIn was not called, so no token exists, and the user id and date of birth in the form
    // identify the pilot instead.
    EXPECT_FALSE(sent.headers.contains("authorization"));
    QList<QByteArray> names;
    for (const MockRequest::Part& part : sent.Parts()) names << part.name;
    EXPECT_EQ(names, (QList<QByteArray>{"file", "aircraft_id", "user_id", "date_of_birth"}));
    // The newline that ended the typed line is not part of the field.
    EXPECT_EQ(sent.Parts().back().bytes, "1970-01-31");
}

TEST_F(UploadEndToEnd, EachFileGoesAsTheAircraftItsGliderNamesAndOneWithoutIsNotSent) {
    SignIn();
    // The aircraft list as the program keeps it in the data folder. "Discus 2b" is there under its
    // exact name, while "Ventus 3" is just the beginning of two names.
    ASSERT_TRUE(
        WriteFileAtomically(data_ / "aircraft.json",
                            R"([{"id": 56, "name": "ASW 28"}, {"id": 60, "name": "Discus 2b"},
                                        {"id": 62, "name": "Ventus 3T"}, {"id": 63, "name": "Ventus 3M"}])"));
    std::string ventus = *ReadWholeFile(UNSEALED);
    // 9 is the length of "Discus 2b". If the test file did not hold that name, find would give
    // npos and replace would throw.
    ventus.replace(ventus.find("Discus 2b"), 9, "Ventus 3");
    const std::string other = (dir_ / "ventus.igc").string();
    ASSERT_TRUE(WriteFileAtomically(other, ventus));
    // The account's pilot, as the contest named it last time.
    ASSERT_TRUE(WriteFileAtomically(data_ / "contest.txt", "pilot_name=Ben Sample\n"));

    server_.Queue("/igcfile", mock_answers::Flight(1));
    // --force lets the second file past its seal, so that its glider type is what holds it back.
    // One answer is queued, for SEALED alone.
    const ProcessResult run = Vtm({"upload", "--force", SEALED, other});
    // One flight went and one did not: the exit code reports the one held back.
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.out.find(other + ": not sent: its glider type \"Ventus 3\" may be Ventus 3T (62) "
                                   "or Ventus 3M (63); --aircraft-id N sends it as N"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("warning: " + SEALED +
                           ": the file names the pilot Anna Example, but "
                           "the flight goes to the account of Ben Sample"),
              std::string::npos)
        << run.err;
    ASSERT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
    // 60 is the Discus 2b of the list above, found from the glider named in SEALED. value(1) gives
    // an empty part if the form is too short, so the check fails without a crash.
    EXPECT_EQ(server_.RequestsFor("/igcfile")[0].Parts().value(1).bytes, "60");

    // Given, the aircraft goes for every file named.
    server_.Queue("/igcfile", mock_answers::Flight(2));
    const ProcessResult given = Vtm({"upload", "--force", "--aircraft-id", "62", other});
    EXPECT_EQ(given.exitCode, 0) << given.out << given.err;
    ASSERT_EQ(server_.RequestsFor("/igcfile").size(), 2u);
    EXPECT_EQ(server_.RequestsFor("/igcfile")[1].Parts().value(1).bytes, "62");
}

TEST_F(UploadEndToEnd, EachRefusalPrintsTheServersReasonAndExitsWithOne) {
    SignIn();
    struct Case {
        MockAnswer answer;
        const char* printed;
    };
    // The reason is taken from whichever form the answer has: a list of msg entries joined by ";
    // ", a plain detail, an error_description or an error. A 401 also gets the hint to sign in
    // again.
    const Case cases[] = {
        {MockAnswer::Json(422, R"({"detail": [{"msg": "IGC file is empty"}, {"msg": "bad"}]})"),
         "refused: IGC file is empty; bad"},
        {MockAnswer::Json(400, R"({"detail": "Aircraft not found"})"),
         "refused: Aircraft not found"},
        {MockAnswer::Json(400, R"({"error_description": "Flight already uploaded"})"),
         "refused: Flight already uploaded"},
        {MockAnswer::Json(401, R"({"error": "invalid_token"})"),
         "refused: invalid_token (vtm login signs in again)"},
        {MockAnswer::Json(500, R"({"error": "server_error"})"), "refused: server_error"},
        // On one line, the terminal's escapes written out: no forged line gets through.
        {MockAnswer::Json(400, R"({"detail": "x\u001b[2K\rA.IGC: uploaded as flight 1\n"})"),
         R"(refused: x\x1B[2K\rA.IGC: uploaded as flight 1\n)"},
    };
    for (const Case& c : cases) {
        server_.Queue("/igcfile", c.answer);
        const ProcessResult run = Vtm({"upload", "--aircraft-id", "9999", SEALED});
        EXPECT_EQ(run.exitCode, 1) << c.printed;
        EXPECT_NE(run.out.find(SEALED + ": " + c.printed), std::string::npos) << run.out;
    }
    // A refusal leaves no entry. That is also why the loop can send the same file for each case
    // without --again.
    EXPECT_TRUE(Record().empty());
}

TEST_F(UploadEndToEnd, AFailedSealNeedsForceAndAnUnsafeOrUnreachableContestIsExitTwo) {
    SignIn();
    // Queued before the refused run on purpose: that run must not use it up, so it is still there
    // for the run with --force.
    server_.Queue("/igcfile", mock_answers::Flight(11));
    const ProcessResult refused = Vtm({"upload", "--aircraft-id", "56", UNSEALED});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("--force sends it anyway"), std::string::npos) << refused.out;
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(Vtm({"upload", "--force", "--aircraft-id", "56", UNSEALED}).exitCode, 0);

    // The first address is plain http to a host other than this machine, the second a local port
    // where no server is expected. Vtm would put the mock's address in, so RunProgram is called
    // directly.
    for (const char* base : {"http://192.0.2.1/v1", "http://127.0.0.1:1/v1"}) {
        const ProcessResult run =
            RunProgram(VTM_CLI_PROGRAM, {"upload", "--base", base, "--again", SEALED});
        EXPECT_EQ(run.exitCode, 2) << base << run.out << run.err;
    }
    EXPECT_EQ(Vtm({"upload", "--aircraft-id", "x", SEALED}).exitCode, 2);
    // The one request is the forced upload. Neither the other addresses nor the malformed aircraft
    // id led to a request here.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(UploadEndToEnd, AFlightSentWithoutAnAnswerIsUnknownAndTheNextRunNeedsAgain) {
    SignIn();
    // The first run meets the dropped connection. The second sends nothing, so the answer for
    // flight 2 waits for the third run, the one with --again.
    server_.Queue("/igcfile", MockAnswer::Drop());
    server_.Queue("/igcfile", mock_answers::Flight(2));
    const ProcessResult dropped = Vtm({"upload", "--aircraft-id", "56", SEALED});
    EXPECT_EQ(dropped.exitCode, 2);
    EXPECT_NE(dropped.out.find(SEALED + ": unknown: look at the contest before sending again"),
              std::string::npos)
        << dropped.out;
    // The program does not retry by itself: the contest may have taken the flight before the
    // connection broke, and a retry could enter it twice.
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);

    const ProcessResult next = Vtm({"upload", "--aircraft-id", "56", SEALED});
    EXPECT_EQ(next.exitCode, 1);
    EXPECT_NE(next.out.find(SEALED + ": unknown: sent before without an answer"), std::string::npos)
        << next.out;
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);

    EXPECT_EQ(Vtm({"upload", "--aircraft-id", "56", "--again", SEALED}).exitCode, 0);
    // The last entry now has the flight's id, so the unknown outcome is settled.
    EXPECT_EQ(Record().back().flightId, 2);
}

TEST_F(UploadEndToEnd, A201WithoutAUsableIdIsSentWithoutALink) {
    SignIn();
    // 1e300 is a valid JSON number but far beyond a 64-bit integer, so it cannot serve as a flight
    // id.
    server_.Queue("/igcfile", MockAnswer::Json(201, R"([{"id": 1e300}])"));
    const ProcessResult run = Vtm({"upload", "--aircraft-id", "56", SEALED});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(SEALED + ": sent, the contest gave no usable id"), std::string::npos)
        << run.out;
    // The 201 says that the flight was taken, so it is recorded even with an empty link. That
    // entry makes the next run exit 0 without a second request.
    ASSERT_EQ(Record().size(), 1u);
    EXPECT_EQ(Record()[0].url, "");
    EXPECT_EQ(Vtm({"upload", SEALED}).exitCode, 0);
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
}

TEST_F(UploadEndToEnd, TheRecordSurvivesAKillDuringAnUploadAndTheNextRunSends) {
    SignIn();
    server_.Queue("/igcfile", mock_answers::Flight(1));
    ASSERT_EQ(Vtm({"upload", "--aircraft-id", "56", SEALED}).exitCode, 0);
    // The record with one flight in it, kept byte for byte to compare with after the kill.
    const std::string before = *ReadWholeFile(data_ / UPLOAD_RECORD_FILE_NAME);

    server_.Queue("/igcfile", MockAnswer::Hold());
    {
        BackgroundProgram held(
            VTM_CLI_PROGRAM, {"upload", "--base", server_.BaseUrl().toStdString(), "--aircraft-id",
                              "56", OTHER_SEALED});
        // Request 1 was the finished upload and request 2 is the held one. Killing before it
        // arrives would not hit the program in the middle of an upload.
        ASSERT_TRUE(server_.WaitForRequests(2));
        // SIGKILL cannot be caught, so the program gets no chance to tidy up or to write its
        // record.
        held.SignalAndWait(SIGKILL);
    }
    // Compared as an optional: a record that is gone fails the check and is not dereferenced.
    EXPECT_EQ(ReadWholeFile(data_ / UPLOAD_RECORD_FILE_NAME), before);
    EXPECT_EQ(Record().size(), 1u);

    server_.Queue("/igcfile", mock_answers::Flight(2));
    const ProcessResult next = Vtm({"upload", "--aircraft-id", "56", OTHER_SEALED});
    // The killed run left no entry, so the flight goes without --again and becomes the second one
    // in the record.
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_EQ(Record().size(), 2u);
}

}  // namespace
