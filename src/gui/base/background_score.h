#pragma once
// A flight's contest score worked out on a thread of its own, so that the window paints on
// while the route search runs; and the rule set the pilot last chose, kept in the profile.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/scoring/contest_score.h"

class QComboBox;
class QWidget;

class BackgroundScore : public QObject {
    Q_OBJECT
public:
    explicit BackgroundScore(QObject* parent = nullptr) : QObject(parent) {}
    ~BackgroundScore() override { Stop(); }

    using Scorer = std::function<FlightScore(const IgcFlight&, const ScoreOptions&)>;

    // Scores `flight` under `rules`; `done` runs on this object's thread when the score comes,
    // and `improved` (when given) with each better route found before it, unless Start or Stop
    // came first.
    void Start(std::shared_ptr<const IgcFlight> flight, ContestRules rules,
               std::function<void(const FlightScore&)> done,
               std::function<void(const FlightScore&)> improved = {});
    // Ends the running search at once; its result is dropped.
    void Stop();
    // What the next Start runs on its thread instead of ScoreFlight (tests hold a search there).
    void SetScorer(Scorer scorer) { scorer_ = std::move(scorer); }

private:
    Scorer scorer_ = ScoreFlight;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// A box of the contest rule sets, showing the one last chosen; each choice is kept for the next
// box, in the flight view or the upload dialog.
QComboBox* MakeContestRulesBox(QWidget* parent);
ContestRules ChosenRules(const QComboBox& box);
