#pragma once
// Checks that run in a forked child: of what a kill leaves (the child kills itself, raise(SIGKILL),
// where the objects under test are at work, so that nothing of theirs is cleaned up behind it), and of
// what a process of its own sees (it looks at every folder afresh).
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Runs Step in a child process, which ends with the exit code Step answers: the child's status, -1 when
// there was no child. Nothing may leave the child: an escaping exception (exit code 1) would run the
// rest of the tests twice.
template <class F>
int StatusOfChild(F&& Step) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int code = 1;
        try {
            code = Step();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Whether Step answered true in a child process of its own.
template <class F>
bool InChild(F&& Step) {
    const int status = StatusOfChild([&] { return Step() ? 0 : 1; });
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs Step in a child, which Step kills where its objects are at work: whether the child ended by
// SIGKILL (not by returning from Step, by an exception or by another signal).
template <class F>
bool KilledIn(F&& Step) {
    const int status = StatusOfChild([&] {
        Step();
        return 1;
    });
    return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
