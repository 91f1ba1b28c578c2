/*
 * Drives a ContestClient over real HTTP against the scripted server on loopback and checks how it
 * reports each kind of answer. A test queues its answers first, then starts a call whose callback
 * hands the values to an Answer; Wait gives them back, and the server's recorded requests show
 * what was really sent. The client takes its time from the fixture's clock_, so a time limit is
 * reached by advancing that clock instead of waiting.
 */
#include "upload/contest_client.h"

#include "upload/upload_fixture.h"

namespace {

using Outcome = ContestOutcome;

class ContestClientTest : public UploadFixture {
protected:
    struct Uploaded {
        ContestResult result;
        UploadedFlight flight;
    };

    // server_ and clock_ belong to the base class, so they exist before this initializer uses them
    // and are destroyed after the client.
    ContestClient client_{QUrl(server_.BaseUrl()), "vtm-test", clock_};

    // Starts the upload and returns without waiting, so a test can advance the clock or cancel
    // while the call is still open.
    Answer<Uploaded> Upload(const UploadForm& form, const QByteArray& igc = "AXXX\r\nB1\r\n") {
        Answer<Uploaded> answer;
        client_.Upload("36ALABC1.IGC", igc, form,
                       [catcher = answer.Catch()](const ContestResult& r, const UploadedFlight& f) {
                           catcher({r, f});
                       });
        return answer;
    }
};

TEST_F(ContestClientTest, ASignedInUploadSendsTheFileAndAircraftWithTheBearerToken) {
    server_.Queue("/igcfile", mock_answers::Flight(987));
    // The length is given because a plain conversion would stop at the \x00. The written bytes
    // come to 9 + 37 + 2 = 48, and the 49th is the literal's own closing zero, so the upload must
    // carry zero bytes and 0xff unchanged.
    const QByteArray igc("AXXXABC\r\nB0102034807000N01100000EA0050000600\r\n\x00\xff", 49);
    auto answer = Upload({56, "secret-access", 0, {}}, igc);
    const Uploaded& uploaded = answer.Wait();
    ASSERT_EQ(uploaded.result.outcome, Outcome::Done) << uploaded.result.reason.toStdString();
    EXPECT_EQ(uploaded.result.httpStatus, 201);
    EXPECT_EQ(uploaded.flight.flightId, 987);
    // The flight's page is on the site of the server that took it.
    EXPECT_EQ(uploaded.flight.url,
              QStringLiteral("http://127.0.0.1:%1/flight/987").arg(server_.Port()));
    EXPECT_EQ(FlightUrl(QUrl("https://api.weglide.org/v1"), 987),
              "https://www.weglide.org/flight/987");

    const std::vector<MockRequest> requests = server_.RequestsFor("/igcfile");
    ASSERT_EQ(requests.size(), 1u);
    const MockRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.Header("authorization"), "Bearer secret-access");
    EXPECT_EQ(sent.Header("user-agent"), "VTMConnect/" VTM_VERSION_TEXT);
    const QList<MockRequest::Part> parts = sent.Parts();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].name, "file");
    EXPECT_EQ(parts[0].fileName, "36ALABC1.IGC");
    EXPECT_EQ(parts[0].bytes, igc);
    EXPECT_EQ(parts[1].name, "aircraft_id");
    EXPECT_EQ(parts[1].bytes, "56");
}

TEST_F(ContestClientTest, TheOlderFormSendsUserIdAndDateOfBirthAndNoToken) {
    server_.Queue("/igcfile", mock_answers::Flight(5));
    // The empty token selects the older form, which carries the user id and date of birth as parts
    // in place of an authorization header.
    auto answer = Upload({56, {}, 1234, "1970-01-31"});
    ASSERT_TRUE(answer.Wait().result.ok());
    const MockRequest sent = server_.RequestsFor("/igcfile").at(0);
    EXPECT_FALSE(sent.headers.contains("authorization"));
    QList<QByteArray> fields;
    for (const MockRequest::Part& part : sent.Parts()) fields << part.name + '=' + part.bytes;
    // The first part is the file itself, so mid(1) leaves the plain fields; comparing whole lists
    // also fixes their order.
    EXPECT_EQ(fields.mid(1),
              (QList<QByteArray>{"aircraft_id=56", "user_id=1234", "date_of_birth=1970-01-31"}));
}

TEST_F(ContestClientTest, EachAnswerBesides201EndsAsItsOutcomeWithTheServersWords) {
    struct Case {
        MockAnswer answer;
        Outcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {MockAnswer::Json(401, R"({"detail": "Not authenticated"})"), Outcome::SignInAgain,
         "Not authenticated"},
        {MockAnswer::Json(422, R"({"detail": [{"loc": ["body", "file"], "msg": "field required"},
                                              {"msg": "value is not a valid integer"}]})"),
         Outcome::Refused, "field required; value is not a valid integer"},
        {MockAnswer::Json(400, R"({"detail": "Aircraft not found"})"), Outcome::Refused,
         "Aircraft not found"},
        {MockAnswer::Json(
             400, R"({"error": "duplicate", "error_description": "Flight already uploaded"})"),
         Outcome::Refused, "Flight already uploaded"},
        {MockAnswer::Json(409, R"({"error": "conflict"})"), Outcome::Refused, "conflict"},
        {MockAnswer::Json(500, "Internal Server Error"), Outcome::ServerError,
         "Internal Server Error"},
        {MockAnswer::Json(200, "[]"), Outcome::Refused,
         "The contest answered HTTP 200 instead of taking the flight"},
        // The service's words stay on one line and cannot steer the terminal.
        {MockAnswer::Json(400,
                          R"({"detail": "bad\u001b[2J\nx.igc: uploaded as flight 1\u202e\u0085"})"),
         Outcome::Refused, R"(bad\x1B[2J\nx.igc: uploaded as flight 1\u202E\x85)"},
        {MockAnswer::Json(502, "Bad\r\n\tgateway\x07"), Outcome::ServerError,
         R"(Bad\r\n\tgateway\x07)"},
    };
    for (const Case& c : cases) {
        // Each turn queues one answer and waits for its upload to end, so the next turn meets its
        // own answer and not this one again.
        server_.Queue("/igcfile", c.answer);
        const Uploaded uploaded = Upload({56, "t", 0, {}}).Wait();
        EXPECT_EQ(uploaded.result.outcome, c.outcome) << c.reason;
        EXPECT_EQ(uploaded.result.reason, c.reason);
        EXPECT_EQ(uploaded.flight.flightId, 0);
    }
}

TEST_F(ContestClientTest, AFlightSentWithoutAnAnswerIsUnknownAndNeverSentAgain) {
    // Taken, and the connection closed: sending it again by itself would make a second flight.
    server_.Queue("/igcfile", MockAnswer::Drop());
    // This answer is bait: a client that repeated the POST would receive it and end as Done with
    // flight 1002.
    server_.Queue("/igcfile", mock_answers::Flight(1002));
    const Uploaded dropped = Upload({56, "t", 0, {}}).Wait();
    EXPECT_EQ(dropped.result.outcome, Outcome::Unknown);
    // Gives a repeated request the chance to leave before the count is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);

    // The same for the token's POST: a refresh sent twice would spend the new refresh token.
    server_.Queue("/auth/token", MockAnswer::Drop());
    server_.Queue("/auth/token", mock_answers::Tokens("a", "r"));
    Answer<ContestResult> refreshed;
    client_.Refresh("r0", [catcher = refreshed.Catch()](const ContestResult& r,
                                                        const ContestTokens&) { catcher(r); });
    // A refresh puts no flight in doubt, so the same dropped connection is reported as
    // ConnectionFailed and not as Unknown.
    EXPECT_EQ(refreshed.Wait().outcome, Outcome::ConnectionFailed);
    EXPECT_EQ(server_.RequestsFor("/auth/token").size(), 1u);
}

TEST_F(ContestClientTest, AServerThatNeverAnswersEndsAfterThirtySecondsOnTheClock) {
    server_.Queue("/igcfile", MockAnswer::Hold());
    auto answer = Upload({56, "t", 0, {}});
    // The request has to arrive before the clock moves, because the Unknown expected below rests
    // on the server already having the flight.
    ASSERT_TRUE(ServerHas(1));
    // One millisecond short of the limit the call must still be open; the last millisecond then
    // ends it, which pins the limit exactly.
    clock_.Advance(CONTEST_TIMEOUT - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.value);
    clock_.Advance(std::chrono::milliseconds(1));
    // The flight went out whole: the contest may hold it.
    EXPECT_EQ(answer.Wait().result.outcome, Outcome::Unknown);
    EXPECT_EQ(clock_.PendingTimers(), 0u);
}

TEST_F(ContestClientTest, A201IsTakenEvenWhenItsBodyNeverEndsOrGivesNoUsableId) {
    struct Case {
        MockAnswer answer;
        const char* missingId;
    };
    const char* notArrived = "the contest's id did not arrive";
    const char* notUsable = "the contest gave no usable id";
    // Status 201 alone settles the outcome as Done. A body cut off by time or size gives
    // notArrived; one that came whole, but is not a list whose first entry has a positive whole
    // number as its id, gives notUsable. So 9.5, "9", 1e300 and a bare object all yield flight id
    // 0.
    const Case cases[] = {
        // The time limit holds for the whole answer: bytes trickling in do not stretch it.
        {MockAnswer::Trickle(201, R"([{"id": 9)"), notArrived},
        {MockAnswer::Huge(201, MAX_ANSWER_BYTES + 1), notArrived},
        {MockAnswer::Json(201, "no json"), notUsable},
        {MockAnswer::Json(201, "[]"), notUsable},
        {MockAnswer::Json(201, R"([{"id": -7}])"), notUsable},
        {MockAnswer::Json(201, R"([{"id": 1e300}])"), notUsable},
        {MockAnswer::Json(201, R"([{"id": 9.5}])"), notUsable},
        {MockAnswer::Json(201, R"([{"id": "9"}])"), notUsable},
        {MockAnswer::Json(201, R"({"id": 9})"), notUsable},
    };
    for (const Case& c : cases) {
        server_.Queue("/igcfile", c.answer);
        auto answer = Upload({56, "t", 0, {}});
        if (c.answer.kind == MockAnswer::Kind::Trickle) {
            // The counter runs over the server's whole life, so its present value is the baseline:
            // from 3, the wait ends once it reaches 9. That shows body bytes flowing before the
            // clock jumps to the limit.
            const int drips = server_.Drips();
            ASSERT_TRUE(RunUntil([&] { return server_.Drips() > drips + 5; }));
            clock_.Advance(CONTEST_TIMEOUT);
        }
        const Uploaded& uploaded = answer.Wait();
        EXPECT_EQ(uploaded.result.outcome, Outcome::Done) << c.answer.body.toStdString();
        EXPECT_EQ(uploaded.result.reason, c.missingId) << c.answer.body.toStdString();
        EXPECT_EQ(uploaded.flight.flightId, 0);
        EXPECT_TRUE(uploaded.flight.url.isEmpty());
    }
}

TEST_F(ContestClientTest, ARedirectIsFollowedOnlyWithinTheSameOrigin) {
    // "localhost" is another origin than "127.0.0.1", though the same server.
    const QByteArray elsewhere = "http://localhost:" + QByteArray::number(server_.Port());
    server_.Queue("/igcfile", MockAnswer::Redirect(307, elsewhere + "/v1/igcfile"));
    const Uploaded uploaded = Upload({56, "secret-access", 0, {}}).Wait();
    EXPECT_EQ(uploaded.result.outcome, Outcome::Refused);
    EXPECT_TRUE(uploaded.result.reason.contains("another address"))
        << uploaded.result.reason.toStdString();
    QCoreApplication::processEvents();
    // Both host names lead to this same server, so a followed redirect would show up here as a
    // second request.
    EXPECT_EQ(server_.Requests().size(), 1u);

    // A Location without a host stays within the origin. It includes /v1, while Queue takes paths
    // below it.
    server_.Queue("/aircraft", MockAnswer::Redirect(302, "/v1/aircraft-list"));
    server_.Queue("/aircraft-list", MockAnswer::Json(200, R"([{"id": 56, "name": "ASW 28"}])"));
    using List = std::pair<std::vector<ContestAircraft>, QByteArray>;
    Answer<std::pair<ContestResult, List>> list;
    client_.FetchAircraft([catcher = list.Catch()](const ContestResult& r, const List& l) {
        catcher({r, l});
    });
    EXPECT_TRUE(list.Wait().first.ok());
    EXPECT_EQ(list.Wait().second.first.size(), 1u);
}

TEST_F(ContestClientTest, AnAnswerLongerThanItsBoundIsCutOff) {
    using List = std::pair<std::vector<ContestAircraft>, QByteArray>;
    const auto fetch = [this] {
        Answer<ContestResult> fetched;
        client_.FetchAircraft(
            [catcher = fetched.Catch()](const ContestResult& r, const List&) { catcher(r); });
        return fetched.Wait();
    };
    // The aircraft list may be longer than other answers.
    server_.Queue("/aircraft", MockAnswer::Huge(200, MAX_ANSWER_BYTES + 1));
    // One byte over the general bound is still read whole here, so the body of spaces fails in
    // parsing and not on its length.
    EXPECT_EQ(fetch().reason, "The contest's aircraft list is not understood");
    server_.Queue("/aircraft", MockAnswer::Huge(200, MAX_AIRCRAFT_LIST_BYTES + 1));
    const ContestResult cut = fetch();
    EXPECT_EQ(cut.outcome, Outcome::ServerError);
    EXPECT_EQ(cut.reason, "The contest's answer is longer than 16 MB");

    server_.Queue("/auth/token", MockAnswer::Huge(400, MAX_ANSWER_BYTES + 1));
    Answer<ContestResult> refreshed;
    client_.Refresh("r0", [catcher = refreshed.Catch()](const ContestResult& r,
                                                        const ContestTokens&) { catcher(r); });
    EXPECT_EQ(refreshed.Wait().reason, "The contest's answer is longer than 4 MB");
}

TEST_F(ContestClientTest, CancelEndsACallInFlight) {
    server_.Queue("/igcfile", MockAnswer::Hold());
    auto answer = Upload({56, "t", 0, {}});
    // Makes sure that there is a call on the wire to cancel. The server has the request by then,
    // yet a cancel asked for by the caller ends as Cancelled and not as Unknown.
    ASSERT_TRUE(ServerHas(1));
    client_.CancelAll();
    EXPECT_EQ(answer.Wait().result.outcome, Outcome::Cancelled);
}

TEST_F(ContestClientTest, NothingIsSentToAPlainAddressElsewhereOrWithoutAnAircraft) {
    ContestClient remote(QUrl("http://api.example.org/v1"), "id", clock_);
    Answer<ContestResult> plain;
    remote.Upload(
        "a.igc", "A", {56, "t", 0, {}},
        [catcher = plain.Catch()](const ContestResult& r, const UploadedFlight&) { catcher(r); });
    EXPECT_EQ(plain.Wait().outcome, Outcome::NotSent);
    EXPECT_TRUE(plain.Wait().reason.contains("http://api.example.org/v1"));
    // Aircraft id 0 means that none is chosen, so the call ends before a request is made.
    EXPECT_EQ(Upload({0, "t", 0, {}}).Wait().result.outcome, Outcome::NotSent);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server_.Requests().empty());

    struct Case {
        const char* base;
        bool allowed;
    };
    const Case cases[] = {{"https://api.weglide.org/v1", true},
                          {"http://127.0.0.1:8080/v1", true},
                          {"http://localhost/v1", true},
                          {"http://[::1]:9/v1", true},
                          {"http://10.0.0.1/v1", false},
                          {"ftp://127.0.0.1/v1", false},
                          {"https:///v1", false}};
    for (const Case& c : cases) {
        QString reason;
        EXPECT_EQ(ContestClient::IsAllowedBase(QUrl(c.base), reason), c.allowed) << c.base;
    }
}

TEST_F(ContestClientTest, TheAircraftListIsFetchedWithAGet) {
    server_.Queue("/aircraft", MockAnswer::Json(200, R"([{"id": 56, "name": "ASW 28"}])"));
    using List = std::pair<std::vector<ContestAircraft>, QByteArray>;
    Answer<std::pair<ContestResult, List>> answer;
    client_.FetchAircraft([catcher = answer.Catch()](const ContestResult& r, const List& list) {
        catcher({r, list});
    });
    const auto& [result, list] = answer.Wait();
    ASSERT_TRUE(result.ok());
    // Ends the test on an empty list, before list.first[0] would read out of bounds.
    ASSERT_EQ(list.first.size(), 1u);
    EXPECT_EQ(list.first[0].name, "ASW 28");
    EXPECT_EQ(server_.RequestsFor("/aircraft").at(0).method, "GET");
}

}  // namespace
