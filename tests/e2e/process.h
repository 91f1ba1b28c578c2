#pragma once
// Running the real programs for end-to-end tests.

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `args` to its end, capturing both output streams.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args);
// The same with `input` on its standard input (a few kilobytes at most).
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input);

// A program running in the background: its error output can be awaited while it runs.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // Reads its error output until `text` appears; false when it ended without writing it.
    bool WaitForError(const std::string& text);
    // Waits for its end; both outputs whole.
    ProcessResult Finish();
    bool Started() const { return pid_ >= 0; }
    // Sends `signal` and waits for the program's end, leaving its output unread; its wait status.
    int SignalAndWait(int signal);

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    ProcessResult result_;
};

// The simulator, running in the background on its own pseudo-terminal until destroyed.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const std::vector<std::string>& args);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The terminal's path as the simulator printed it; empty when it failed to start.
    const std::string& Path() const { return path_; }

private:
    pid_t pid_ = -1;
    int outFd_ = -1;  // kept open so the simulator's writes never meet a closed pipe
    int errFd_ = -1;
    std::string path_;
};
