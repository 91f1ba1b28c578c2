#pragma once
// A contest mocked on 127.0.0.1, a clock that moves only when told, and a fresh data folder.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

#include "support/mock_contest_server.h"
#include "support/run_until.h"
#include "support/temp_folder.h"
#include "upload/upload_clock.h"

#include "upload/contest_types.h"

// Readable failures: texts as text, outcomes by name.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(ContestOutcome outcome, std::ostream* out) {
    *out << ContestResultText({outcome, 0, {}, {}}).toStdString();
}

class UploadFixture : public TempFolderTest {
protected:
    // The value a call hands its `done`, once the event loop has delivered it.
    template <typename Value>
    struct Answer {
        std::optional<Value> value;
        auto Catch() {
            return [this](const Value& v) { value = v; };
        }
        const Value& Wait() {
            EXPECT_TRUE(RunUntil([this] { return value.has_value(); })) << "no answer came";
            if (!value) value.emplace();
            return *value;
        }
    };

    // Runs the event loop until the server has had `count` requests.
    bool ServerHas(std::size_t count) {
        return RunUntil([&] { return server_.Requests().size() >= count; });
    }

    MockContestServer server_;
    ManualUploadClock clock_;
};
