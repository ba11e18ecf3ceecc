#include "platform/core/asidesteps.h"

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/fileutils.h"

namespace aside_detail {
namespace {
bool IsRandomPart(std::string_view text) {
    return text.size() == RandomPart &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}
}  // namespace

std::string AsidePrefix(std::string_view baseName) {
    const size_t room = NameMax - 2 - RandomPart - AsideEnd.size();
    return std::string(".").append(baseName.substr(0, room)).append(".");
}

bool IsAsideName(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + RandomPart + AsideEnd.size() && name.starts_with(prefix) &&
           name.ends_with(AsideEnd) && IsRandomPart(name.substr(prefix.size(), RandomPart));
}

bool IsPrivateName(std::string_view name) {
    return name.starts_with(PrivateStart) && IsRandomPart(name.substr(PrivateStart.size()));
}

std::string RandomText() {
    static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, Letters.size() - 1);
    std::string text;
    for (size_t i = 0; i < RandomPart; ++i) text += Letters[pick(random)];
    return text;
}

std::string NewAsideName(std::string_view baseName) { return AsidePrefix(baseName) + RandomText() + std::string(AsideEnd); }

std::string SystemReason(int errorNumber) {
    char buffer[256];
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

void CloseHandle(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool LockHandle(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void Mark(int fd, std::string_view target) { ::fsetxattr(fd, AsideMark, target.data(), target.size(), 0); }

// Whether fd carries the mark for target.
bool CarriesMark(int fd, std::string_view target) {
    std::string value(target.size() + 1, '\0');
    const ssize_t n = ::fgetxattr(fd, AsideMark, value.data(), value.size());
    return n == static_cast<ssize_t>(target.size()) && value.compare(0, target.size(), target) == 0;
}

// The target a temporary's mark names, "" without a mark.
std::string MarkOf(int fd) {
    char value[NameMax + 1];
    const ssize_t n = ::fgetxattr(fd, AsideMark, value, sizeof value);
    return n > 0 ? std::string(value, static_cast<size_t>(n)) : std::string();
}

bool StickyGuardAllows(const struct stat& entry, const struct stat& folder) {
    // Links are guarded in folders open to everyone only; regular files and FIFOs also in those open to
    // their group where the system guards those (level 2 of fs.protected_regular), never in fewer than
    // the kernel's default (level 1), which is also taken where the setting cannot be read.
    const mode_t guarded = S_ISLNK(entry.st_mode) || ProtectedRegularLevel() < 2 ? S_IWOTH : S_IWOTH | S_IWGRP;
    return (folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & guarded) == 0 || entry.st_uid == ::geteuid() ||
           entry.st_uid == folder.st_uid;
}

int ProtectedRegularLevel() {
    const int fd = ::open("/proc/sys/fs/protected_regular", O_RDONLY | O_CLOEXEC);
    char text[16] = {};
    const ssize_t n = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
    if (fd >= 0) ::close(fd);
    return n > 0 && text[0] >= '0' && text[0] <= '9' && (n == 1 || text[1] == '\n') ? text[0] - '0' : 1;
}

// Whether the process may put another file under target's name in folder: a sticky folder keeps
// everyone but the file's and the folder's owner (and the privileged) from doing so.
bool MayReplace(const struct stat& target, const struct stat& folder) {
    const uid_t self = ::geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || target.st_uid == self || folder.st_uid == self || self == 0;
}

// Why an existing name may not be saved over ("" when it may): it is no regular file, or the saver
// may not write it (a file its owner made read-only is not replaced behind the owner's back).
std::string RefusalOf(int dir, const std::string& baseName, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return SystemReason(EISDIR);
    if (!S_ISREG(st.st_mode)) return NotRegular;
    if (::faccessat(dir, baseName.c_str(), W_OK, AT_EACCESS) != 0) return SystemReason(errno);
    return "";
}

// Gives the new file fd what the earlier one had: its mode and, where the process may, its owner and
// group. An errno value, 0 when done.
int KeepAttributes(int fd, const struct stat& earlier) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    // Only a privileged process may give a file away; a group change the process may not make is
    // skipped as a plain rewrite would keep the group anyway.
    if ((now.st_uid != earlier.st_uid || now.st_gid != earlier.st_gid) &&
        ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid);
    return ::fchmod(fd, earlier.st_mode & 07777) != 0 ? errno : 0;
}


// The folder dir ("" is the working folder) opened for its entries or, where it may not be read, as a
// path, which still takes and replaces files; -1 with errno set.
int OpenFolder(const std::string& dir) {
    const char* dirName = dir.empty() ? "." : dir.c_str();
    const int fd = ::open(dirName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : ::open(dirName, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int OpenFolderOf(const std::string& fileName) { return OpenFolder(ExtractFileDir(fileName)); }

// A folder refused a new file: the saver may not write there, or nobody may.
bool TakesNoNewFile(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool UnnamedNotSupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// A file of the writer's own under a fresh hidden name for baseName in dir, created exclusively, never
// through a link; -1 with errno set.
int CreateNamed(int dir, std::string_view baseName, unsigned createMode, std::string& name) {
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        name = NewAsideName(baseName);
        const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                static_cast<mode_t>(createMode));
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}



bool IsRoomError(int error) { return error == ENOSPC || error == EDQUOT; }

// A temporary unnamed file can be linked in through its entry under /proc.
std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Writes all of data to fd at its position; an errno value, 0 when done.
int WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Copies the bytes from begin to end of from to the same place in to; an errno value, 0 when done.
int CopyRange(int from, int to, off_t begin, off_t end) {
    constexpr off_t Block = 1 << 20;
    std::vector<char> block(static_cast<size_t>(std::min(end - begin, Block)));
    for (off_t at = begin; at < end;) {
        const ssize_t n = ::pread(from, block.data(), static_cast<size_t>(std::min(end - at, Block)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // the source is shorter than it was
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, block.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : ENOSPC;
            done += w;
        }
        at += n;
    }
    return 0;
}

// Swaps what two names stand for. A file system that cannot swap two names does it in three renames.
bool Swap(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_EXCHANGE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    const std::string aside = std::string(from) + "~";
    return ::renameat(toDir, to, fromDir, aside.c_str()) == 0 && ::renameat(fromDir, from, toDir, to) == 0 &&
           ::renameat(fromDir, aside.c_str(), fromDir, from) == 0;
}

// Puts from under the new name to, which nothing may stand for. A file system without such renames
// looks first.
bool RenameNew(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromDir, from, toDir, to) == 0;
}
}  // namespace aside_detail
