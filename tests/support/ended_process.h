#pragma once
// The id of a process that has ended, for names that temporary files of a killed program carry.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Forks a child that exits at once and reaps it; its id names no running process (until the
// system gives it out again).
inline std::string EndedProcessId() {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    if (ended > 0) ::waitpid(ended, nullptr, 0);
    return std::to_string(ended);
}
