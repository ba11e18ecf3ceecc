#include "platform/core/fileaside.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/exception.h"
#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"

namespace fs = std::filesystem;

std::function<void(size_t file)> FileSetPlacingHook;

void ResolveLeftoverSet(int dir, const char* name, int privateFd);

namespace {
// A temporary's name: hidden, the target's name, six random characters and a fixed ending, within the
// longest name a folder takes. The private folder of a set of files: a fixed start and six random
// characters.
constexpr std::string_view AsideEnd = ".aside";
constexpr std::string_view PrivateStart = ".aside.";
constexpr size_t RandomPart = 6;
constexpr size_t NameMax = 255;
// The mark of what this writer made: an extended attribute holding the target's name ("/", which names
// no file, on a private folder). Nothing without it (a user's file, or one on a file system without
// such attributes) is ever taken for a leftover.
constexpr const char* AsideMark = "user.fileaside.target";
constexpr std::string_view PrivateMark = "/";
// In a set's private folder beside its files (named by their numbers): the list of them, there once
// they are all on the disk and about to be put in place.
constexpr const char* ListName = "list";
// How many of a set's files are flushed at once, each on a thread of its own.
constexpr size_t FlushersAtOnce = 8;
constexpr int MaxLinks = 40;
constexpr int MaxAttempts = 100;

std::string AsidePrefix(std::string_view baseName) {
    const size_t room = NameMax - 2 - RandomPart - AsideEnd.size();
    return "." + std::string(baseName.substr(0, room)) + ".";
}

bool IsRandomPart(std::string_view text) {
    return text.size() == RandomPart &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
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

constexpr const char* NotRegular = "Not a regular file";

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

// The kernel's guards of sticky, world-writable folders (such as /tmp), kept whatever the system's
// settings: a link there is followed, and a file there written or replaced, only where the saver or the
// folder's owner owns it. So another user's link cannot turn a save into a write of the saver's own
// files, and a file that another user put there ahead of time never receives the saver's content.
bool StickyGuardAllows(const struct stat& entry, const struct stat& folder) {
    constexpr mode_t StickyAndOpen = S_ISVTX | S_IWOTH;
    return (folder.st_mode & StickyAndOpen) != StickyAndOpen || entry.st_uid == ::geteuid() ||
           entry.st_uid == folder.st_uid;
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

// The file a save of name writes: name itself, or where its chain of symbolic links ends (which may not
// exist yet). False with errno set when the chain cannot be followed.
bool FinalTarget(std::string name, std::string& target) {
    for (int hop = 0; hop < MaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            target = name;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = name;
            return true;
        }
        const std::string folder = ExtractFileDir(name);
        struct stat folderSt {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &folderSt) != 0) return false;
        if (!StickyGuardAllows(st, folderSt)) {
            errno = EACCES;
            return false;
        }
        std::error_code ec;
        const std::string link = fs::read_symlink(fs::path(name), ec).string();
        if (ec) {
            errno = ec.value();
            return false;
        }
        name = !link.empty() && link[0] == '/' ? link : ExtractFilePath(name) + link;
    }
    errno = ELOOP;
    return false;
}

// Removes a regular file dir/name that a killed save left: of this user, with one link, marked for the
// target its name is made of, and no longer locked by its writer.
void RemoveLeftoverFile(int dir, const char* name) {
    // Looked at before it is opened, so that no device of such a name is ever opened.
    struct stat before {};
    if (::fstatat(dir, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)) return;
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {}, now {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) {
        const std::string target = MarkOf(fd);
        if (!target.empty() && IsAsideName(name, AsidePrefix(target)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlinkat(dir, name, 0);
    }
    ::close(fd);
}

// Removes what the private folder dir/name of a set holds (only what is no folder: a set keeps files and
// the links they replaced there) and the folder itself.
void RemovePrivateContent(int dir, const char* name, int privateFd) {
    const int listFd = ::dup(privateFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") ::unlinkat(privateFd, entry->d_name, 0);
    }
    ::closedir(list);
    ::unlinkat(dir, name, AT_REMOVEDIR);
}

// Removes the private folder dir/name of a set that a kill left (of this user, marked, no longer
// locked), once the placing that the kill cut short is resolved.
void RemoveLeftoverFolder(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && CarriesMark(fd, PrivateMark) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ResolveLeftoverSet(dir, name, fd);
    ::close(fd);
}

// Removes what killed saves left in the folder dir, once per folder in a process: reading a folder is
// what a save would otherwise cost most, in a folder of many files. A folder is known by its device,
// inode and time of birth, so that one made anew under a reused inode is looked at again.
void RemoveLeftoversOnce(int dir) {
    struct statx st {};
    if (::statx(dir, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return;
    const auto folder = std::make_tuple(st.stx_dev_major, st.stx_dev_minor, st.stx_ino, st.stx_btime.tv_sec,
                                        st.stx_btime.tv_nsec);
    static std::mutex lock;
    static std::set<std::remove_const_t<decltype(folder)>> done;
    {
        const std::lock_guard guard(lock);
        if (!done.insert(folder).second) return;
    }
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view name = entry->d_name;
        if (name.ends_with(AsideEnd) && name.size() > 2 + RandomPart + AsideEnd.size() && name[0] == '.')
            RemoveLeftoverFile(dir, entry->d_name);
        else if (IsPrivateName(name))
            RemoveLeftoverFolder(dir, entry->d_name);
    }
    ::closedir(list);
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

int OpenMemoryStaging() { return ::memfd_create("staged", MFD_CLOEXEC); }

// Where the content of a file written in place waits for its install: an unnamed file in the target's
// folder where it takes one, else in the temporary folder, else in memory (inMemory); -1 with errno set.
int OpenStaging(int dir, bool& inMemory) {
    int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::open(GetTempDir().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    inMemory = fd < 0;
    return inMemory ? OpenMemoryStaging() : fd;
}

// A disk or a quota that has no more room for a write.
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

// Reserves the room for size bytes of fd without a change of its content or size; an errno value, 0
// when done (EOPNOTSUPP where the file system cannot).
int Reserve(int fd, off_t size) {
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        if (errno != EINTR) return errno;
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
}  // namespace

// ---------------------------------------------------------------------------------------------
// TFileAside

TFileAside::TFileAside(std::string_view fileName, TInPlace inPlace)
    : FFileName(NormalizePathDelimiters(fileName)), FInPlace(inPlace) {}

TFileAside::~TFileAside() {
    if (FTargetFd >= 0) GiveBackRoom();
    if (!FTempName.empty()) ::unlinkat(FDir, FTempName.c_str(), 0);
    CloseHandle(FFd);
    CloseHandle(FTargetFd);
    CloseHandle(FDir);
}

bool TFileAside::Fail(int errorNumber) {
    FError = SystemReason(errorNumber);
    return false;
}

void TFileAside::SetError(int errorNumber) {
    FError = SystemReason(errorNumber);
    FWriteFailed = true;
}

int TFileAside::Handle() const { return FFd; }

bool TFileAside::Open() {
    if (FDir >= 0) return Fail(EBUSY);
    if (!FinalTarget(FFileName, FTarget)) return Fail(errno);
    FBaseName = ExtractFileName(FTarget);
    if (FBaseName.empty()) {
        struct stat st {};
        return Fail(::stat(FTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : ENOENT);
    }
    FDir = OpenFolderOf(FTarget);
    if (FDir < 0) return Fail(errno);
    struct stat earlier {}, folder {};
    const bool existing = ::fstatat(FDir, FBaseName.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0;
    if (existing) {
        FError = RefusalOf(FDir, FBaseName, earlier);
        if (!FError.empty()) return false;
        if (::fstat(FDir, &folder) != 0) return Fail(errno);
        if (!StickyGuardAllows(earlier, folder)) return Fail(EACCES);
        if (!MayReplace(earlier, folder))
            return FInPlace == TInPlace::Allowed ? OpenInPlace() : Fail(EPERM);
    }
    RemoveLeftoversOnce(FDir);
    if (!CreateTemporary(existing)) {
        const int error = errno;
        return existing && TakesNoNewFile(error) && FInPlace == TInPlace::Allowed ? OpenInPlace() : Fail(error);
    }
    // The lock comes before the mark, so no other save ever takes a temporary in use for a leftover.
    if (!LockHandle(FFd)) return Fail(errno);
    Mark(FFd, FBaseName);
    if (!existing) return true;
    const int error = KeepAttributes(FFd, earlier);
    return error == 0 || Fail(error);
}

// An unnamed temporary where the file system has them, else a named one. An existing target's
// temporary starts private; its mode follows in KeepAttributes. False with errno set.
bool TFileAside::CreateTemporary(bool existing) {
    const unsigned createMode = existing ? 0600 : 0666;
    FFd = ::openat(FDir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(createMode));
    if (FFd >= 0 && ::access(ProcName(FFd).c_str(), F_OK) == 0) {
        FKind = TKind::Unnamed;
        return true;
    }
    if (FFd < 0 && !UnnamedNotSupported(errno)) return false;
    CloseHandle(FFd);
    FFd = CreateNamed(FDir, FBaseName, createMode, FTempName);
    if (FFd < 0) return false;
    FKind = TKind::Named;
    return true;
}

// The content is staged where it can wait and the target only opened; nothing of it changes before
// Install.
bool TFileAside::OpenInPlace() {
    FTargetFd = ::openat(FDir, FBaseName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FTargetFd < 0) return Fail(errno);
    struct stat st {};
    if (::fstat(FTargetFd, &st) != 0) return Fail(errno);
    if (!S_ISREG(st.st_mode)) {
        FError = NotRegular;
        return false;
    }
    FFd = OpenStaging(FDir, FStagedInMemory);
    if (FFd < 0) return Fail(errno);
    FKind = TKind::InPlace;
    return true;
}

bool TFileAside::Write(const void* data, size_t size) {
    if (FFd < 0) return Fail(EBADF);
    const bool mayMove = FKind == TKind::InPlace && !FStagedInMemory;
    const off_t at = mayMove ? ::lseek(FFd, 0, SEEK_CUR) : 0;
    int error = WriteAll(FFd, data, size);
    // A full or small temporary folder says nothing of the room on the target's disk: the staging goes
    // on in memory.
    if (mayMove && IsRoomError(error) && at >= 0 && StageInMemory(at)) error = WriteAll(FFd, data, size);
    if (error != 0) SetError(error);
    return error == 0;
}

// Moves what is staged so far into memory, under the same descriptor (a caller may hold it), its position
// at at; false when it stays where it was.
bool TFileAside::StageInMemory(off_t at) {
    struct stat staged {};
    const int memory = OpenMemoryStaging();
    const bool copied =
        memory >= 0 && ::fstat(FFd, &staged) == 0 && CopyRange(FFd, memory, 0, staged.st_size) == 0;
    FStagedInMemory = copied && ::dup3(memory, FFd, O_CLOEXEC) == FFd;
    if (memory >= 0) ::close(memory);
    return FStagedInMemory && ::lseek(FFd, at, SEEK_SET) == at;
}

bool TFileAside::Write(std::string_view text) { return Write(text.data(), text.size()); }

// Takes the target over, so that a second save in place of it waits here until this one has flushed
// its copy-in or given its room back. Then makes the room for the content real before anything of the
// earlier content changes: reserved beyond the end where the file system reserves, else the part of
// the content past the earlier end written and flushed, so that a full disk fails here. (The staged
// content has been written whole, so a file-size limit would already have stopped it.)
bool TFileAside::MakeRoomInPlace() {
    struct stat staged {}, target {};
    if (!LockHandle(FTargetFd) || ::fstat(FFd, &staged) != 0 || ::fstat(FTargetFd, &target) != 0)
        return Fail(errno);
    FStagedSize = staged.st_size;
    FCopyEnd = staged.st_size;
    FHeldFrom = target.st_size;
    if (FStagedSize == 0) return true;
    int error = Reserve(FTargetFd, FStagedSize);
    if (error == EOPNOTSUPP) {
        FCopyEnd = std::min(FStagedSize, target.st_size);
        error = CopyRange(FFd, FTargetFd, FCopyEnd, FStagedSize);
        if (error == 0 && FCopyEnd < FStagedSize && ::fsync(FTargetFd) != 0) error = errno;
    }
    if (error == 0) return true;
    GiveBackRoom();
    return Fail(error);
}

// Cuts the target back to its size before this save, which gives back the room the save holds beyond
// it: what it wrote there, or a reservation (also one that failed halfway, which keeps what it got).
// A file that another writer made shorter meanwhile is left as it is.
void TFileAside::GiveBackRoom() {
    struct stat st {};
    if (FHeldFrom >= 0 && ::fstat(FTargetFd, &st) == 0 && st.st_size >= FHeldFrom)
        ::ftruncate(FTargetFd, FHeldFrom);
    FHeldFrom = -1;
}

bool TFileAside::Prepare() {
    if (FFd < 0) return Fail(EBADF);
    // A write that failed (also one whose caller went on, as a stream library may) makes the content
    // incomplete: it is never installed.
    if (FWriteFailed) return false;
    if (FPrepared) return true;
    if (FKind == TKind::InPlace) {
        if (!MakeRoomInPlace()) return false;
    } else if (::fsync(FFd) != 0) {
        return Fail(errno);
    }
    FPrepared = true;
    return true;
}

bool TFileAside::LinkUnnamed() {
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const std::string name = NewAsideName(FBaseName);
        if (::linkat(AT_FDCWD, ProcName(FFd).c_str(), FDir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            FTempName = name;
            return true;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

// Copies the staged content over the target's, as far as the room made for it did not already write
// it, cuts the target to its length and flushes it. A failure before the file holds the new content
// whole gives the room back.
bool TFileAside::CopyInPlace() {
    int error = CopyRange(FFd, FTargetFd, 0, FCopyEnd);
    if (error == 0 && ::ftruncate(FTargetFd, FStagedSize) != 0) error = errno;
    if (error != 0) {
        GiveBackRoom();
        return Fail(error);
    }
    FHeldFrom = -1;
    return ::fsync(FTargetFd) == 0 || Fail(errno);
}

namespace {
std::mutex WrittenLock;
TFilesWrittenScope::TTold& WrittenTold() {
    static TFilesWrittenScope::TTold told;
    return told;
}

void TellWritten(const std::string& FileName) {
    const std::lock_guard<std::mutex> lock(WrittenLock);
    if (!WrittenTold()) return;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(FileName, error);
    WrittenTold()(error ? FileName : path.lexically_normal().string());
}
}  // namespace

TFilesWrittenScope::TFilesWrittenScope(TTold Told) {
    const std::lock_guard<std::mutex> lock(WrittenLock);
    FPrevious = std::exchange(WrittenTold(), std::move(Told));
}

TFilesWrittenScope::~TFilesWrittenScope() {
    const std::lock_guard<std::mutex> lock(WrittenLock);
    WrittenTold() = std::move(FPrevious);
}

bool TFileAside::Install() {
    if (FInstalled) return true;
    if (!Prepare()) return false;
    if (FKind == TKind::InPlace) {
        if (!CopyInPlace()) return false;
        CloseHandle(FTargetFd);
    } else {
        if (FKind == TKind::Unnamed && !LinkUnnamed()) return false;
        if (::renameat(FDir, FTempName.c_str(), FDir, FBaseName.c_str()) != 0) return Fail(errno);
        FTempName.clear();
        ::fremovexattr(FFd, AsideMark);
    }
    CloseHandle(FFd);
    FInstalled = true;
    TellWritten(FFileName);
    return true;
}

bool TFileAside::Commit() {
    if (FCommitted) return true;
    if (!Install()) return false;
    FCommitted = true;
    // The rename itself lasts once the folder's entry is on the disk too; a folder that cannot be
    // flushed (some file systems) still holds the whole file.
    ::fsync(FDir);
    return true;
}

bool WriteFileAside(std::string_view fileName, const std::function<bool(TFileAside&)>& write, std::string* error) {
    TFileAside file(fileName);
    const bool written = file.Open() && write(file) && file.Commit();
    if (!written && error)
        *error = file.Error().empty() ? std::string("Not all of the content was written") : file.Error();
    return written;
}

// ---------------------------------------------------------------------------------------------
// TFileSetAside

namespace {
// A name a file of a set may have in its folder: one that names no folder.
bool IsFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
}  // namespace

TFileSetAside::TFileSetAside(std::string_view dir) : FDirName(NormalizePathDelimiters(dir)) {}

TFileSetAside::~TFileSetAside() {
    CloseHandle(FFd);
    // What was not put in place goes with the private folder.
    if (FPrivate >= 0) RemovePrivateContent(FDir, FPrivateName.c_str(), FPrivate);
    CloseHandle(FPrivate);
    CloseHandle(FDir);
}

std::string TFileSetAside::PathOf(const std::string& name) const {
    return FDirName.empty() ? name : IncludeTrailingPathDelimiter(FDirName) + name;
}

bool TFileSetAside::Fail(const std::string& path, int errorNumber) { return Fail(path, SystemReason(errorNumber)); }

bool TFileSetAside::Fail(const std::string& path, const std::string& reason) {
    FFailedName = path;
    FError = reason;
    FFailed = true;
    return false;
}

bool TFileSetAside::Open() {
    if (FDir >= 0) return Fail(FDirName, EBUSY);
    FDir = OpenFolder(FDirName);
    if (FDir < 0) return Fail(FDirName, errno);
    RemoveLeftoversOnce(FDir);
    for (int attempt = 0; attempt < MaxAttempts && FPrivate < 0; ++attempt) {
        const std::string name = std::string(PrivateStart) + RandomText();
        if (::mkdirat(FDir, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return Fail(FDirName, errno);
        }
        FPrivateName = name;
        FPrivate = ::openat(FDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (FPrivate < 0) {
            const int error = errno;
            ::unlinkat(FDir, name.c_str(), AT_REMOVEDIR);
            return Fail(FDirName, error);
        }
    }
    if (FPrivate < 0) return Fail(FDirName, EEXIST);
    // Locked before it is marked, as a single file's temporary is.
    if (!LockHandle(FPrivate)) return Fail(FDirName, errno);
    Mark(FPrivate, PrivateMark);
    return true;
}

bool TFileSetAside::CloseCurrent() {
    if (FFd < 0) return true;
    // Its write-back starts now, so that most of it is done by the flush before the placing.
    ::sync_file_range(FFd, 0, 0, SYNC_FILE_RANGE_WRITE);
    const int result = ::close(FFd);
    FFd = -1;
    return result == 0 || Fail(PathOf(FEntries.back().Name), errno);
}

bool TFileSetAside::CheckName(TEntry& entry, struct stat& earlier) {
    entry.Existed = ::fstatat(FDir, entry.Name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0;
    if (!entry.Existed) return errno == ENOENT || Fail(PathOf(entry.Name), errno);
    // A link at the name is replaced itself; what else stands there must be one a save may replace.
    if (!S_ISLNK(earlier.st_mode)) {
        const std::string refusal = RefusalOf(FDir, entry.Name, earlier);
        if (!refusal.empty()) return Fail(PathOf(entry.Name), refusal);
    }
    struct stat folder {};
    if (::fstat(FDir, &folder) != 0) return Fail(PathOf(entry.Name), errno);
    if (!StickyGuardAllows(earlier, folder)) return Fail(PathOf(entry.Name), EACCES);
    return MayReplace(earlier, folder) || Fail(PathOf(entry.Name), EPERM);
}

bool TFileSetAside::Add(std::string_view name) {
    const std::string fileName(name);
    if (FPrivate < 0 || FFailed || FCommitted) return Fail(PathOf(fileName), EBADF);
    if (!CloseCurrent()) return false;
    if (!IsFileName(fileName)) return Fail(PathOf(fileName), EINVAL);
    if (!FNames.insert(fileName).second) return Fail(PathOf(fileName), EEXIST);
    TEntry entry{fileName, std::to_string(FEntries.size())};
    struct stat earlier {};
    if (!CheckName(entry, earlier)) return false;
    const bool keep = entry.Existed && !S_ISLNK(earlier.st_mode);
    FFd = ::openat(FPrivate, entry.Staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<mode_t>(keep ? 0600 : 0666));
    if (FFd < 0) return Fail(PathOf(fileName), errno);
    FEntries.push_back(entry);
    struct stat staged {};
    if (::fstat(FFd, &staged) != 0) return Fail(PathOf(fileName), errno);
    FEntries.back().Inode = staged.st_ino;
    if (keep) {
        const int error = KeepAttributes(FFd, earlier);
        if (error != 0) return Fail(PathOf(fileName), error);
    }
    return true;
}

int TFileSetAside::Handle() const { return FFd; }

bool TFileSetAside::Write(const void* data, size_t size) {
    if (FFd < 0) return Fail(FEntries.empty() ? FDirName : PathOf(FEntries.back().Name), EBADF);
    const int error = WriteAll(FFd, data, size);
    return error == 0 || Fail(PathOf(FEntries.back().Name), error);
}

// Puts the staged file of entry under its name, what stood there (if anything) taking its place in the
// private folder; back undoes that. False with errno set.
bool TFileSetAside::Place(const TEntry& entry, bool back) {
    const char* staged = entry.Staged.c_str();
    const char* name = entry.Name.c_str();
    if (!entry.Existed)
        return back ? ::renameat(FDir, name, FPrivate, staged) == 0 : RenameNew(FPrivate, staged, FDir, name);
    if (!Swap(FPrivate, staged, FDir, name)) return false;
    // A folder that took the name since it was added is never taken away.
    struct stat st {};
    if (back || ::fstatat(FPrivate, staged, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return true;
    Swap(FPrivate, staged, FDir, name);
    errno = EISDIR;
    return false;
}

bool TFileSetAside::PlaceAll() {
    for (size_t i = 0; i < FEntries.size(); ++i) {
        TEntry& entry = FEntries[i];
        if (entry.Placed) continue;
        if (FileSetPlacingHook) FileSetPlacingHook(i);
        if (!Place(entry, false)) {
            const int error = errno;
            PutBack();
            return Fail(PathOf(entry.Name), error);
        }
        entry.Placed = true;
    }
    return true;
}

void TFileSetAside::PutBack() {
    for (size_t i = FEntries.size(); i-- > 0;) {
        if (FEntries[i].Placed && Place(FEntries[i], true)) FEntries[i].Placed = false;
    }
}

// Each file is flushed on its own (its write-back began when it was closed): a flush of the whole disk
// would wait for every other program's unwritten data too. One flush after another would wait for the
// disk each time, so a few go side by side, which the disk takes together.
bool TFileSetAside::FlushFiles() {
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t failed = FEntries.size();
    int failure = 0;
    const auto flush = [&] {
        for (size_t i; (i = next++) < FEntries.size();) {
            const int fd = ::openat(FPrivate, FEntries[i].Staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const int error = fd < 0 ? errno : ::fsync(fd) != 0 ? errno : 0;
            if (fd >= 0) ::close(fd);
            if (error == 0) continue;
            const std::lock_guard guard(lock);
            if (i < failed) {
                failed = i;
                failure = error;
            }
        }
    };
    std::vector<std::thread> flushers;
    try {
        while (flushers.size() + 1 < std::min(FEntries.size(), FlushersAtOnce)) flushers.emplace_back(flush);
    } catch (const std::system_error&) {
        // Without more threads, those there are do it.
    }
    flush();
    for (std::thread& flusher : flushers) flusher.join();
    return failed == FEntries.size() || Fail(PathOf(FEntries[failed].Name), failure);
}

bool TFileSetAside::WriteList() {
    std::string list = std::to_string(FEntries.size()) + "\n";
    for (const TEntry& entry : FEntries) list += std::to_string(entry.Inode) + " " + entry.Name + '\0';
    const int fd = ::openat(FPrivate, ListName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : WriteAll(fd, list.data(), list.size());
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    return error == 0 || Fail(FDirName, error);
}

bool TFileSetAside::ReadList() {
    std::string list;
    if (!ReadFileContent(ProcName(FPrivate) + "/" + ListName, list, MaxTextFileSize)) return false;
    const char* at = list.data();
    const char* const end = at + list.size();
    // A number at at, ended by the character after.
    const auto number = [&](auto& value, char after) {
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == end || *next != after) return false;
        at = next + 1;
        return true;
    };
    size_t count = 0;
    if (!number(count, '\n')) return false;
    while (at != end) {
        TEntry entry;
        if (!number(entry.Inode, ' ')) return false;
        const char* const nameEnd = std::find(at, end, '\0');
        if (nameEnd == end) return false;
        entry.Name.assign(at, nameEnd);
        entry.Staged = std::to_string(FEntries.size());
        if (!IsFileName(entry.Name)) return false;
        FEntries.push_back(entry);
        at = nameEnd + 1;
    }
    return FEntries.size() == count;
}

bool TFileSetAside::Locate() {
    bool placeable = true;
    std::vector<TEntry> found;
    for (TEntry& entry : FEntries) {
        struct stat st {};
        const bool staged = ::fstatat(FPrivate, entry.Staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (staged && st.st_ino == entry.Inode) {
            placeable = CheckName(entry, st) && placeable;
        } else if (::fstatat(FDir, entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == entry.Inode) {
            entry.Placed = true;
            entry.Existed = staged;
        } else {
            continue;
        }
        found.push_back(entry);
    }
    FEntries = std::move(found);
    return placeable;
}

bool TFileSetAside::Commit() {
    if (FCommitted) return true;
    if (FPrivate < 0 || FFailed) return FFailed ? false : Fail(FDirName, EBADF);
    if (!CloseCurrent() || !FlushFiles() || !WriteList() || !PlaceAll()) return false;
    FCommitted = true;
    ::fsync(FDir);
    for (const TEntry& entry : FEntries) TellWritten(PathOf(entry.Name));
    // What the files replaced is not needed any more.
    RemovePrivateContent(FDir, FPrivateName.c_str(), FPrivate);
    CloseHandle(FPrivate);
    return true;
}

// The placing a kill cut short had every file read whole and on the disk: it is completed, or put back
// where a file can no longer take its name. Then the private folder goes.
void ResolveLeftoverSet(int dir, const char* name, int privateFd) {
    TFileSetAside set("");
    set.FDir = ::dup(dir);
    set.FPrivate = set.FDir < 0 ? -1 : ::dup(privateFd);
    set.FPrivateName = name;
    if (set.FPrivate < 0) return;
    try {
        // Without a whole list the kill came before the placing.
        if (!set.ReadList()) return;
    } catch (const Exception&) {
        // A list that cannot be read now is kept for a later process.
        CloseHandle(set.FPrivate);
        return;
    }
    if (set.Locate()) set.PlaceAll();
    else set.PutBack();
    ::fsync(set.FDir);
}

// ---------------------------------------------------------------------------------------------

namespace {
// The hidden name a file of OpenUnnamedFile has where the file system had no unnamed file to give, ""
// for none: the name the file is under now, where it is one of the writer's for the target it is marked
// with.
std::string HiddenNameOf(int fd) {
    const std::string target = MarkOf(fd);
    if (target.empty()) return "";
    char path[4096];
    const ssize_t n = ::readlink(ProcName(fd).c_str(), path, sizeof path);
    if (n <= 0 || static_cast<size_t>(n) == sizeof path) return "";
    const std::string name(path, static_cast<size_t>(n));
    struct stat st {}, now {};
    const bool same = ::fstat(fd, &st) == 0 && ::lstat(name.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
                      now.st_ino == st.st_ino;
    return same && IsAsideName(ExtractFileName(name), AsidePrefix(target)) ? name : "";
}
}  // namespace

int OpenUnnamedFile(std::string_view dir, std::string_view baseName) {
    const std::string folder = dir.empty() ? std::string(".") : NormalizePathDelimiters(dir);
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || !UnnamedNotSupported(errno)) return fd;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return -1;
    std::string name;
    fd = CreateNamed(dirFd, baseName, 0600, name);
    // The lock comes before the mark, so no other save takes the file for a leftover while it is in use.
    if (fd >= 0 && !LockHandle(fd)) {
        const int lockError = errno;
        ::unlinkat(dirFd, name.c_str(), 0);
        CloseHandle(fd);
        errno = lockError;
    }
    if (fd >= 0) Mark(fd, baseName);
    // Without the mark (a file system without extended attributes) a kill would leave a file that no
    // save can tell from a user's: it has no name from the start, and so cannot be kept.
    if (fd >= 0 && !CarriesMark(fd, baseName)) ::unlinkat(dirFd, name.c_str(), 0);
    const int error = errno;
    ::close(dirFd);
    errno = error;
    return fd;
}

bool NameUnnamedFile(int fd, std::string_view fileName) {
    const std::string name = NormalizePathDelimiters(fileName);
    const std::string hidden = HiddenNameOf(fd);
    if (hidden.empty())
        return ::linkat(AT_FDCWD, ProcName(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!RenameNew(AT_FDCWD, hidden.c_str(), AT_FDCWD, name.c_str())) return false;
    // Named, it is no temporary any more.
    ::fremovexattr(fd, AsideMark);
    return true;
}

void CloseUnnamedFile(int fd) {
    if (fd < 0) return;
    const std::string hidden = HiddenNameOf(fd);
    if (!hidden.empty()) ::unlink(hidden.c_str());
    ::close(fd);
}
