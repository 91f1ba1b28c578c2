#pragma once
// One slow piece of work on a thread of its own, its result handed back on this object's thread,
// so that a window paints without waiting for a figure it shows later.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

class BackgroundJob : public QObject {
public:
    explicit BackgroundJob(QObject* parent = nullptr) : QObject(parent) {}
    ~BackgroundJob() override { Stop(); }

    // Runs `work` on a thread of its own and `done` with its result on this object's thread,
    // unless Start or Stop came first. `work` owns what it reads: it outlives the window.
    template <class Work, class Done>
    void Start(Work work, Done done) {
        Stop();
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        stopped_ = stopped;
        thread_ = std::thread([this, stopped, hold = hold_, work = std::move(work),
                               done = std::move(done)]() mutable {
            if (hold) hold();
            auto result = work();
            if (*stopped) return;
            // Dropped with this object if it goes first: Stop, in the destructor, waits for
            // this thread before the object is gone.
            QMetaObject::invokeMethod(
                this,
                [stopped, done = std::move(done), result = std::move(result)]() mutable {
                    if (!*stopped) done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }
    // Waits for the running work and drops its result.
    void Stop() {
        if (stopped_) *stopped_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Runs on the next jobs' thread before their work (tests hold a job there).
    void SetHold(std::function<void()> hold) { hold_ = std::move(hold); }

private:
    std::function<void()> hold_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stopped_;
};
