#include "platform/core/asidesteps.h"

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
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

bool IsAnyAsideName(std::string_view name) {
    const size_t end = name.size() - std::min(name.size(), AsideEnd.size());
    return name.size() > 2 + RandomPart + AsideEnd.size() && name[0] == '.' && name.ends_with(AsideEnd) &&
           name[end - RandomPart - 1] == '.' && IsRandomPart(name.substr(end - RandomPart, RandomPart));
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

int LockHandle(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

bool HasNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP; }

void TellNoLocks(const std::string& fileName, int error) {
    TellNotice(fileName + ": the file cannot be locked here (" + SystemReason(error) + "); the save goes on without a lock");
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

namespace {
// The attributes a save keeps: what a user sets, and the access ACL; the writer's own marks are not
// the file's.
bool IsKeptAttribute(std::string_view name) {
    return (name.starts_with("user.") && !name.starts_with("user.fileaside.")) || name == "system.posix_acl_access";
}
}  // namespace

std::string KeepExtendedAttributes(const std::string& path, int fd) {
    std::vector<char> names(1024);
    ssize_t n = 0;
    while ((n = ::llistxattr(path.c_str(), names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 4);
    // A file system without extended attributes has none to keep.
    if (n < 0) return errno == ENOTSUP ? "" : "the extended attributes (" + SystemReason(errno) + ")";
    std::vector<char> value(256);
    for (const char* name = names.data(); name < names.data() + n; name += std::strlen(name) + 1) {
        if (!IsKeptAttribute(name)) continue;
        ssize_t size = 0;
        while ((size = ::lgetxattr(path.c_str(), name, value.data(), value.size())) < 0 && errno == ERANGE)
            value.resize(value.size() * 4);
        if (size < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(size), 0) != 0)
            return std::string("the extended attribute ") + name + " (" + SystemReason(errno) + ")";
    }
    return "";
}

std::string PathIn(int dir, const std::string& name) { return ProcName(dir) + "/" + name; }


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
bool LockAndMark(int fd, std::string_view target, int& lockError) {
    // The lock comes before the mark, so no other save ever takes a temporary in use for a leftover.
    lockError = LockHandle(fd, LOCK_EX);
    if (lockError != 0 && !HasNoLocks(lockError)) {
        errno = lockError;
        return false;
    }
    Mark(fd, target);
    return true;
}

int CreateNamed(int dir, std::string_view baseName, unsigned createMode, std::string& name, int& lockError) {
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        name = NewAsideName(baseName);
        int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(createMode));
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return fd;
        if (!LockAndMark(fd, baseName, lockError)) {
            const int error = errno;
            ::unlinkat(dir, name.c_str(), 0);
            ::close(fd);
            errno = error;
            return -1;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return fd;
        CloseHandle(fd);
    }
    errno = EEXIST;
    return -1;
}



int FlushFolder(int dir, int onSameDisk) {
    const int flags = ::fcntl(dir, F_GETFL);
    if (flags >= 0 && (flags & O_PATH) != 0) return ::syncfs(onSameDisk) == 0 ? 0 : errno;
    return ::fsync(dir) == 0 || errno == EINVAL ? 0 : errno;
}

bool IsCopyOnWrite(int fd) {
    constexpr unsigned long Btrfs = 0x9123683E, Bcachefs = 0xca451a4e, Zfs = 0x2fc12fc1;
    struct statfs disk {};
    if (::fstatfs(fd, &disk) != 0) return false;
    const auto type = static_cast<unsigned long>(disk.f_type);
    return type == Btrfs || type == Bcachefs || type == Zfs;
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

// Swaps what two names stand for. A file system that cannot swap two names does it in three renames;
// a failure of the second or third undoes the first (and the second), so that both files keep a name.
bool Swap(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_EXCHANGE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    const std::string aside = std::string(from) + "~";
    if (::renameat(toDir, to, fromDir, aside.c_str()) != 0) return false;
    int error = 0;
    if (::renameat(fromDir, from, toDir, to) != 0) {
        error = errno;
    } else if (::renameat(fromDir, aside.c_str(), fromDir, from) == 0) {
        return true;
    } else {
        error = errno;
        // The new file goes back first, so that the earlier one can have its name again.
        if (::renameat(toDir, to, fromDir, from) != 0) {
            errno = error;
            return false;
        }
    }
    RenameNew(fromDir, aside.c_str(), toDir, to);
    errno = error;
    return false;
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
int HashOf(int fd, uint64_t& hash) {
    // FNV-1a, 64 bits: it tells a file of a set from another of the same size, nothing more.
    hash = 14695981039346656037ull;
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ull;
        at += n;
    }
}

namespace {
constexpr const char* EarlierSizeMark = "user.fileaside.earlier-size";
}  // namespace

void MarkEarlierSize(int fd, off_t earlierSize) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    const std::string mark = std::to_string(earlierSize) + " " + std::to_string(st.st_size) + " " +
                             std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec);
    ::fsetxattr(fd, EarlierSizeMark, mark.data(), mark.size(), 0);
}

namespace {
// The four numbers of fd's earlier-size mark (the earlier size, and the size and time of last change
// when marked) and fd's own state; false where it has no mark that reads.
bool ReadEarlierSizeMark(int fd, long long (&numbers)[4], struct stat& st) {
    char value[96];
    const ssize_t n = ::fgetxattr(fd, EarlierSizeMark, value, sizeof value);
    if (n <= 0) return false;
    const char* at = value;
    const char* const end = value + n;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (at == end || *at++ != ' ')) return false;
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc()) return false;
        at = next;
    }
    return at == end && ::fstat(fd, &st) == 0 && numbers[0] >= 0 && numbers[0] <= numbers[1];
}

bool UnchangedSinceMarked(const long long (&numbers)[4], const struct stat& st) {
    return st.st_size == numbers[1] && st.st_mtim.tv_sec == numbers[2] && st.st_mtim.tv_nsec == numbers[3];
}
}  // namespace

off_t ProvenEarlierSize(int fd) {
    long long numbers[4] = {};
    struct stat st {};
    if (!ReadEarlierSizeMark(fd, numbers, st)) return -1;
    return UnchangedSinceMarked(numbers, st) ? static_cast<off_t>(numbers[0]) : -1;
}

off_t UnprovenEarlierSize(int fd) {
    long long numbers[4] = {};
    struct stat st {};
    if (!ReadEarlierSizeMark(fd, numbers, st) || UnchangedSinceMarked(numbers, st)) return -1;
    return numbers[1] == numbers[0] && st.st_size > numbers[0] ? static_cast<off_t>(numbers[0]) : -1;
}

void RemoveEarlierSizeMark(int fd) { ::fremovexattr(fd, EarlierSizeMark); }
}  // namespace aside_detail
