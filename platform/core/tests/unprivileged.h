#pragma once
// Checks of refused permissions that hold also when the tests run as root: the check runs in a
// forked child, which first drops to the unprivileged user 65534 when the process is root.
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

constexpr uid_t CUnprivilegedId = 65534;

// Runs Check in a child process and answers what it answered; false when Check raised, or the child
// could not give up root or did not end normally. Check must leave the parent's state alone (it runs in a copy of the
// process); files it needs must be reachable by the unprivileged user.
template <class F>
bool AsUnprivilegedUser(F&& Check) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(CUnprivilegedId) != 0 || setuid(CUnprivilegedId) != 0))
            _exit(2);
        if (geteuid() == 0) _exit(2);
        // Nothing may leave the child: an escaping exception would run the rest of the tests twice.
        bool passed = false;
        try {
            passed = Check();
        } catch (...) {
        }
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
