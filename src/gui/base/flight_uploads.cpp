/*
 * Takes a list of flights through the pilot's questions, the upload dialog and the uploads
 * themselves, one flight at a time. Start builds the queue and calls SendNext, which hands one
 * flight to the uploader; the uploader's callback records the answer, advances `next_` and calls
 * SendNext again. When the queue is used up or the run is cancelled, Finish closes the run and
 * shows the answers. `asking_` covers the time of the questions and `running_` that of the
 * sending, and either one keeps a second Start out.
 */
#include "gui/base/flight_uploads.h"

#include <QStringList>
#include <QWidget>

#include "gui/base/busy_cursor.h"
#include "gui/base/flight_airspace.h"

namespace {

constexpr char UPLOAD_CAPTION[] = "Upload to contest";
constexpr char NOT_SENT_CANCELLED[] = "Not sent: cancelled";

QString NameOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

// "Sent, the contest's id did not arrive"
QString SentWithoutId(const ContestResult& result) {
    return QStringLiteral("Sent, %1").arg(result.reason);
}

// The question before a flight that infringed an airspace of the pilot's folder is sent; empty
// when it infringed none, or no folder is chosen.
QString AirspaceQuestion(const std::filesystem::path& path) {
    const QString folder = AirspaceFolder();
    if (folder.isEmpty()) return {};
    // The file is read and checked on the calling thread. The cursor is restored on return, before
    // the caller puts the question to the pilot.
    BusyCursor busy;
    const IgcFile file = ReadIgcFile(path);
    const FlightAirspaceCheck check = CheckFlightAirspace(file.flight, folder);
    QStringList entered;
    // Only infringements whose height was checked are put to the pilot.
    for (const Infringement& entry : check.report.infringements)
        if (entry.heightChecked) entered.append(InfringementText(check, file.flight, entry));
    if (entered.isEmpty()) return {};
    return QStringLiteral("%1 infringes airspace:\n%2\n\nUpload it all the same?")
        .arg(NameOf(path), entered.join(QLatin1Char('\n')));
}

}  // namespace

// The uploader and the dialogs are held by reference and must outlive this object.
FlightUploads::FlightUploads(ContestUploader& uploader, DialogInterface& dialogs,
                             SealCheck checkSeal, QObject* parent)
    : QObject(parent),
      uploader_(uploader),
      dialogs_(dialogs),
      checkSeal_(std::move(checkSeal)),
      uploaded_(uploader.Files().record) {}

// Defined here because the header only declares BusyCursor, and the unique_ptr needs the full type
// to delete it.
FlightUploads::~FlightUploads() = default;

std::optional<UploadEntry> FlightUploads::Uploaded(const std::filesystem::path& path) {
    return uploaded_.Find(path);
}

// Up to three questions for each flight, in the order sent before, seal, airspace. The first No
// drops that flight and skips its remaining questions, while the other flights go on.
std::vector<FlightUploads::Queued> FlightUploads::AskAboutEach(
    QWidget* parent, const std::vector<std::filesystem::path>& files) {
    const QString caption = QString::fromLatin1(UPLOAD_CAPTION);
    std::vector<Queued> queue;
    for (const std::filesystem::path& path : files) {
        Queued queued{path};
        if (const std::optional<UploadEntry> sent = Uploaded(path)) {
            const QString text =
                sent->outcomeUnknown
                    ? QStringLiteral(
                          "%1 was sent before, but no answer came: the contest may "
                          "hold it. Look at the contest before sending it again.\n\n"
                          "Send it again?")
                          .arg(NameOf(path))
                    : QStringLiteral("%1 is already uploaded:\n%2\n\nSend it again?")
                          .arg(NameOf(path), sent->url.empty()
                                                 ? QStringLiteral("(the contest gave no link)")
                                                 : QString::fromStdString(sent->url));
            if (!dialogs_.AskYesNo(parent, text, caption)) continue;
            // Carried along to SendNext, which passes the pilot's consent to the uploader for this
            // flight only.
            queued.again = true;
        }
        const SealVerdict seal = checkSeal_(path);
        if (!seal.Valid()) {
            const QString text =
                QStringLiteral("The seal of %1 fails: %2\n\nUpload it all the same?")
                    .arg(NameOf(path), QString::fromStdString(SealReasonText(seal)));
            if (!dialogs_.AskYesNo(parent, text, caption)) continue;
        }
        const QString airspace = AirspaceQuestion(path);
        if (!airspace.isEmpty() && !dialogs_.AskYesNo(parent, airspace, caption)) continue;
        queue.push_back(std::move(queued));
    }
    return queue;
}

void FlightUploads::Start(QWidget* parent, const std::vector<std::filesystem::path>& files) {
    // The questions and the dialog wait for the pilot: a second window's Upload meanwhile starts
    // nothing.
    if (running_ || asking_) return;
    // A sign-in or an address set meanwhile by vtm counts from the dialog on.
    uploader_.ReloadProfile();
    // Set before the first question, as `running_` is still false while the dialogs are open.
    asking_ = true;
    std::vector<Queued> queue = AskAboutEach(parent, files);
    std::vector<std::filesystem::path> toSend;
    // Same order as `queue`, so that entry i of `aircraft` belongs to entry i of the queue below.
    for (const Queued& queued : queue) toSend.push_back(queued.path);
    UploadChoice choice;
    std::vector<std::int64_t> aircraft;
    // With no flight left after the questions, the dialog is not shown.
    const bool chosen = !toSend.empty() &&
                        dialogs_.ChooseContestUpload(parent, uploader_, toSend, choice, aircraft);
    // Cleared before the return below, or a cancelled dialog would block each later Start.
    asking_ = false;
    if (!chosen) return;
    // Bounded by both lists; a flight without an entry keeps the aircraft id 0.
    for (std::size_t i = 0; i < queue.size() && i < aircraft.size(); ++i)
        queue[i].aircraftId = aircraft[i];
    choice_ = choice;
    // The ids and date of birth that worked are offered again next time.
    choice_.remember = true;
    queue_ = std::move(queue);
    // Held in a QPointer, which turns null if the window is destroyed during the run.
    parent_ = parent;
    next_ = 0;
    answers_.clear();
    accepted_ = 0;
    running_ = true;
    cancelled_ = false;
    // Held as a member because the sending goes on after Start has returned; Finish releases it.
    busy_ = std::make_unique<BusyCursor>();
    emit Started(int(queue_.size()));
    SendNext();
}

void FlightUploads::SendNext() {
    if (cancelled_ || next_ >= queue_.size()) {
        Finish();
        return;
    }
    const Queued& queued = queue_[next_];
    emit Sending(int(next_) + 1, int(queue_.size()), NameOf(queued.path));
    // A copy for each flight, so that one flight's `again` and aircraft do not carry over to the
    // next.
    UploadChoice choice = choice_;
    choice.again = queued.again;
    choice.aircraftId = queued.aircraftId;
    // The path is captured by value, so the callback does not depend on the queue entry, which
    // Finish clears.
    uploader_.UploadFile(queued.path, choice,
                         [this, path = queued.path](const FileUploadResult& end) {
                             UploadAnswer answer{NameOf(path), {}, {}};
                             if (end.result.ok()) {
                                 ++accepted_;
                                 answer.url = QString::fromStdString(end.entry.url);
                                 answer.reason = end.warning;
                                 // An accepted flight with neither link nor warning would show an
                                 // empty answer, so the result's reason is given instead.
                                 if (answer.url.isEmpty() && answer.reason.isEmpty())
                                     answer.reason = SentWithoutId(end.result);
                             } else {
                                 answer.reason = ContestResultText(end.result);
                             }
                             answers_.push_back(answer);
                             // Advanced before SendNext, which reads it to choose the next flight
                             // or to end the run.
                             ++next_;
                             emit FlightEnded(QString::fromStdString(path.string()));
                             SendNext();
                         });
}

// Only asks the uploader to stop; the run ends when the callback for the current flight reaches
// SendNext, which then sees the flag. A second call, or one outside a run, does nothing.
void FlightUploads::Cancel() {
    if (!running_ || cancelled_) return;
    cancelled_ = true;
    uploader_.Cancel();
}

void FlightUploads::Finish() {
    // Gives the flights never started an answer too. When the second of three is cancelled, its
    // own callback leaves `next_` at 2, and the loop adds the third.
    for (std::size_t i = next_; i < queue_.size(); ++i)
        answers_.push_back({NameOf(queue_[i].path), {}, QString::fromLatin1(NOT_SENT_CANCELLED)});
    // Released first, so that the answers do not appear under a busy cursor.
    busy_.reset();
    running_ = false;
    // Taken before the queue is cleared, as Finished still reports it.
    const int total = int(queue_.size());
    queue_.clear();
    // The marks and the progress are up to date before the answers stand over them.
    emit Finished(accepted_, total);
    dialogs_.ShowUploadAnswers(parent_, answers_);
}
