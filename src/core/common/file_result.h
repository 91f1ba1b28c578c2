#pragma once
// The outcome of an operation on files: success, or the errno of the failure and its words for
// the user.

#include <string>

struct FileResult {
    int error = 0;       // errno of the failure; 0 on success
    std::string reason;  // the system's words for `error`; empty on success

    bool ok() const { return error == 0; }
};

// A failure with `error` (never 0: a failure without an errno counts as EIO).
FileResult FileFailure(int error);

// The outcome of a call that reports failure by false and errno; errno stays as it was.
FileResult FileResultOf(bool done);
