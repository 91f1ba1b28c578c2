#pragma once
// What long work reports while it runs. The window, `vtm` and the tests each show it their own
// way and implement only what they show.

#include <cstdint>
#include <string>

// What a status text is about.
enum class StatusTopic {
    Connection,     // the link to the recorder
    LastOperation,  // the last request and how it ended
};

class ProgressListener {
public:
    virtual ~ProgressListener() = default;

    virtual void Status(StatusTopic topic, const std::string& text) = 0;
    // A failure: the program's text and, beneath it, the reason behind it (empty when the text
    // says it all).
    virtual void Error(const std::string& text, const std::string& reason) = 0;
    // Work of `total` steps begins; Advance reports `done` of them with a text for the pilot;
    // End follows once the work is over, however it ended.
    virtual void Begin(std::uint32_t /*total*/) {}
    virtual void Advance(std::uint32_t /*done*/, const std::string& /*text*/) {}
    virtual void End() {}
    // A trace line for the debug list.
    virtual void Trace(const std::string& /*line*/) {}
    // The pilot asked to stop the work; the worker looks at it between its steps.
    virtual bool IsCancelled() const { return false; }
};
