/*
 * Runs programs as child processes with their outputs on pipes and hands back the text and the
 * exit code. Spawn starts a child, and Collect drains its pipes and waits for it; RunProgram does
 * both in one call. BackgroundProgram and SimulatorProcess keep the process id and the read ends
 * between calls instead, and an id of -1 means that there is no child left to signal or wait for.
 * The simulator's first output line is taken as its path before the constructor returns, so a
 * failed start shows as an empty path.
 */
#include "process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to every child, so a setenv in a test reaches the programs started after it.
extern char** environ;

namespace {

constexpr int START_BOUND_MS = 10000;  // the simulator prints its path at once; a bound, not a wait

// The pointers lead into `program` and `args`, so both must outlive the result. The list starts
// with the program itself and ends with a null pointer, as posix_spawn requires.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Spawns with stdout and stderr on pipes; the read ends are returned. With `input`, standard
// input is a pipe that holds it and then ends.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int& outFd,
            int& errFd, const std::string* input = nullptr) {
    int out[2], err[2], in[2] = {-1, -1};
    if (pipe(out) != 0 || pipe(err) != 0) return -1;
    // The input is written before the child exists to read it, so it has to fit in the pipe's
    // buffer; a longer one would block here.
    if (input && (pipe(in) != 0 || write(in[1], input->data(), input->size()) !=
                                       static_cast<ssize_t>(input->size()))) {
        return -1;
    }
    // The child sees the end of its input only when no write end is open any more. Closed before
    // the spawn, this one is not inherited either.
    if (input) close(in[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[0]);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    std::vector<char*> argv = Argv(program, args);
    // posix_spawn does not search PATH, so `program` has to be a path. It reports failure by its
    // return value.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept these write ends, its reads would never come to an end, even after the
    // child's exit.
    close(out[1]);
    close(err[1]);
    if (input) close(in[0]);
    outFd = out[0];
    errFd = err[0];
    return pid;
}

// Collects both outputs to their end and waits for the program's exit.
void Collect(pid_t pid, int outFd, int errFd, ProcessResult& result) {
    // Both pipes are watched together. Reading one to its end first could hang: the child would
    // block on the other once that was full, and never close the first.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // An exit of the child may show as a hang-up without POLLIN, so any event leads to a
            // read, which then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, and `exitCode` then keeps the value it had.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    ProcessResult result;
    int outFd = -1, errFd = -1;
    const pid_t pid = Spawn(program, args, outFd, errFd);
    if (pid >= 0) Collect(pid, outFd, errFd, result);
    return result;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input) {
    ProcessResult result;
    int outFd = -1, errFd = -1;
    const pid_t pid = Spawn(program, args, outFd, errFd, &input);
    if (pid >= 0) Collect(pid, outFd, errFd, result);
    return result;
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args) {
    pid_ = Spawn(program, args, outFd_, errFd_);
}

BackgroundProgram::~BackgroundProgram() {
    // The kill comes first because Finish waits for the child to close its outputs, which a
    // running program might not do.
    if (pid_ >= 0) {
        kill(pid_, SIGKILL);
        Finish();
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

// Reads byte by byte and keeps all of it in the result, so Finish later adds the rest without a
// gap. Text that has already come is found at once. Returns false when the error output ends
// without it; there is no time limit.
bool BackgroundProgram::WaitForError(const std::string& text) {
    char c;
    while (result_.err.find(text) == std::string::npos) {
        if (pid_ < 0 || read(errFd_, &c, 1) != 1) return false;
        result_.err += c;
    }
    return true;
}

ProcessResult BackgroundProgram::Finish() {
    if (pid_ >= 0) {
        Collect(pid_, outFd_, errFd_, result_);
        // Collect has closed both descriptors, and the destructor must not close those numbers
        // again. A second call of Finish skips this block and returns the same result.
        outFd_ = errFd_ = -1;
    }
    pid_ = -1;
    return result_;
}

// Returns the raw wait status, for WIFSIGNALED and its like, or 0 when there is no child. The
// outputs are not read; their pipes stay open until the destructor.
int BackgroundProgram::SignalAndWait(int signal) {
    int status = 0;
    if (pid_ < 0) return status;
    kill(pid_, signal);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& args) {
    pid_ = Spawn(VTM_SIM_PROGRAM, args, outFd_, errFd_);
    if (pid_ < 0) return;
    // The path is read one byte at a time up to the newline, and the time limit applies anew to
    // each byte. If the simulator exits or stays silent, `path_` holds what came until then.
    pollfd fd{outFd_, POLLIN, 0};
    char c;
    while (poll(&fd, 1, START_BOUND_MS) > 0 && read(outFd_, &c, 1) == 1 && c != '\n') path_ += c;
}

SimulatorProcess::~SimulatorProcess() {
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    // Waiting here means the simulator has ended when the object is gone, so a test can start the
    // next one straight away.
    waitpid(pid_, nullptr, 0);
    close(outFd_);
    close(errFd_);
}
