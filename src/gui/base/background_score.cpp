/*
 * Runs a flight's route search on its own thread and passes each score back through the object's
 * event queue. Start ends the previous search, gives the new one a fresh cancel flag and launches
 * it. The search's clock, its thread and each queued call share that flag, so setting it both ends
 * the search and silences results already queued. The rules box is separate: it stores its choice
 * in the profile by name.
 */
#include "gui/base/background_score.h"

#include <QComboBox>
#include <QSettings>
#include <chrono>
#include <limits>

#include "gui/base/vtm_connect_app.h"

namespace {

constexpr char PROFILE_CONTEST_RULES[] = "ContestRules";

QSettings Profile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, PROFILE_ORGANIZATION,
                     PROFILE_APPLICATION);
}

}  // namespace

// The flag is set before the join; the other way round, the caller would block until the search
// ended by itself. Without a running thread this does nothing.
void BackgroundScore::Stop() {
    if (cancelled_) *cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

void BackgroundScore::Start(std::shared_ptr<const IgcFlight> flight, ContestRules rules,
                            std::function<void(const FlightScore&)> done,
                            std::function<void(const FlightScore&)> improved) {
    // Assigning to a std::thread that is still joinable ends the program, so the old one is joined
    // first.
    Stop();
    ScoreOptions options;
    options.rules = rules;
    // A new flag for each run: calls still queued from an earlier run hold the old flag, which
    // stays true.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    // A cancelled search sees its time run out and ends at once.
    options.clock = [cancelled] {
        if (*cancelled) return std::numeric_limits<double>::infinity();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // Queued to this object's thread; dropped with the object if it goes first (Stop, in the
    // destructor, waits for the search's thread before the object is gone).
    const auto post = [this, cancelled](std::function<void(const FlightScore&)> to,
                                        FlightScore score) {
        QMetaObject::invokeMethod(
            this,
            [score = std::move(score), cancelled, to = std::move(to)] {
                // Asked again on delivery, since Stop may come after the score was queued but
                // before the event loop reaches it.
                if (!*cancelled) to(score);
            },
            Qt::QueuedConnection);
    };
    if (improved) {
        options.improved = [post, improved = std::move(improved)](const FlightScore& score) {
            post(improved, score);
        };
    }
    thread_ = std::thread([scorer = scorer_, flight = std::move(flight), options, cancelled, post,
                           done = std::move(done)] {
        FlightScore score = scorer(*flight, options);
        if (!*cancelled) post(done, std::move(score));
    });
}

QComboBox* MakeContestRulesBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const ContestRules rules :
         {ContestRules::XContest, ContestRules::Olc, ContestRules::WeGlide}) {
        box->addItem(QString::fromLatin1(ContestRulesName(rules)), int(rules));
    }
    box->setAccessibleName(QStringLiteral("Contest rules"));
    // findText gives -1 for an empty or unknown name, which the max below turns into 0, the first
    // entry, XContest.
    const int saved = box->findText(Profile().value(PROFILE_CONTEST_RULES).toString());
    box->setCurrentIndex(std::max(0, saved));
    // Connected after the saved entry is set, so that filling the box does not write to the
    // profile.
    QObject::connect(box, &QComboBox::currentIndexChanged, box,
                     [box] { Profile().setValue(PROFILE_CONTEST_RULES, box->currentText()); });
    return box;
}

ContestRules ChosenRules(const QComboBox& box) {
    return ContestRules(box.currentData().toInt());
}
