#pragma once
// Disks that fail a writer, for checks in a forked child (what is set here lasts until the child ends):
// - InjectDiskFaults: a file system without reservations (fallocate fails with EOPNOTSUPP), one whose
//   room ends at an offset of the files written there by position (a pwrite that starts at or past it
//   fails with ENOSPC, or kills the process), one without unnamed files (an open with O_TMPFILE fails
//   with EOPNOTSUPP), one without user extended attributes (fsetxattr fails with EOPNOTSUPP) and one that cannot swap two
//   names (renameat2 with RENAME_EXCHANGE fails with EINVAL); one without locks (flock fails with
//   ENOLCK); a full disk for new names (renameat2 with RENAME_NOREPLACE fails with ENOSPC); a failing
//   flush of a whole file system (syncfs fails with EIO); a kill, or a failure (EIO), at a rename out of
//   a folder opened after the one it renames into (a set's private folder into its folder: the second
//   rename of a swap in three); and a kill at the first mark a writer sets (fsetxattr). A seccomp
//   filter of the process, so it needs no privilege and no disk of its own.
// - MountOwn: a file system of the child's own over a folder (a tmpfs of a small size, a ramfs, which
//   has no room figures at all); only root may mount one.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

struct TDiskFaults {
    bool NoReservations = false;
    off_t RoomEnd = -1;  // where the room for writes by position ends, -1 for no end
    bool KillAtRoomEnd = false;  // a pwrite at or past RoomEnd kills the process instead of failing
    bool NoUnnamedFiles = false;
    bool NoExtendedAttributes = false;
    bool NoRenameExchange = false;
    bool KillAtRenameOutOfLaterFolder = false;
    bool NoLocks = false;
    bool NoRoomForNames = false;
    bool FailFileSystemFlush = false;
    bool FailRenameOutOfLaterFolder = false;
    bool KillAtMark = false;
};

#if defined(__x86_64__)
constexpr uint32_t CAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t CAuditArch = AUDIT_ARCH_AARCH64;
#endif

inline bool InjectDiskFaults(const TDiskFaults& Faults) {
    constexpr uint32_t Offset = offsetof(seccomp_data, args) + 3 * sizeof(uint64_t);  // pwrite's fourth
    const auto high = static_cast<uint32_t>(static_cast<uint64_t>(Faults.RoomEnd) >> 32);
    const auto low = static_cast<uint32_t>(static_cast<uint64_t>(Faults.RoomEnd));
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, CAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    if (Faults.NoReservations) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
    }
    if (Faults.NoUnnamedFiles) {
        // An openat whose flags (its third argument, the low word) hold O_TMPFILE fails; the number of
        // the call is loaded again for the checks after it.
        constexpr uint32_t Flags = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
        constexpr uint32_t Unnamed = O_TMPFILE & ~O_DIRECTORY;
        const std::vector<sock_filter> unnamed = {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 4),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Flags),
            BPF_STMT(BPF_ALU | BPF_AND | BPF_K, Unnamed),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Unnamed, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        program.insert(program.end(), unnamed.begin(), unnamed.end());
    }
    if (Faults.NoExtendedAttributes) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsetxattr, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
    }
    // A renameat2 whose flags (its fifth argument) hold flag fails with error; the number of the call
    // is loaded again for the checks after it.
    const auto failRenamesWith = [&](uint32_t flag, int error) {
        constexpr uint32_t Flags = offsetof(seccomp_data, args) + 4 * sizeof(uint64_t);
        const std::vector<sock_filter> renames = {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 4),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Flags),
            BPF_STMT(BPF_ALU | BPF_AND | BPF_K, flag),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, flag, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        program.insert(program.end(), renames.begin(), renames.end());
    };
    if (Faults.NoRenameExchange) failRenamesWith(RENAME_EXCHANGE, EINVAL);
    if (Faults.NoRoomForNames) failRenamesWith(RENAME_NOREPLACE, ENOSPC);
    const auto fail = [&](int call, uint32_t result) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, result));
    };
    if (Faults.NoLocks) fail(__NR_flock, SECCOMP_RET_ERRNO | ENOLCK);
    if (Faults.FailFileSystemFlush) fail(__NR_syncfs, SECCOMP_RET_ERRNO | EIO);
    if (Faults.KillAtMark) fail(__NR_fsetxattr, SECCOMP_RET_KILL_PROCESS);
    if (Faults.KillAtRenameOutOfLaterFolder || Faults.FailRenameOutOfLaterFolder) {
        // A renameat whose first folder (its first argument) is a higher descriptor than its second (the
        // third argument) kills the process.
        constexpr uint32_t From = offsetof(seccomp_data, args);
        constexpr uint32_t To = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
        const std::vector<sock_filter> kill = {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 0, 6),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, To),
            BPF_STMT(BPF_ST, 0),
            BPF_STMT(BPF_LDX | BPF_W | BPF_MEM, 0),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, From),
            BPF_JUMP(BPF_JMP | BPF_JGT | BPF_X, 0, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, Faults.KillAtRenameOutOfLaterFolder ? SECCOMP_RET_KILL_PROCESS : SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        program.insert(program.end(), kill.begin(), kill.end());
    }
    if (Faults.RoomEnd >= 0) {
        // A pwrite whose offset (little-endian: its low word first) is at or past RoomEnd fails.
        const std::vector<sock_filter> pastTheRoom = {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 6),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Offset + 4),
            BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, high, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, high, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Offset),
            BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, low, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, Faults.KillAtRoomEnd ? SECCOMP_RET_KILL_PROCESS : SECCOMP_RET_ERRNO | ENOSPC),
        };
        program.insert(program.end(), pastTheRoom.begin(), pastTheRoom.end());
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

// Mounts a file system of Type with Options over Folder, seen by this process and its children only.
inline bool MountOwn(const std::string& Folder, const char* Type, const char* Options) {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(Type, Folder.c_str(), Type, 0, Options) == 0;
}
