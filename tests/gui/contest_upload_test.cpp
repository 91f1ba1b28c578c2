// Uploads to the contest from the window, driven offscreen against the simulated recorder and
// a contest mocked on 127.0.0.1: the Flights page sends the selected flights in turn and marks
// them, the pilot's answers keep a flight back, a refusal comes back in the service's words;
// the upload dialog fetches and searches the aircraft list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "core/files/atomic_file.h"
#include "gui/app/main_menu.h"
#include "gui/app/options_dlg.h"
#include "gui/base/flight_airspace.h"
#include "gui/base/flight_uploads.h"
#include "gui/contest/contest_upload_dlg.h"
#include "gui/contest/qr_code.h"
#include "gui/contest/upload_progress.h"
#include "gui/flightview/flight_view_dlg.h"
#include "gui/pages/opt_page_flight_list.h"
#include "support/mock_contest_server.h"
#include "support/run_until.h"
#include "upload/secret_store.h"
#include "upload/upload_clock.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t AIRCRAFT = 56;

// Joins the window on the simulated recorder with the mocked contest. Tests queue the server's
// answers, call OpenWithStoredFlights, then press the window's own buttons. The answers the pilot
// would give are set beforehand in dialogs, which also notes each question, upload dialog and
// result for the checks afterwards.
class ContestUploadTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The app has to exist first, because the paths in files_ come from its data folder.
        MakeApp();
        files_ = UploadFilesIn(app->Folders().data);
        profile_.baseUrl = server_.BaseUrl().toStdString();
        // Secrets are kept in a file in the test's data folder, so the desktop's secret store is
        // not touched.
        secrets_ = MakeFileSecretStore(files_.secrets);
        dialogs.uploadChoice.aircraftId = AIRCRAFT;
        dialogs.uploadChoice.userId = 1234;
        dialogs.uploadChoice.dateOfBirth = QStringLiteral("1980-02-03");
    }

    // The room's clock and secrets go after the window that uses them.
    void TearDown() override {
        // Members of this class are destroyed before those of the base. Left to the base, the
        // window would still point at uploadClock_ and secrets_ after they are gone.
        window.reset();
        WindowTest::TearDown();
    }

    // The window on the recorder, its flights already in the IGC folder.
    void OpenWithStoredFlights() {
        // Written here and not in SetUp, so a test can still change profile_, such as its client
        // id or pilot name, before it opens the window.
        ASSERT_TRUE(WriteFileAtomically(files_.profile, ContestProfileText(profile_)));
        auto recorder = std::make_unique<SimPort>(clock);
        // The recorder's own flights are copied under their own names, so the list finds each one
        // already stored and no download is needed. This has to come before the recorder is moved
        // into the window.
        for (const SimFlight& flight : recorder->Recorder().Flights()) {
            ASSERT_TRUE(WriteFileAtomically(app->Folders().igc / flight.name,
                                            std::string(flight.bytes.begin(), flight.bytes.end())));
        }
        OpenOn(std::move(recorder), {&uploadClock_, secrets_.get()});
        ConnectToSimulator();
        window->Sheet()->SetActivePage(PAGE_FLIGHTS);
        DeliverData();
        // The simulated recorder holds three flights, and the tests use rows 0 to 2. A failure
        // here ends this helper but not the test that called it.
        ASSERT_EQ(Page().Model()->rowCount(), 3);
    }

    // Valid once OpenWithStoredFlights has run, since the page belongs to the window.
    COptPage_FlightList& Page() { return *window->Sheet()->FlightsPage(); }

    // Selects rows of the list as shown and presses Upload to contest; waits for the end.
    void Upload(std::initializer_list<int> rows) {
        // select() adds to what is already selected, so rows left from an earlier call would be
        // sent again.
        Page().List()->clearSelection();
        for (int row : rows)
            Page().List()->selectionModel()->select(
                Page().List()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Page().UploadButton()->click();
        // The click returns while the upload goes on in the event loop. The wait also ends at once
        // when the pilot's answers left nothing to send.
        ASSERT_TRUE(RunUntil([this] { return !window->Uploads().IsRunning(); }));
    }

    // The row is that of the model, while Upload counts rows as the list shows them. The tests
    // rely on both being in the same order.
    fs::path Stored(int row) {
        return app->Folders().igc / FieldText(Page().Model()->Entry(row).fileName, FILE_NAME_FIELD);
    }
    // A file that cannot be read gives an empty text, so comparing it with what was sent fails.
    std::string BytesOf(int row) { return ReadWholeFile(Stored(row)).value_or(""); }
    // The flight's page on the site of the mocked contest.
    QString FlightPage(int id) const {
        return QStringLiteral("http://127.0.0.1:%1/flight/%2").arg(server_.Port()).arg(id);
    }

    MockContestServer server_;
    // Stands still until a test advances it, so waiting between sign-in polls takes no real time.
    ManualUploadClock uploadClock_;
    UploadFiles files_;
    ContestProfile profile_;
    std::unique_ptr<SecretStore> secrets_;
};

TEST_F(ContestUploadTest, TheFlightsPageUploadsTwoSelectedFlightsInTurnAndMarksThem) {
    // Flights go one after the other, so row 0 gets 101 and row 1 gets 102.
    server_.Queue("/igcfile", mock_answers::Flight(101));
    server_.Queue("/igcfile", mock_answers::Flight(102));
    OpenWithStoredFlights();
    EXPECT_TRUE(Page().Model()->UploadedUrl(0).isEmpty());

    QSignalSpy sending(&window->Uploads(), &FlightUploads::Sending);
    // Two different aircraft, in the order of the rows, so that a mix-up between the flights would
    // show.
    dialogs.uploadAircraft = {60, 56};
    Upload({0, 1});

    ASSERT_EQ(dialogs.uploadDialogs.size(), 1u);
    EXPECT_EQ(dialogs.uploadDialogs[0], (std::vector<fs::path>{Stored(0), Stored(1)}));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "sealed and never sent: nothing to ask";
    const auto requests = server_.RequestsFor("/igcfile");
    ASSERT_EQ(requests.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto parts = requests[std::size_t(i)].Parts();
        ASSERT_FALSE(parts.isEmpty());
        EXPECT_EQ(parts[0].name, "file");
        // The stored file goes out byte for byte.
        EXPECT_EQ(parts[0].bytes.toStdString(), BytesOf(i));
        // Each as the aircraft chosen for it.
        EXPECT_EQ(parts.value(1).bytes, QByteArray::number(dialogs.uploadAircraft[std::size_t(i)]));
    }
    EXPECT_EQ(sending.count(), 2);
    // Marked beside the downloaded mark, with the page of each.
    EXPECT_EQ(Page().Model()->UploadedUrl(0), FlightPage(101));
    EXPECT_EQ(Page().Model()->UploadedUrl(1), FlightPage(102));
    EXPECT_TRUE(Page().Model()->UploadedUrl(2).isEmpty());
    EXPECT_TRUE(Page()
                    .Model()
                    ->data(Page().Model()->index(0, COLUMN_FILE), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("flight/101")));
    // One answer for each flight sent, in the order of sending.
    ASSERT_EQ(dialogs.uploadAnswers.size(), 2u);
    EXPECT_EQ(dialogs.uploadAnswers[1].url, FlightPage(102));
    EXPECT_TRUE(dialogs.uploadAnswers[1].reason.isEmpty());
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("2 of 2 flights uploaded to the contest"));
    // After the run the progress bar is hidden and the button can be pressed again.
    EXPECT_FALSE(window->UploadBar().Bar()->isVisible());
    EXPECT_TRUE(Page().UploadButton()->isEnabled());
}

TEST_F(ContestUploadTest, ARefusalShowsTheServiceReasonWordForWordAndMarksNothing) {
    server_.Queue("/igcfile",
                  MockAnswer::Json(422, R"({"detail": [{"msg": "IGC file has no valid fixes"}]})"));
    OpenWithStoredFlights();
    Upload({0});
    ASSERT_EQ(dialogs.uploadAnswers.size(), 1u);
    // An answer has either a link or a reason: an empty link marks the flight as not taken, and
    // its row stays unmarked.
    EXPECT_TRUE(dialogs.uploadAnswers[0].url.isEmpty());
    EXPECT_EQ(dialogs.uploadAnswers[0].reason, QStringLiteral("IGC file has no valid fixes"));
    EXPECT_TRUE(Page().Model()->UploadedUrl(0).isEmpty());
}

TEST_F(ContestUploadTest, WhatThePilotKeepsBackIsNotSent) {
    // One answer for the first upload. The two that follow must not reach the server.
    server_.Queue("/igcfile", mock_answers::Flight(101));
    OpenWithStoredFlights();
    Upload({0});
    ASSERT_EQ(server_.RequestsFor("/igcfile").size(), 1u);

    // Sent before: asked, and the pilot says no.
    dialogs.answerYes = false;
    Upload({0});
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains(QStringLiteral("is already uploaded")));
    EXPECT_TRUE(dialogs.questions[0].contains(QStringLiteral("Send it again?")));

    // A seal that fails (one byte changed, the size kept): asked, and the pilot says no.
    std::string bytes = BytesOf(1);
    // Flips the lowest bit of the character after the first B. A digit there stays a digit, '0'
    // becoming '1' and '1' becoming '0', so the text keeps its form and just the seal breaks.
    bytes[bytes.find("B") + 1] ^= 1;
    ASSERT_TRUE(WriteFileAtomically(Stored(1), bytes));
    // Row 1 was not sent before, so the seal is the one thing to ask about.
    Upload({1});
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(dialogs.questions[1].contains(QStringLiteral("The seal of")));

    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
    // The one dialog is from the first upload. The questions come before the dialog, so a flight
    // kept back does not open one.
    EXPECT_EQ(dialogs.uploadDialogs.size(), 1u) << "nothing left to send: no dialog";

    // Said yes, the flight sent before goes again.
    dialogs.answerYes = true;
    // The file of row 0 was not changed, so the question about sending again is all that stands in
    // the way.
    server_.Queue("/igcfile", mock_answers::Flight(103));
    Upload({0});
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 2u);
}

TEST_F(ContestUploadTest, AFlightSentWithoutAnAnswerIsAskedAboutBeforeItGoesAgain) {
    server_.Queue("/igcfile", MockAnswer::Drop());
    OpenWithStoredFlights();
    Upload({0});
    ASSERT_EQ(dialogs.uploadAnswers.size(), 1u);
    EXPECT_EQ(dialogs.uploadAnswers[0].reason,
              QStringLiteral("Unknown: look at the contest before sending again"));
    // The broken connection is not followed by another try of the program's own.
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);

    dialogs.answerYes = false;
    Upload({0});
    ASSERT_EQ(dialogs.questions.size(), 1);
    // Worded differently from a flight known to be uploaded, because here nobody knows whether the
    // contest has it.
    EXPECT_TRUE(dialogs.questions[0].contains(QStringLiteral("the contest may hold it")));
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
}

TEST_F(ContestUploadTest, AServerSetAfterTheWindowOpenedTakesTheNextUpload) {
    // Opened while the profile still names server_, so the change below comes when the window is
    // already running.
    OpenWithStoredFlights();
    // vtm --base or vtm login changes the shared profile while the window runs.
    MockContestServer other;
    ContestProfile written;
    // Changes the profile file itself, as another program would, and leaves the window untold. The
    // upload has to read the address afresh.
    ASSERT_TRUE(UpdateContestProfile(
                    files_.profile,
                    [&other](ContestProfile& p) { p.baseUrl = other.BaseUrl().toStdString(); },
                    written)
                    .ok());
    other.Queue("/igcfile", mock_answers::Flight(7));
    Upload({0});
    EXPECT_EQ(other.RequestsFor("/igcfile").size(), 1u);
    // Nothing goes to the address the window was opened with, and the link below has the new
    // server's port as well.
    EXPECT_TRUE(server_.Requests().empty());
    ASSERT_EQ(dialogs.uploadAnswers.size(), 1u);
    EXPECT_EQ(dialogs.uploadAnswers[0].url,
              QStringLiteral("http://127.0.0.1:%1/flight/7").arg(other.Port()));
}

TEST_F(ContestUploadTest, CancelEndsTheFlightBeingSentAndSendsNoMore) {
    // The server takes the request but leaves it unanswered, so the first flight is still being
    // sent when Cancel is pressed.
    server_.Queue("/igcfile", MockAnswer::Hold());
    OpenWithStoredFlights();
    Page().List()->selectAll();
    Page().UploadButton()->click();
    // Cancelling before the request arrived would not test the flight in the middle of being sent.
    ASSERT_TRUE(RunUntil([this] { return !server_.Requests().empty(); }));
    ASSERT_TRUE(window->UploadBar().CancelButton()->isVisible());
    EXPECT_FALSE(Page().UploadButton()->isEnabled());
    window->UploadBar().CancelButton()->click();
    ASSERT_TRUE(RunUntil([this] { return !window->Uploads().IsRunning(); }));
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
    // All three selected flights get an answer, also the two that never left. The words differ
    // because the first one had already reached the server.
    ASSERT_EQ(dialogs.uploadAnswers.size(), 3u);
    EXPECT_EQ(dialogs.uploadAnswers[0].reason, QStringLiteral("Cancelled"));
    EXPECT_EQ(dialogs.uploadAnswers[1].reason, QStringLiteral("Not sent: cancelled"));
    EXPECT_EQ(dialogs.uploadAnswers[2].reason, QStringLiteral("Not sent: cancelled"));
}

TEST_F(ContestUploadTest, TheFlightViewUploadsItsFlightAndShowsTheLink) {
    server_.Queue("/igcfile", mock_answers::Flight(101));
    OpenWithStoredFlights();
    QSignalSpy opened(&Page(), &COptPage_FlightList::FlightOpened);
    // The view gets the same FlightUploads as the window. That shared object is how the row in the
    // list is marked as well when the view uploads.
    auto* view = OpenFlightView(window.get(), QString::fromStdString(Stored(0).string()),
                                BuiltInSealKeys(), dialogs, &window->Uploads());
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->ContestLinkLabel()->isVisible());
    view->UploadButton()->click();
    ASSERT_TRUE(RunUntil([this] { return !window->Uploads().IsRunning(); }));
    EXPECT_TRUE(view->ContestLinkLabel()->isVisible());
    EXPECT_TRUE(view->ContestLinkLabel()->text().contains(FlightPage(101)));
    EXPECT_FALSE(Page().Model()->UploadedUrl(0).isEmpty()) << "the list is marked too";
    view->close();
}

TEST_F(ContestUploadTest, TheFileMenuUploadsTheSelectionOrElseAPickedFile) {
    server_.Queue("/igcfile", mock_answers::Flight(101));
    server_.Queue("/igcfile", mock_answers::Flight(102));
    OpenWithStoredFlights();
    // With the Flights page in front and a row selected, the menu takes that row and no file
    // picker opens.
    Page().List()->selectRow(0);
    window->MenuAction(ID_UPLOAD_CONTEST)->trigger();
    ASSERT_TRUE(RunUntil([this] { return !window->Uploads().IsRunning(); }));
    EXPECT_TRUE(dialogs.pickedFilters.isEmpty());
    EXPECT_EQ(dialogs.uploadDialogs.back(), std::vector<fs::path>{Stored(0)});

    // Row 0 is still selected on the Flights page, but with another page in front the selection
    // does not count and the pilot is asked for a file.
    window->Sheet()->SetActivePage(PAGE_STATUS);
    dialogs.pickedFile = QString::fromStdString(Stored(2).string());
    window->MenuAction(ID_UPLOAD_CONTEST)->trigger();
    ASSERT_TRUE(RunUntil([this] { return !window->Uploads().IsRunning(); }));
    EXPECT_EQ(dialogs.pickedFilters.size(), 1);
    EXPECT_EQ(dialogs.uploadDialogs.back(), std::vector<fs::path>{Stored(2)});
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 2u);
}

// A flight that entered an airspace of the pilot's folder goes only when the pilot says so; the
// question names the airspace and the times.
TEST_F(ContestUploadTest, AFlightThatInfringedAnAirspaceIsAskedAboutBeforeItGoes) {
    OpenWithStoredFlights();
    const QString folder = DataHome() + QStringLiteral("/airspace");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VTM_TEST_DATA_DIR "/airspace/triangle.txt"),
                            folder + QStringLiteral("/triangle.txt")));
    // Makes the folder with the copied airspace file the one that flights are checked against.
    KeepAirspaceFolder(folder);
    dialogs.pickedFile = DataHome() + QStringLiteral("/triangle.igc");
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VTM_TEST_DATA_DIR "/igc/triangle.igc"), dialogs.pickedFile));
    window->Sheet()->SetActivePage(PAGE_STATUS);

    // Its seal fails (it has none): yes; the airspace: no.
    dialogs.yesNoAnswers = {true, false};
    window->MenuAction(ID_UPLOAD_CONTEST)->trigger();
    ASSERT_TRUE(RunUntil([this] { return !window->Uploads().IsRunning(); }));
    // Order matters: the seal is asked about first and the airspace second, which is how the two
    // answers above reach their questions.
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(dialogs.questions[1],
              QStringLiteral("Upload to contest|triangle.igc infringes airspace:\n"
                             "TOWER CTR (D) 10:01:20 to 10:02:00\n\nUpload it all the same?"));
    // The no to the airspace ends it: neither the dialog nor a request follows.
    EXPECT_TRUE(dialogs.uploadDialogs.empty());
    EXPECT_TRUE(server_.RequestsFor("/igcfile").empty());

    server_.Queue("/igcfile", mock_answers::Flight(101));
    window->MenuAction(ID_UPLOAD_CONTEST)->trigger();
    ASSERT_TRUE(RunUntil([this] { return !window->Uploads().IsRunning(); }));
    // Both questions come again for the flight not sent, 2 + 2 = 4, and this time it goes.
    EXPECT_EQ(dialogs.questions.size(), 4);
    EXPECT_EQ(server_.RequestsFor("/igcfile").size(), 1u);
}

// The dialog itself against the mocked contest.
class UploadDialogTest : public ContestUploadTest {};

TEST_F(UploadDialogTest, FetchesSearchesAndPicksTheAircraftAndScoresTheFlight) {
    server_.Queue("/aircraft", MockAnswer::Json(200, R"([
        {"id": 56, "name": "ASW 28", "kind": "GL", "sc_class": "Standard"},
        {"id": 57, "name": "ASW 27", "kind": "GL", "sc_class": "15m"},
        {"id": 99, "name": "Discus 2", "kind": "GL", "sc_class": "Standard"}])"));
    OpenWithStoredFlights();
    CContestUploadDlg dialog(window.get(), window->Uploads().Uploader(), {Stored(0)}, dialogs);
    // Connected before the dialog is shown, so the signal is not missed however soon the score is
    // ready.
    QSignalSpy scored(&dialog, &CContestUploadDlg::Scored);
    dialog.show();
    EXPECT_EQ(dialog.AircraftList()->count(), 0);
    EXPECT_FALSE(dialog.UploadButton()->isEnabled()) << "no aircraft chosen";
    EXPECT_EQ(dialog.SignInButton(), nullptr) << "no client id: no sign-in";
    EXPECT_FALSE(dialog.RefreshButton()->accessibleName().isEmpty());

    dialog.RefreshButton()->click();
    // The list comes over the network, so the event loop has to run until all three aircraft are
    // in.
    ASSERT_TRUE(RunUntil([&] { return dialog.AircraftList()->count() == 3; }));
    dialog.AircraftSearch()->setText(QStringLiteral("asw"));
    // The search ignores case: "asw" leaves ASW 28 and ASW 27 and drops Discus 2.
    ASSERT_EQ(dialog.AircraftList()->count(), 2);
    // Enter in the search picks the first match; the dialog stays.
    QTest::keyClick(dialog.AircraftSearch(), Qt::Key_Return);
    EXPECT_EQ(dialog.AircraftIds(), std::vector<std::int64_t>{56});
    // result() would have changed if Enter had accepted the dialog.
    EXPECT_EQ(dialog.result(), 0);
    // Row 1 of the filtered list is ASW 27, so the choice becomes 57.
    dialog.AircraftList()->setCurrentRow(1);
    dialog.UserId()->setText(QStringLiteral("1234"));
    dialog.DateOfBirth()->setText(QStringLiteral("1980-02-3"));
    EXPECT_FALSE(dialog.UploadButton()->isEnabled()) << "half a date of birth";
    dialog.DateOfBirth()->setText(QStringLiteral("1980-02-03"));
    EXPECT_TRUE(dialog.UploadButton()->isEnabled());
    const UploadChoice choice = dialog.Choice();
    EXPECT_EQ(dialog.AircraftIds(), std::vector<std::int64_t>{57});
    EXPECT_EQ(choice.userId, 1234);
    EXPECT_EQ(choice.dateOfBirth, QStringLiteral("1980-02-03"));

    // One flight was given, so one signal is expected. Until then the last column shows the text
    // compared with below.
    ASSERT_TRUE(RunUntil([&] { return scored.count() == 1; }));
    const int scoreColumn = dialog.Flights()->columnCount() - 1;
    EXPECT_NE(dialog.Flights()->item(0, scoreColumn)->text(), QStringLiteral("working it out ..."));
    // The list is kept for the next dialog.
    EXPECT_EQ(window->Uploads().Uploader().CachedAircraft().size(), 3u);
}

TEST_F(UploadDialogTest, ShowsEachFlightsPilotAndGliderAndAsksOnlyForAnAircraftNotMatched) {
    // Set before the window opens, since that is when profile_ is written to disk.
    profile_.pilotName = "Anna Example";
    OpenWithStoredFlights();
    // Written before the dialog is built, so that it finds the aircraft list without asking the
    // server.
    ASSERT_TRUE(WriteFileAtomically(files_.aircraft, R"json([{"id": 56, "name": "ASW 28"},
        {"id": 60, "name": "Discus 2b"}, {"id": 70, "name": "LS 8-18 (15 m)"}])json"));
    const std::vector<fs::path> flights = {Stored(0), Stored(1), Stored(2)};
    CContestUploadDlg dialog(window.get(), window->Uploads().Uploader(), flights, dialogs);
    enum { PILOT = 1, GLIDER = 2, AIRCRAFT_NAME = 3 };
    int asked = -1;
    for (int row = 0; row < 3; ++row) {
        const FlightHeader file = ReadFlightHeader(flights[std::size_t(row)]);
        const QTableWidgetItem* pilot = dialog.Flights()->item(row, PILOT);
        EXPECT_EQ(pilot->text(), file.pilot);
        // The tooltip marks a difference: it is there exactly when the file's pilot is not the
        // account's.
        EXPECT_EQ(pilot->toolTip().isEmpty(), file.pilot == "Anna Example")
            << file.pilot.toStdString();
        EXPECT_TRUE(dialog.Flights()->item(row, GLIDER)->text().startsWith(file.gliderType));
        const std::int64_t chosen = dialog.AircraftIds()[std::size_t(row)];
        // "LS8-18" and "LS 8-18 (15 m)" are alike but not the same, so the dialog does not choose
        // by itself and leaves the id at 0.
        if (file.gliderType == "LS8-18") {
            asked = row;  // only a near name in the list: the pilot says
            EXPECT_EQ(chosen, 0);
            EXPECT_EQ(dialog.Flights()->item(row, AIRCRAFT_NAME)->text(), "Choose below");
        } else {
            // The other two match by exact name: ASW 28 is 56, and what remains is the Discus 2b
            // with 60.
            EXPECT_EQ(chosen, file.gliderType == "ASW 28" ? 56 : 60)
                << file.gliderType.toStdString();
        }
    }
    // Fatal, because asked is used as an index below and -1 would mean that no flight was left
    // open.
    ASSERT_GE(asked, 0);
    EXPECT_TRUE(dialog.PilotNote()->text().startsWith(
        "2 flights name another pilot than the account's, Anna Example"))
        << dialog.PilotNote()->text().toStdString();
    // One flight without an aircraft is enough to hold back the whole upload.
    EXPECT_FALSE(dialog.UploadButton()->isEnabled());

    // The flight to ask about is selected, and the aircraft picked goes to it alone.
    EXPECT_EQ(dialog.Flights()->selectionModel()->selectedRows().value(0).row(), asked);
    dialog.AircraftSearch()->setText(QStringLiteral("LS"));
    ASSERT_EQ(dialog.AircraftList()->count(), 1);
    dialog.AircraftList()->setCurrentRow(0);
    EXPECT_EQ(dialog.AircraftIds()[std::size_t(asked)], 70);
    // Counts the new id over all flights: the two that were matched keep theirs.
    EXPECT_EQ(std::count(dialog.AircraftIds().begin(), dialog.AircraftIds().end(), 70), 1);
    EXPECT_TRUE(dialog.UploadButton()->isEnabled());
}

TEST(UploadAnswersTest, ShowsEachLinkToClickOrTheReasonBesideTheWarningIcon) {
    FakeDialogs dialogs;
    const QString url = QStringLiteral("https://www.weglide.org/flight/101");
    const QString reason = QStringLiteral("Flight is too short <1 km>; field required");
    // Two answers of the two kinds: A.IGC with a link and no reason, B.IGC with a reason and no
    // link.
    CUploadAnswersDlg answers(
        nullptr, {{QStringLiteral("A.IGC"), url, {}}, {QStringLiteral("B.IGC"), {}, reason}},
        dialogs);
    QLabel* link = nullptr;
    const QLabel* said = nullptr;
    int icons = 0;
    // The labels are found by what they show, as the dialog's contents are searched without
    // knowing its layout.
    for (QLabel* label : answers.findChildren<QLabel*>()) {
        if (label->text().contains(url)) link = label;
        if (label->text() == reason) said = label;
        if (!label->pixmap().isNull()) ++icons;
    }
    ASSERT_TRUE(link);
    // Sends the signal a click on the link would. The address goes through dialogs, so no browser
    // is started.
    emit link->linkActivated(url);
    EXPECT_EQ(dialogs.openedUrls, QStringList{url});
    ASSERT_TRUE(said) << "the reason word for word";
    // As rich text, "<1 km>" would be taken for a tag and vanish from the reason.
    EXPECT_EQ(said->textFormat(), Qt::PlainText);
    // The flight with a link has no warning icon.
    EXPECT_EQ(icons, 1);
}

TEST_F(UploadDialogTest, SignsInWithTheCodeAndAClickableAddressWhenAClientIdIsSet) {
    // The client id is what makes the dialog offer the sign-in button. It must be set before the
    // window opens and writes the profile.
    profile_.clientId = "vtm-test";
    server_.Queue("/auth/device/authorize", mock_answers::DeviceCode("dev-1", "ABCD-EFGH", 5));
    server_.Queue("/auth/token", mock_answers::Tokens("access-1", "refresh-1"));
    OpenWithStoredFlights();
    CContestUploadDlg dialog(window.get(), window->Uploads().Uploader(), {Stored(0)}, dialogs);
    dialog.show();
    QPushButton* signIn = dialog.SignInButton();
    ASSERT_NE(signIn, nullptr);
    // A click on a disabled button does nothing, so the test waits until it can be pressed.
    ASSERT_TRUE(RunUntil([&] { return signIn->isEnabled(); }));
    EXPECT_TRUE(dialog.SignInText()->text().startsWith(QStringLiteral("Not signed in")));

    signIn->click();
    ASSERT_TRUE(RunUntil([&] { return dialog.SignInText()->text().contains("ABCD-EFGH"); }));
    // The address shown; the link fills in the code.
    const QString address = QStringLiteral("https://www.weglide.org/device");
    // The code goes along in the query, so the pilot need not type it, while the text shows the
    // shorter address.
    const QString withCode = address + QStringLiteral("?user_code=ABCD-EFGH");
    EXPECT_TRUE(dialog.SignInText()->text().contains(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(withCode, address)));
    // And as a QR code of that address: the finder square's dark corner, its light inside.
    ASSERT_TRUE(dialog.SignInQrCode()->isVisible());
    const QImage code = QrCodeImage(withCode);
    ASSERT_FALSE(code.isNull());
    EXPECT_EQ(code.width(), code.height());
    // One pixel for each module, with a light margin of four around it. The finder square
    // therefore starts at (4,4) with its dark ring, and (5,5) is already in the light ring inside.
    EXPECT_EQ(code.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(code.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(code.pixelColor(0, 0), QColor(Qt::white)) << "the quiet zone";
    emit dialog.SignInText()->linkActivated(withCode);
    EXPECT_EQ(dialogs.openedUrls, QStringList{withCode});

    // The poll after the service's interval brings the tokens.
    uploadClock_.Advance(std::chrono::seconds(5));
    // The clock moved by 5 seconds, the interval given with the device code, which makes the poll
    // due. The button's new text shows that the tokens arrived.
    ASSERT_TRUE(RunUntil([&] { return signIn->text() == QStringLiteral("&Sign out"); }));
    EXPECT_FALSE(dialog.SignInQrCode()->isVisible());
    EXPECT_TRUE(dialog.SignInText()->text().startsWith(QStringLiteral("Signed in")));

    signIn->click();
    ASSERT_TRUE(RunUntil([&] { return signIn->text() == QStringLiteral("&Sign in"); }));
    // Starts as true, so the wait below ends just when the callback has come and says that no
    // sign-in is kept.
    bool signedIn = true;
    window->Uploads().Uploader().IsSignedIn(
        [&](bool kept, const SecretStore::Status&) { signedIn = kept; });
    ASSERT_TRUE(RunUntil([&] { return !signedIn; })) << "the tokens are forgotten";
}

}  // namespace
