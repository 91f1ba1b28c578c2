/*
 * Waits for one read-back at a time and reports its outcome once. Start records the host, the
 * comparison and the link's clock; a record, an incomplete answer or the timer then ends the wait
 * through Tell, and a non-null host_ is what marks it as pending.
 */
#include "gui/base/read_back_watch.h"

#include <optional>
#include <utility>

#include "core/link/connection_controller.h"
#include "core/link/uart_connection.h"
#include "core/records/read_back.h"
#include "gui/base/page_host.h"

namespace {

// How often the link's clock is looked at while an answer is awaited.
constexpr int CLOCK_CHECK_MS = 250;

}  // namespace

ReadBackWatch::ReadBackWatch(QObject* parent) : QObject(parent) {
    clockCheck_.setInterval(CLOCK_CHECK_MS);
    connect(&clockCheck_, &QTimer::timeout, this, &ReadBackWatch::CheckTime);
}

void ReadBackWatch::Start(PageHost& host, const QString& what, Compare compare) {
    host_ = &host;
    what_ = what;
    compare_ = std::move(compare);
    startedAt_ = host.Controller().Link().Now();
    clockCheck_.start();
}

void ReadBackWatch::Arrived(std::span<const std::uint8_t> record) {
    if (!host_) return;
    Tell(ReadBackText(what_.toStdString(), compare_(record)));
}

void ReadBackWatch::Incomplete() {
    if (host_) Tell(ReadBackText(what_.toStdString(), std::nullopt));
}

void ReadBackWatch::CheckTime() {
    if (!host_) return;
    // Unsigned difference: the clock may wrap round.
    if (host_->Controller().Link().Now() - startedAt_ < REPLY_TIMEOUT) return;
    Tell(ReadBackText(what_.toStdString(), std::nullopt));
}

void ReadBackWatch::Tell(const std::string& text) {
    PageHost* host = host_;
    // Cleared before the text is shown, so that a later record or timer tick finds nothing
    // awaited; the delayed call therefore carries its own copy of the pointer.
    host_ = nullptr;
    clockCheck_.stop();
    QTimer::singleShot(0, this, [host, text = QString::fromStdString(text)] {
        host->SetPaneText(StatusTopic::LastOperation, text);
    });
}
