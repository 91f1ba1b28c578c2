/*
 * Runs one-shot timers either on Qt's event loop or on a simulated time that moves only in
 * Advance. Both clocks keep waiting timers in a map by rising id and take a timer out before
 * calling it, so a callback may add or cancel timers, its own id included.
 */
#include "upload/upload_clock.h"

#include <QObject>
#include <QTimer>

namespace {

class SystemUploadClock : public UploadClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTimeUtc(); }

    TimerId After(std::chrono::milliseconds delay, std::function<void()> fire) override {
        const TimerId id = nextId_++;
        auto* timer = new QTimer(&owner_);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fire = std::move(fire)] {
            timers_.erase(id);
            // Deletion is deferred because this lambda belongs to the timer's own connection and
            // is still running.
            timer->deleteLater();
            fire();
        });
        timers_[id] = timer;
        timer->start(delay);
        return id;
    }

    void CancelTimer(TimerId id) override {
        const auto timer = timers_.find(id);
        if (timer == timers_.end()) return;
        timer->second->stop();
        timer->second->deleteLater();
        timers_.erase(timer);
    }

private:
    QObject owner_;
    TimerId nextId_ = 1;
    std::map<TimerId, QTimer*> timers_;
};

}  // namespace

std::unique_ptr<UploadClock> MakeSystemUploadClock() {
    return std::make_unique<SystemUploadClock>();
}

ManualUploadClock::ManualUploadClock(QDateTime start) : now_(std::move(start)) {}

UploadClock::TimerId ManualUploadClock::After(std::chrono::milliseconds delay,
                                              std::function<void()> fire) {
    const TimerId id = nextId_++;
    timers_[id] = {now_.addMSecs(delay.count()), std::move(fire)};
    return id;
}

void ManualUploadClock::CancelTimer(TimerId id) {
    timers_.erase(id);
}

std::optional<std::chrono::milliseconds> ManualUploadClock::NextDue() const {
    std::optional<std::chrono::milliseconds> next;
    for (const auto& [id, timer] : timers_) {
        const std::chrono::milliseconds due(now_.msecsTo(timer.due));
        if (!next || due < *next) next = due;
    }
    return next;
}

void ManualUploadClock::Advance(std::chrono::milliseconds step) {
    const QDateTime end = now_.addMSecs(step.count());
    for (;;) {
        // Timers may add or cancel timers as they fire, so the next one due is looked up anew.
        auto next = timers_.end();
        for (auto timer = timers_.begin(); timer != timers_.end(); ++timer) {
            // The strict comparison lets the lower id, the timer added first, win when two are due
            // together.
            if (timer->second.due <= end &&
                (next == timers_.end() || timer->second.due < next->second.due)) {
                next = timer;
            }
        }
        if (next == timers_.end()) break;
        // The clock stands at the due time while a timer fires, so a timer that re-arms itself
        // counts from there: with a 5 s repeat, Advance(10 s) fires at 5 s and 10 s and leaves the
        // one for 15 s waiting. The max keeps a negative delay from turning the time back.
        now_ = std::max(now_, next->second.due);
        const std::function<void()> fire = std::move(next->second.fire);
        timers_.erase(next);
        fire();
    }
    now_ = end;
}
