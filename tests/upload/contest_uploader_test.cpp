/*
 * Drives an uploader against a mock contest on the loopback address and checks what it sends, what
 * it answers and what it leaves on disk. A test queues the server's answers before the call that
 * needs them, then runs the event loop until the callback has come. The profile, the secrets and
 * the upload record are files in the test's own folder, so a second uploader or a direct write to
 * them stands in for another program. Time comes from a manual clock, so polls and lock retries go
 * on only when a test advances it.
 */
#include "upload/contest_uploader.h"

#include <sys/stat.h>

#include "core/files/atomic_file.h"
#include "upload/upload_fixture.h"

namespace {

using Outcome = ContestOutcome;
using namespace std::chrono_literals;

constexpr std::int64_t AIRCRAFT = 56;

class ContestUploaderTest : public UploadFixture {
protected:
    void SetUp() override {
        UploadFixture::SetUp();
        // The paths come first, since the profile, the secret store and the uploader are all built
        // from them.
        files_ = UploadFilesIn(dir_);
        ContestProfile profile;
        profile.baseUrl = server_.BaseUrl().toStdString();
        profile.clientId = "vtm-test";
        profile.aircraftId = 56;
        ASSERT_TRUE(WriteFileAtomically(files_.profile, ContestProfileText(profile)));
        secrets_ = MakeFileSecretStore(files_.secrets);
        uploader_ = std::make_unique<ContestUploader>(files_, *secrets_, clock_);
        flight_ = dir_ / "36ALABC1.IGC";
        // A minimal IGC file: an A record and one B record, which gives 01:02:03 UTC, 48°07.000'
        // N, 011°00.000' E, a pressure altitude of 500 m and a GPS altitude of 600 m.
        ASSERT_TRUE(
            WriteFileAtomically(flight_, "AXXXABC\r\nB0102034807000N01100000EA0050000600\r\n"));
    }

    // Runs the event loop, moving the clock on over every pause shorter than a request's
    // time-out (the sign-in's polls), until `ready`; the seconds the clock moved.
    template <typename Ready>
    long RunClockUntil(Ready ready) {
        long moved = 0;
        RunUntil([&] {
            if (ready()) return true;
            const auto due = clock_.NextDue();
            // Jumping to a request's own time-out would end that request before the mock server
            // could answer it, so such a pause is left alone. With a poll due in 5 s the clock
            // jumps by 5 s and the sum grows by 5.
            if (due && *due < CONTEST_TIMEOUT) {
                clock_.Advance(*due);
                moved += std::chrono::duration_cast<std::chrono::seconds>(*due).count();
            }
            // Returning false keeps the event loop turning, so what the jump set off can run
            // before the condition is asked again.
            return false;
        });
        return moved;
    }

    // Goes through the store's own Load, so it shows what a later run would get from disk and not
    // what the uploader holds in memory.
    ContestSecrets StoredSecrets() {
        Answer<ContestSecrets> loaded;
        secrets_->Load([catcher = loaded.Catch()](const SecretStore::Status&,
                                                  const ContestSecrets& s) { catcher(s); });
        return loaded.Wait();
    }

    // The expiry is counted from the manual clock. In these tests 240h (864000 s) is long enough
    // to be used as it is, while 2h makes the uploader renew the token first.
    void StoreTokens(const QString& access, const QString& refresh, std::chrono::hours left) {
        ContestSecrets secrets;
        secrets.tokens = ContestTokens{access, refresh, clock_.Now().addSecs(left.count() * 3600)};
        Answer<bool> saved;
        secrets_->Save(secrets,
                       [catcher = saved.Catch()](const SecretStore::Status& s) { catcher(s.ok); });
        ASSERT_TRUE(saved.Wait());
    }

    // Sends the flight as the aircraft chosen, else as AIRCRAFT.
    Answer<FileUploadResult> Upload(UploadChoice choice = {}) {
        // An id of 0 stands for no choice, so a test of that very case has to call UploadFile
        // itself.
        if (choice.aircraftId == 0) choice.aircraftId = AIRCRAFT;
        Answer<FileUploadResult> answer;
        uploader_->UploadFile(flight_, choice, answer.Catch());
        return answer;
    }

    // Sends the file again with --again; the contest takes it as flight `id`.
    std::int64_t SendAgainAs(std::int64_t id) {
        server_.Queue("/igcfile", mock_answers::Flight(id));
        UploadChoice again;
        again.again = true;
        return Upload(again).Wait().entry.flightId;
    }

    // A read that fails also comes out as an empty list, so tests that index into the result
    // assert its size first.
    std::vector<UploadEntry> Record() {
        std::string problem;
        return ReadUploadRecord(files_.record, problem).value_or(std::vector<UploadEntry>{});
    }

    UploadFiles files_;
    // Declared before uploader_, which is given a reference to the store: members are destroyed in
    // reverse order, so the store outlives it.
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<ContestUploader> uploader_;
    std::filesystem::path flight_;
};

// Each case scripts the answers to the token polls and checks the time spent, the codes shown, the
// form fields sent and the secrets left behind.
TEST_F(ContestUploaderTest, TheDeviceSignInPollsAsTheServiceAsksAndKeepsTheTokens) {
    using mock_answers::TokenError;
    struct Case {
        const char* name;
        std::vector<MockAnswer> polls;
        Outcome outcome;
        int codesShown;
        long seconds;  // the clock's time spent polling
    };
    // The first poll comes 5 s after the code, so two pending answers and a success take 3 × 5 =
    // 15 s. A slow_down adds 5 s to every later pause, hence 5 + 5 + 10 + 10 = 30. An expired code
    // is replaced by a new one with its own first pause, 5 + 5 = 10, and the user is shown both. A
    // denial ends the sign-in at the first poll.
    const Case cases[] = {
        {"pending twice",
         {TokenError("authorization_pending"), TokenError("authorization_pending"),
          mock_answers::Tokens("acc-1", "ref-1")},
         Outcome::Done,
         1,
         15},
        {"slow down",
         {TokenError("authorization_pending"), TokenError("slow_down"),
          TokenError("authorization_pending"), mock_answers::Tokens("acc-1", "ref-1")},
         Outcome::Done,
         1,
         5 + 5 + 10 + 10},
        {"expired",
         {TokenError("expired_token"), mock_answers::Tokens("acc-1", "ref-1")},
         Outcome::Done,
         2,
         10},
        {"denied", {TokenError("access_denied")}, Outcome::Refused, 1, 5},
    };
    for (const Case& c : cases) {
        MockContestServer server;
        const std::string base = server.BaseUrl().toStdString();
        // Every case has a server of its own on another address, so the profile must be pointed at
        // it before the sign-in starts.
        ASSERT_TRUE(
            uploader_->UpdateProfile([&base](ContestProfile& profile) { profile.baseUrl = base; })
                .ok());
        // Saving empty secrets removes the tokens of the case before; otherwise a refused sign-in
        // would still find acc-1 in the store.
        Answer<bool> forgotten;
        secrets_->Save(
            {}, [catcher = forgotten.Catch()](const SecretStore::Status& s) { catcher(s.ok); });
        ASSERT_TRUE(forgotten.Wait());
        server.Queue("/auth/device/authorize", mock_answers::DeviceCode("dev-1", "ABCD-EFGH"));
        // Only the expired case asks for this second code; in the others it stays in the queue.
        server.Queue("/auth/device/authorize", mock_answers::DeviceCode("dev-2", "WXYZ-1234"));
        for (const MockAnswer& poll : c.polls) server.Queue("/auth/token", poll);

        QStringList shown;
        Answer<ContestResult> done;
        uploader_->SignIn([&](const DeviceAuthorization& code) { shown << code.userCode; },
                          done.Catch());
        EXPECT_EQ(RunClockUntil([&] { return done.value.has_value(); }), c.seconds) << c.name;
        EXPECT_EQ(done.Wait().outcome, c.outcome) << c.name;
        EXPECT_EQ(shown.size(), c.codesShown) << c.name;

        const std::vector<MockRequest> polls = server.RequestsFor("/auth/token");
        // An assertion, since the last poll is read next, and an equal count also shows that
        // polling stopped at the final answer.
        ASSERT_EQ(polls.size(), c.polls.size()) << c.name;
        const QMap<QString, QString> form = polls.back().FormFields();
        EXPECT_EQ(form.value("grant_type"), "urn:ietf:params:oauth:grant-type:device_code");
        EXPECT_EQ(form.value("device_code"), c.codesShown == 2 ? "dev-2" : "dev-1") << c.name;
        EXPECT_EQ(form.value("client_id"), "vtm-test");
        const QMap<QString, QString> start =
            server.RequestsFor("/auth/device/authorize").at(0).FormFields();
        EXPECT_EQ(start.value("scope"), "upload declare");

        const ContestSecrets kept = StoredSecrets();
        const bool signedIn = c.outcome == Outcome::Done;
        EXPECT_EQ(kept.tokens && kept.tokens->accessToken == "acc-1", signedIn) << c.name;
        if (signedIn) {
            EXPECT_EQ(kept.tokens->refreshToken, "ref-1");
            // The exact comparison works because the clock stands still once the last poll is
            // answered.
            EXPECT_EQ(kept.tokens->accessExpires, clock_.Now().addSecs(864000));
            struct stat info {};
            // The mask drops the file type bits, leaving the permissions: only the owner may read
            // and write the tokens.
            ASSERT_EQ(::stat(files_.secrets.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    }
}

TEST_F(ContestUploaderTest, AnAcceptedFlightIsRecordedAndNotSentAgainUnderAnyName) {
    StoreTokens("acc-1", "ref-1", 240h);
    server_.Queue("/igcfile", mock_answers::Flight(987));
    const FileUploadResult first = Upload().Wait();
    ASSERT_EQ(first.result.outcome, Outcome::Done) << first.result.reason.toStdString();
    EXPECT_EQ(first.entry.flightId, 987);
    EXPECT_EQ(first.entry.url,
              QStringLiteral("http://127.0.0.1:%1/flight/987").arg(server_.Port()).toStdString());
    EXPECT_EQ(Record(), std::vector<UploadEntry>{first.entry});
    EXPECT_EQ(server_.RequestsFor("/igcfile").at(0).Header("authorization"), "Bearer acc-1");

    // The content stays the same under the new name, so a lookup by file name would miss the
    // earlier upload and send the flight twice.
    std::filesystem::rename(flight_, dir_ / "renamed.igc");
    flight_ = dir_ / "renamed.igc";
    const FileUploadResult second = Upload().Wait();
    EXPECT_TRUE(second.alreadyUploaded);
    EXPECT_EQ(second.entry.flightId, 987);
    // Gives a request that was wrongly started the chance to reach the server before the requests
    // are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);

    // An explicit repeat gets past the check and adds an entry of its own beside the first, which
    // makes two.
    EXPECT_EQ(SendAgainAs(988), 988);
    EXPECT_EQ(Record().size(), 2u);
}

TEST_F(ContestUploaderTest, AFlightSentWithoutAnAnswerIsRecordedAsUnknownAndSentAgainOnlyAsked) {
    StoreTokens("acc-1", "ref-1", 240h);
    // The connection breaks after the request, so the contest may or may not have taken the
    // flight. The uploader must record that doubt, because a silent retry could make a duplicate.
    server_.Queue("/igcfile", MockAnswer::Drop());
    const FileUploadResult dropped = Upload().Wait();
    EXPECT_EQ(dropped.result.outcome, Outcome::Unknown);
    ASSERT_EQ(Record().size(), 1u);
    EXPECT_TRUE(Record()[0].outcomeUnknown);

    const FileUploadResult next = Upload().Wait();
    EXPECT_TRUE(next.alreadyUploaded);
    EXPECT_TRUE(next.entry.outcomeUnknown);
    QCoreApplication::processEvents();
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);

    EXPECT_EQ(SendAgainAs(988), 988);
    std::string problem;
    // After the repeat succeeded, the lookup has to give the entry with the known outcome and not
    // the earlier doubtful one.
    EXPECT_FALSE(uploader_->FindUploaded(flight_, problem)->outcomeUnknown);
}

TEST_F(ContestUploaderTest, AFlightTakenWithoutAUsableIdIsRecordedAsSentWithoutALink) {
    StoreTokens("acc-1", "ref-1", 240h);
    // The status 201 says the flight was taken, but a negative id cannot make a link. The result
    // is still Done, with id 0 and an empty link in the record, and this is enough to stop a
    // second upload.
    server_.Queue("/igcfile", MockAnswer::Json(201, R"([{"id": -7}])"));
    const FileUploadResult taken = Upload().Wait();
    ASSERT_EQ(taken.result.outcome, Outcome::Done);
    EXPECT_EQ(taken.result.reason, "the contest gave no usable id");
    ASSERT_EQ(Record().size(), 1u);
    EXPECT_EQ(Record()[0].flightId, 0);
    EXPECT_EQ(Record()[0].url, "");
    EXPECT_FALSE(Record()[0].outcomeUnknown);
    EXPECT_TRUE(Upload().Wait().alreadyUploaded);
}

TEST_F(ContestUploaderTest, ARenewalWithoutARefreshTokenKeepsTheOldOne) {
    StoreTokens("acc-old", "ref-old", 2h);
    // The answer has no refresh_token field, which OAuth allows: the client then goes on using the
    // one it has. Overwriting it with nothing would force a new sign-in at the next expiry.
    server_.Queue("/auth/token",
                  MockAnswer::Json(200, R"({"access_token": "acc-new", "expires_in": 864000})"));
    server_.Queue("/igcfile", mock_answers::Flight(5));
    ASSERT_TRUE(Upload().Wait().result.ok());
    const ContestSecrets kept = StoredSecrets();
    ASSERT_TRUE(kept.tokens);
    EXPECT_EQ(kept.tokens->accessToken, "acc-new");
    EXPECT_EQ(kept.tokens->refreshToken, "ref-old");
}

TEST_F(ContestUploaderTest, TheProfileIsReadAgainBeforeEachUploadAndSignIn) {
    // Another program (vtm, another window) sets a new server and client id meanwhile.
    MockContestServer other;
    ContestProfile written;
    // Writes the profile file directly, without telling uploader_, which was built while the file
    // still named server_.
    ASSERT_TRUE(UpdateContestProfile(
                    files_.profile,
                    [&other](ContestProfile& profile) {
                        profile.baseUrl = other.BaseUrl().toStdString();
                        profile.clientId = "other-id";
                    },
                    written)
                    .ok());
    StoreTokens("acc-1", "ref-1", 240h);
    other.Queue("/igcfile", mock_answers::Flight(7));
    const FileUploadResult uploaded = Upload().Wait();
    ASSERT_TRUE(uploaded.result.ok()) << uploaded.result.reason.toStdString();
    EXPECT_EQ(uploaded.entry.url,
              QStringLiteral("http://127.0.0.1:%1/flight/7").arg(other.Port()).toStdString());
    // A request here would mean that the uploader still used the address it read when it was
    // built.
    EXPECT_TRUE(server_.Requests().empty());

    ASSERT_TRUE(
        UpdateContestProfile(
            files_.profile, [](ContestProfile& profile) { profile.clientId = "newer-id"; }, written)
            .ok());
    // The sign-in is left without an answer, since only its first request matters; Cancel then
    // ends it.
    other.Queue("/auth/device/authorize", MockAnswer::Hold());
    Answer<ContestResult> done;
    uploader_->SignIn([](const DeviceAuthorization&) {}, done.Catch());
    ASSERT_TRUE(RunUntil([&] { return !other.RequestsFor("/auth/device/authorize").empty(); }));
    EXPECT_EQ(other.RequestsFor("/auth/device/authorize").at(0).FormFields().value("client_id"),
              "newer-id");
    uploader_->Cancel();
    // The callback writes into done, so it has to arrive before done goes out of scope.
    done.Wait();
}

TEST_F(ContestUploaderTest, ATokenNearItsExpiryIsRenewedAndTheNewOneKeptBeforeTheUpload) {
    StoreTokens("acc-old", "ref-old", 2h);
    server_.Queue("/auth/token", mock_answers::Tokens("acc-new", "ref-new"));
    // Holding the upload's answer freezes the run between the renewal and the end of the upload,
    // so the secrets can be checked at that point.
    server_.Queue("/igcfile", MockAnswer::Hold());
    auto answer = Upload();
    ASSERT_TRUE(RunUntil([&] { return !server_.RequestsFor("/igcfile").empty(); }));

    const QMap<QString, QString> refresh = server_.RequestsFor("/auth/token").at(0).FormFields();
    EXPECT_EQ(refresh.value("grant_type"), "refresh_token");
    EXPECT_EQ(refresh.value("refresh_token"), "ref-old");
    // The old refresh token is dead once the answer came: the new one is on disk already.
    EXPECT_EQ(StoredSecrets().tokens->refreshToken, "ref-new");
    EXPECT_EQ(server_.RequestsFor("/igcfile").at(0).Header("authorization"), "Bearer acc-new");

    uploader_->Cancel();
    EXPECT_EQ(answer.Wait().result.outcome, Outcome::Cancelled);
    // A cancelled upload leaves no entry, unlike one whose connection broke, so the next try is
    // not taken for a repeat.
    EXPECT_TRUE(Record().empty());
}

TEST_F(ContestUploaderTest, WithoutASignInTheProfileAndTheKeptDateOfBirthMakeTheOlderForm) {
    // There are neither tokens nor a user id and date of birth, so the uploader stops before
    // sending anything.
    EXPECT_EQ(Upload().Wait().result.outcome, Outcome::NotSent);

    UploadChoice choice;
    choice.userId = 1234;
    choice.dateOfBirth = "1970-01-31";
    choice.remember = true;
    // The refusal must reach the user in the contest's own words, and the rejected user id must
    // not be kept although remember is set.
    server_.Queue("/igcfile", MockAnswer::Json(401, R"({"detail": "wrong date of birth"})"));
    const FileUploadResult refused = Upload(choice).Wait();
    EXPECT_EQ(refused.result.outcome, Outcome::SignInAgain);
    EXPECT_EQ(refused.result.reason, "wrong date of birth");
    EXPECT_TRUE(Record().empty());
    EXPECT_EQ(uploader_->Profile().userId, 0);  // remembered only once accepted

    server_.Queue("/igcfile", mock_answers::Flight(5));
    ASSERT_TRUE(Upload(choice).Wait().result.ok());
    EXPECT_EQ(uploader_->Profile().userId, 1234);
    EXPECT_EQ(StoredSecrets().dateOfBirth, "1970-01-31");
    // The contest named the account's pilot: later flights of another are warned about.
    EXPECT_EQ(uploader_->Profile().pilotName, "A. Pilot");

    // The next run needs neither.
    server_.Queue("/igcfile", mock_answers::Flight(6));
    // Neither user id nor date of birth is given here, so both must come from what the accepted
    // upload stored. The repeat flag is needed because the file is already in the record.
    UploadChoice again;
    again.again = true;
    ASSERT_TRUE(Upload(again).Wait().result.ok());
    QList<QByteArray> fields;
    for (const MockRequest::Part& part : server_.RequestsFor("/igcfile").back().Parts())
        fields << part.name + '=' + part.bytes;
    // The first part is left out, and the three fields after it are compared in their order.
    EXPECT_EQ(fields.mid(1),
              (QList<QByteArray>{"aircraft_id=56", "user_id=1234", "date_of_birth=1970-01-31"}));
}

TEST_F(ContestUploaderTest, EachFlightGoesAsTheAircraftChosenForItNeverAsTheProfilesLast) {
    StoreTokens("acc-1", "ref-1", 240h);
    Answer<FileUploadResult> unchosen;
    // Called directly because the Upload helper would fill in an aircraft. The profile holds 56 as
    // its last one, and it must not be used in place of a choice.
    uploader_->UploadFile(flight_, {}, unchosen.Catch());
    EXPECT_EQ(unchosen.Wait().result.outcome, Outcome::NotSent);
    EXPECT_EQ(unchosen.Wait().result.reason, "choose the aircraft first");
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ContestUploaderTest, TwoUploadsOfOneFlightAtOnceSendItOnce) {
    StoreTokens("acc-1", "ref-1", 240h);
    server_.Queue("/igcfile", MockAnswer::Held(mock_answers::Flight(1001)));
    auto first = Upload();
    // Once its request has arrived, the first upload is under way and stays so until Release,
    // which makes the overlap certain and not a matter of timing.
    ASSERT_TRUE(RunUntil([&] { return server_.RequestsFor("/igcfile").size() == 1; }));

    // Another program's upload of the same file, while the contest has not answered yet.
    ContestUploader other(files_, *secrets_, clock_);
    QStringList warnings;
    other.SetWarningHandler([&warnings](const QString& text) { warnings << text; });
    UploadChoice choice;
    choice.aircraftId = AIRCRAFT;
    Answer<FileUploadResult> second;
    other.UploadFile(flight_, choice, second.Catch());
    // The warning shows that the second uploader has met the first one's lock; releasing the
    // answer earlier could let it start with nothing to wait for.
    ASSERT_TRUE(RunUntil([&] { return !warnings.isEmpty(); }));
    EXPECT_EQ(warnings[0], "36ALABC1.IGC: waiting for another upload to finish");

    server_.Release();
    EXPECT_EQ(first.Wait().entry.flightId, 1001);
    // The waiting uploader tries the lock again only after this pause on the manual clock. By then
    // the first has finished, so it finds flight 1001 in the record and sends nothing.
    clock_.Advance(LOCK_RETRY_PAUSE);
    const FileUploadResult waited = second.Wait();
    EXPECT_TRUE(waited.alreadyUploaded);
    EXPECT_EQ(waited.entry.flightId, 1001);
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
    EXPECT_EQ(Record().size(), 1u);
}

TEST_F(ContestUploaderTest, NothingIsSentWhileTheRecordCannotBeWritten) {
    StoreTokens("acc-1", "ref-1", 240h);
    const std::string line = UploadRecordText({DescribeFile("old.igc", "old")});
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::size_t fileSizeLimit;  // 0: none
    };
    // The record can fail in three ways: the file refuses writing, its link leads into a folder
    // that does not exist, or there is room for the present line and only 64 bytes more, too few
    // for another entry. A flight sent in such a state could not be recognised later, so it must
    // not go out at all.
    const Case cases[] = {
        {"read-only",
         [&] {
             ASSERT_TRUE(WriteFileAtomically(files_.record, line));
             ::chmod(files_.record.c_str(), 0444);
         },
         0},
        {"a link to a missing folder",
         [&] { std::filesystem::create_symlink(dir_ / "gone" / "uploads.txt", files_.record); }, 0},
        {"a full disk", [&] { ASSERT_TRUE(WriteFileAtomically(files_.record, line)); },
         line.size() + 64},
    };
    for (const Case& c : cases) {
        // Removes a link itself and not its target, so each case starts without a record.
        std::filesystem::remove(files_.record);
        c.spoil();
        // The link leads nowhere and cannot be read, so its text counts as empty both before and
        // after.
        const std::string before = ReadWholeFile(files_.record).value_or("");
        UploadChoice choice;
        choice.aircraftId = AIRCRAFT;
        Answer<FileUploadResult> answer;
        {
            // The limit object lives only for the call itself, so the uploader has to try the
            // record before UploadFile returns.
            std::optional<FileSizeLimit> fullDisk;
            if (c.fileSizeLimit) fullDisk.emplace(c.fileSizeLimit);
            uploader_->UploadFile(flight_, choice, answer.Catch());
        }
        const ContestResult result = answer.Wait().result;
        EXPECT_EQ(result.outcome, Outcome::NotSent) << c.name;
        EXPECT_TRUE(result.reason.contains(QString::fromStdString(files_.record.string())))
            << c.name << ": " << result.reason.toStdString();
        // A failed write must not cost the entries that were already there.
        EXPECT_EQ(ReadWholeFile(files_.record).value_or(""), before) << c.name;
    }
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ContestUploaderTest, AFifoNamedAsTheFlightIsNotARegularFile) {
    std::filesystem::remove(flight_);
    // Opening a FIFO to read normally blocks until a writer comes, so the uploader has to look at
    // the file type or it would hang here.
    ASSERT_EQ(::mkfifo(flight_.c_str(), 0600), 0);
    const ContestResult result = Upload().Wait().result;
    EXPECT_EQ(result.outcome, Outcome::NotSent);
    EXPECT_TRUE(result.reason.endsWith(QStringLiteral(": not a regular file")))
        << result.reason.toStdString();
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ContestUploaderTest, ASecretsFileOthersMayReadIsMadeTheOwnersAloneWithAWarning) {
    StoreTokens("acc-1", "ref-1", 240h);
    // The store wrote the file for the owner alone; opening it to others sets up what Load must
    // notice. Load still succeeds, puts the mode back to 0600 and says so in its message.
    ASSERT_EQ(::chmod(files_.secrets.c_str(), 0644), 0);
    Answer<SecretStore::Status> loaded;
    secrets_->Load([catcher = loaded.Catch()](const SecretStore::Status& status,
                                              const ContestSecrets&) { catcher(status); });
    EXPECT_TRUE(loaded.Wait().ok);
    EXPECT_TRUE(loaded.Wait().message.contains("could be read by others (mode 0644)"))
        << loaded.Wait().message.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(files_.secrets.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ContestUploaderTest, TheAircraftListIsCachedInTheDataFolder) {
    EXPECT_TRUE(uploader_->CachedAircraft().empty());
    server_.Queue("/aircraft", MockAnswer::Json(200, R"([{"id": 56, "name": "ASW 28"}])"));
    Answer<std::vector<ContestAircraft>> fetched;
    uploader_->RefreshAircraft(
        [catcher = fetched.Catch()](const ContestResult&, const std::vector<ContestAircraft>& l) {
            catcher(l);
        });
    ASSERT_EQ(fetched.Wait().size(), 1u);
    // The fetched list has to come back equal from the cache, which was empty before the refresh.
    EXPECT_EQ(uploader_->CachedAircraft(), fetched.Wait());
}

}  // namespace
