#pragma once
// Checks of what a kill leaves: the step runs in a forked child, which kills itself (raise(SIGKILL))
// where the objects under test are at work, so that nothing of theirs is cleaned up behind it.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Runs Step in a child process: whether the child ended by SIGKILL (not by returning from Step, by an
// exception or by another signal).
template <class F>
bool KilledIn(F&& Step) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Nothing may leave the child: an escaping exception would run the rest of the tests twice.
        try {
            Step();
        } catch (...) {
        }
        _exit(1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
