#pragma once
// The time the upload room runs on: the wall clock for token expiry, and one-shot timers for the
// 30 s time-out and the sign-in's polling pauses. Tests drive a manual clock, so that a time-out
// or a five-second poll interval passes without waiting.

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class UploadClock {
public:
    using TimerId = std::uint64_t;

    virtual ~UploadClock() = default;
    // The wall-clock time now.
    virtual QDateTime Now() const = 0;
    // Calls `fire` once, `delay` from now, on the caller's thread through its event loop; the
    // id cancels it.
    virtual TimerId After(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    // Forgets a timer that has not fired; an id that fired or is unknown is ignored.
    virtual void CancelTimer(TimerId id) = 0;
};

// The real clock: QDateTime::currentDateTimeUtc and QTimer.
std::unique_ptr<UploadClock> MakeSystemUploadClock();

// A clock that moves only when told: timers fire inside Advance, in the order they are due.
class ManualUploadClock : public UploadClock {
public:
    explicit ManualUploadClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000));

    QDateTime Now() const override { return now_; }
    TimerId After(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void CancelTimer(TimerId id) override;

    // Moves the time on by `step`, firing every timer that falls due on the way.
    void Advance(std::chrono::milliseconds step);
    // How many timers wait to fire.
    std::size_t PendingTimers() const { return timers_.size(); }
    // The time until the next timer is due; nothing when none waits.
    std::optional<std::chrono::milliseconds> NextDue() const;

private:
    struct Timer {
        QDateTime due;
        std::function<void()> fire;
    };
    QDateTime now_;
    TimerId nextId_ = 1;
    std::map<TimerId, Timer> timers_;
};
