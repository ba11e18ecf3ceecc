#include "platform/core/fileaside.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/core/asideleftovers.h"
#include "platform/core/asidesteps.h"
#include "platform/core/debugout.h"
#include "platform/core/fileutils.h"

namespace fs = std::filesystem;
using namespace aside_detail;

namespace {
constexpr int MaxLinks = 40;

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


int OpenMemoryStaging() { return ::memfd_create("staged", MFD_CLOEXEC); }

// Where the content of a file written in place waits for its install: an unnamed file in the target's
// folder where it takes one, else in the temporary folder, else in memory (inMemory); -1 with errno set.
int OpenStaging(int dir, bool& inMemory) {
    int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::open(GetTempDir().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    inMemory = fd < 0;
    return inMemory ? OpenMemoryStaging() : fd;
}

// Reserves the room for size bytes of fd from begin without a change of its content or size; an errno
// value, 0 when done (EOPNOTSUPP where the file system cannot).
int Reserve(int fd, off_t begin, off_t size) {
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, begin, size) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}
}  // namespace

TFileAside::TFileAside(std::string_view fileName, TInPlace inPlace)
    : FFileName(NormalizePathDelimiters(fileName)), FInPlace(inPlace) {}

TFileAside::~TFileAside() {
    if (HoldsRoom()) GiveBackRoom();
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
    if (FPhase == TPhase::Installed || FPhase == TPhase::Committed) return;
    if (HoldsRoom()) GiveBackRoom();
    FPhase = TPhase::Failed;
}

bool TFileAside::HoldsRoom() const { return FKind == TKind::InPlace && FPhase == TPhase::Prepared; }

int TFileAside::Handle() const { return FPhase == TPhase::Installed || FPhase == TPhase::Committed ? -1 : FFd; }

bool TFileAside::Open() {
    if (FPhase != TPhase::Closed || FDir >= 0) return Fail(EBUSY);
    if (!OpenTarget()) return false;
    FPhase = TPhase::Open;
    return true;
}

bool TFileAside::OpenTarget() {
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
    if (!existing) return true;
    const int error = KeepAttributes(FFd, earlier);
    if (error != 0) return Fail(error);
    const std::string notKept = KeepExtendedAttributes(PathIn(FDir, FBaseName), FFd);
    if (notKept.empty()) return true;
    // Written in place, the file keeps all it has; where it may not be, the save says what it loses.
    if (FInPlace == TInPlace::Allowed) {
        DropTemporary();
        return OpenInPlace();
    }
    TellNotice(FFileName + ": the new file does not keep " + notKept);
    return true;
}

void TFileAside::DropTemporary() {
    if (!FTempName.empty()) ::unlinkat(FDir, FTempName.c_str(), 0);
    FTempName.clear();
    CloseHandle(FFd);
    FKind = TKind::None;
}

// An unnamed temporary where the file system has them, else a named one. An existing target's
// temporary starts private; its mode follows in KeepAttributes. False with errno set.
bool TFileAside::CreateTemporary(bool existing) {
    const unsigned createMode = existing ? 0600 : 0666;
    int lockError = 0;
    FFd = ::openat(FDir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(createMode));
    if (FFd >= 0 && ::access(ProcName(FFd).c_str(), F_OK) == 0) {
        if (!LockAndMark(FFd, FBaseName, lockError)) return false;
        FKind = TKind::Unnamed;
    } else {
        if (FFd < 0 && !UnnamedNotSupported(errno)) return false;
        CloseHandle(FFd);
        FFd = CreateNamed(FDir, FBaseName, createMode, FTempName, lockError);
        if (FFd < 0) return false;
        FKind = TKind::Named;
    }
    if (lockError != 0) TellNoLocks(FFileName, lockError);
    return true;
}

// The content is staged where it can wait and the target only opened; nothing of it changes before
// Install.
bool TFileAside::OpenInPlace() {
    if (!OpenTargetInPlace()) return false;
    FFd = OpenStaging(FDir, FStagedInMemory);
    if (FFd < 0) return Fail(errno);
    FKind = TKind::InPlace;
    return true;
}

// Opens what stands at the target's name to be written in place, where it is a regular file that the
// sticky folder's guard lets the saver write.
bool TFileAside::OpenTargetInPlace() {
    FTargetFd = ::openat(FDir, FBaseName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FTargetFd < 0) return Fail(errno);
    struct stat st {}, folder {};
    if (::fstat(FTargetFd, &st) != 0 || ::fstat(FDir, &folder) != 0) return Fail(errno);
    if (!S_ISREG(st.st_mode)) {
        FError = NotRegular;
        return false;
    }
    return StickyGuardAllows(st, folder) || Fail(EACCES);
}

// Takes the target's lock, telling once where the save has to wait for it (another save in place, or a
// reader, holds it), and once where the file system has no locks (the save goes on without, as a reader
// does). Then makes sure that the name still holds the file opened: one that was replaced meanwhile is
// given up for what stands at the name now, whose lock is taken in turn, so that the content never goes
// into a file that no name holds any more.
bool TFileAside::LockTarget() {
    bool told = false;
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        if (::flock(FTargetFd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            if (error == EWOULDBLOCK || error == EINTR) {
                if (!told) TellNotice(FFileName + ": the save waits for the file, which another save or a reader holds");
                told = true;
                error = LockHandle(FTargetFd, LOCK_EX);
            }
            if (HasNoLocks(error) && !FToldNoLocks) TellNoLocks(FFileName, error);
            FToldNoLocks = FToldNoLocks || HasNoLocks(error);
            if (error != 0 && !HasNoLocks(error)) return Fail(error);
        }
        struct stat opened {}, named {};
        if (::fstat(FTargetFd, &opened) != 0) return Fail(errno);
        if (::fstatat(FDir, FBaseName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            return true;
        CloseHandle(FTargetFd);
        if (!OpenTargetInPlace()) return false;
    }
    return Fail(EBUSY);
}

bool TFileAside::Write(const void* data, size_t size) {
    // Written once prepared, the content would no longer be what is installed: a failed write, which
    // ends the save, as any other.
    if (FPhase == TPhase::Prepared) {
        SetError(EBADF);
        return false;
    }
    if (FPhase != TPhase::Open || FFd < 0) return FPhase == TPhase::Failed ? false : Fail(EBADF);
    const bool mayMove = FKind == TKind::InPlace && !FStagedInMemory;
    const off_t at = mayMove ? ::lseek(FFd, 0, SEEK_CUR) : 0;
    int error = WriteAll(FFd, data, size);
    // A full or small temporary folder says nothing of the room on the target's disk: the staging goes
    // on in memory.
    if (mayMove && IsRoomError(error) && at >= 0 && StageInMemory(at)) error = WriteAll(FFd, data, size);
    if (error != 0) SetError(error);
    return error == 0;
}

// Moves what is staged so far to the file to, under the same descriptor (a caller may hold it); false
// when it stays where it was. to is closed either way.
bool TFileAside::MoveStaging(int to) {
    struct stat staged {};
    const bool moved = to >= 0 && ::fstat(FFd, &staged) == 0 && CopyRange(FFd, to, 0, staged.st_size) == 0 &&
                       ::dup3(to, FFd, O_CLOEXEC) == FFd;
    if (to >= 0) ::close(to);
    return moved;
}

// Moves what is staged so far into memory, its position at at.
bool TFileAside::StageInMemory(off_t at) {
    FStagedInMemory = MoveStaging(OpenMemoryStaging());
    return FStagedInMemory && ::lseek(FFd, at, SEEK_SET) == at;
}

// Where the content is staged on the target's disk (its folder took the unnamed file), the staging takes
// room that the content needs there: it moves to the temporary folder where that is on another disk,
// else into memory. False when it was not on the target's disk or could not move.
bool TFileAside::StageAwayFromTarget() {
    struct stat staged {}, target {}, other {};
    if (FStagedInMemory || ::fstat(FFd, &staged) != 0 || ::fstat(FTargetFd, &target) != 0 ||
        staged.st_dev != target.st_dev)
        return false;
    int to = ::open(GetTempDir().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (to >= 0 && (::fstat(to, &other) != 0 || other.st_dev == target.st_dev)) CloseHandle(to);
    const bool inMemory = to < 0;
    if (!MoveStaging(inMemory ? OpenMemoryStaging() : to)) return false;
    FStagedInMemory = inMemory;
    return true;
}

bool TFileAside::Write(std::string_view text) { return Write(text.data(), text.size()); }

namespace {
// The holes of fd between 0 and end, as ranges from their start to their end.
std::vector<std::pair<off_t, off_t>> HolesOf(int fd, off_t end) {
    std::vector<std::pair<off_t, off_t>> holes;
    for (off_t at = 0; at < end;) {
        const off_t hole = ::lseek(fd, at, SEEK_HOLE);
        if (hole < 0 || hole >= end) break;
        const off_t data = ::lseek(fd, hole, SEEK_DATA);
        at = data < 0 || data > end ? end : data;
        holes.emplace_back(hole, at);
    }
    return holes;
}

// The ranges from begin on where fd has blocks (a file's own preallocation past its end); none where
// the file system does not tell.
std::vector<std::pair<off_t, off_t>> AllocatedFrom(int fd, off_t begin) {
    constexpr unsigned Count = 64;
    std::vector<char> buffer(sizeof(fiemap) + Count * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::vector<std::pair<off_t, off_t>> allocated;
    for (off_t at = begin;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        map->fm_start = static_cast<uint64_t>(at);
        map->fm_length = FIEMAP_MAX_OFFSET - static_cast<uint64_t>(at);
        map->fm_extent_count = Count;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return allocated;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            const off_t end = static_cast<off_t>(extent.fe_logical + extent.fe_length);
            if (end > at) allocated.emplace_back(std::max(at, static_cast<off_t>(extent.fe_logical)), end);
            at = std::max(at, end);
            if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0) return allocated;
        }
    }
}

// Where nothing reserves, whether the disk plainly lacks the room of size bytes: what a save wrote to
// make its room cannot always be given back there (ext2 cannot punch holes), so it writes nothing then.
// A file system without room figures (a ramfs) says nothing.
bool LacksRoom(int fd, off_t size) {
    struct statvfs disk {};
    return ::fstatvfs(fd, &disk) == 0 && disk.f_blocks > 0 &&
           static_cast<unsigned long long>(size) > static_cast<unsigned long long>(::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * disk.f_frsize;
}
}  // namespace

// Takes the target over, so that a second save in place of it waits here until this one has flushed
// its copy-in or given its room back, and cuts back what a killed save left. Then makes the room for
// the content real before anything of the earlier content changes: reserved where the file system
// reserves (the holes within the earlier content too), else the holes within what the content
// overwrites filled with zeros and the part of the content past the earlier end written, all flushed,
// so that a full disk fails here. The staging, where it took room on the target's disk, goes elsewhere
// and the room is tried once more. (The staged content has been written whole, so a file-size limit
// would already have stopped it.)
bool TFileAside::MakeRoomInPlace() {
    if (!LockTarget()) return false;
    CutBackAKilledSave();
    int error = MakeRoom();
    if (IsRoomError(error) && StageAwayFromTarget()) error = MakeRoom();
    return error == 0 || Fail(error);
}

int TFileAside::MakeRoom() {
    struct stat staged {}, target {};
    if (::fstat(FFd, &staged) != 0 || ::fstat(FTargetFd, &target) != 0) return errno;
    FStagedSize = staged.st_size;
    FCopyEnd = staged.st_size;
    FEarlierSize = target.st_size;
    if (FStagedSize == 0) return 0;
    // A copy-on-write file system writes every overwritten block anew, which nothing reserves: the room
    // for all of the content (and its bookkeeping) must be free there.
    if (IsCopyOnWrite(FTargetFd) && LacksRoom(FTargetFd, FStagedSize + FStagedSize / 8 + (1 << 20))) return ENOSPC;
    FHoles = HolesOf(FTargetFd, std::min(FStagedSize, FEarlierSize));
    FAllocatedPastEnd = AllocatedFrom(FTargetFd, FEarlierSize);
    MarkEarlierSize(FTargetFd, FEarlierSize);
    int error = Reserve(FTargetFd, 0, FStagedSize);
    if (error == EOPNOTSUPP) {
        FCopyEnd = std::min(FStagedSize, FEarlierSize);
        off_t needed = FStagedSize - FCopyEnd;
        for (const auto& [begin, end] : FHoles) needed += end - begin;
        error = LacksRoom(FTargetFd, needed) ? ENOSPC : FillHoles();
        if (error == 0) error = CopyRange(FFd, FTargetFd, FCopyEnd, FStagedSize);
        if (error == 0 && (FCopyEnd < FStagedSize || !FHoles.empty()) && ::fsync(FTargetFd) != 0) error = errno;
    }
    // Marked again with the file as the room left it, which proves it to a later process.
    if (error == 0) MarkEarlierSize(FTargetFd, FEarlierSize);
    if (error != 0) GiveBackRoom();
    return error;
}

// Writes zeros into the target's holes (which read as zeros already), so that the copy-in needs no room
// the disk may not have; an errno value, 0 when done.
int TFileAside::FillHoles() {
    const std::vector<char> zeros(std::min<off_t>(1 << 20, FEarlierSize), '\0');
    for (const auto& [begin, end] : FHoles) {
        for (off_t at = begin; at < end;) {
            const ssize_t n = ::pwrite(FTargetFd, zeros.data(), static_cast<size_t>(std::min<off_t>(end - at, zeros.size())), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : ENOSPC;
            at += n;
        }
    }
    return 0;
}

// A save in place killed while it held room or had written its tail leaves the file's earlier size
// marked on it: where the file is still as the mark has it, it is cut back to that size, which gives
// the room back and, where the tail was written, the earlier content whole. A file changed since is
// the user's and stays as it is; the mark goes either way.
void TFileAside::CutBackAKilledSave() {
    const off_t earlier = ProvenEarlierSize(FTargetFd);
    if (earlier >= 0) ::ftruncate(FTargetFd, earlier);
    RemoveEarlierSizeMark(FTargetFd);
}

// Gives back the room the save holds, and only that: the file is cut back to its earlier size, which
// gives back what the save wrote or reserved past it (also in a reservation that failed halfway, which
// keeps what it got), and the file's own preallocation past its end, which the cut takes too, is
// reserved again; the holes it filled or reserved within the earlier content become holes again where
// the file system can make them. A file that another writer made shorter meanwhile is left as it is.
void TFileAside::GiveBackRoom() {
    for (const auto& [begin, end] : FHoles)
        ::fallocate(FTargetFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, begin, end - begin);
    struct stat st {};
    if (::fstat(FTargetFd, &st) == 0 && st.st_size >= FEarlierSize) {
        ::ftruncate(FTargetFd, FEarlierSize);
        for (const auto& [begin, end] : FAllocatedPastEnd) Reserve(FTargetFd, begin, end - begin);
    }
    RemoveEarlierSizeMark(FTargetFd);
}

bool TFileAside::Prepare() {
    // A write that failed (also one whose caller went on, as a stream library may) makes the content
    // incomplete: it is never installed.
    if (FPhase == TPhase::Failed) return false;
    if (FPhase != TPhase::Open) return FPhase != TPhase::Closed || Fail(EBADF);
    const bool made = FKind == TKind::InPlace ? MakeRoomInPlace() : ::fsync(FFd) == 0 || Fail(errno);
    FPhase = made ? TPhase::Prepared : TPhase::Failed;
    return made;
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
    // From here the earlier content changes: cut back, the file would be neither the earlier nor the new,
    // and its holes may hold the new content.
    RemoveEarlierSizeMark(FTargetFd);
    FHoles.clear();
    int error = CopyRange(FFd, FTargetFd, 0, FCopyEnd);
    if (error == 0 && ::ftruncate(FTargetFd, FStagedSize) != 0) error = errno;
    if (error != 0) {
        GiveBackRoom();
        return Fail(error);
    }
    return ::fsync(FTargetFd) == 0 || Fail(errno);
}

namespace {
// Where one kind of what the writers tell goes: to the innermost scope's listener, or nowhere.
struct TTellChannel {
    using TTold = std::function<void(const std::string&)>;
    std::mutex Lock;
    TTold Told;

    TTold Exchange(TTold Next) {
        const std::lock_guard<std::mutex> lock(Lock);
        return std::exchange(Told, std::move(Next));
    }
    void Tell(const std::string& Text) {
        const std::lock_guard<std::mutex> lock(Lock);
        if (Told) Told(Text);
    }
};

TTellChannel& WrittenChannel() {
    static TTellChannel channel;
    return channel;
}

TTellChannel& NoticesChannel() {
    static TTellChannel channel;
    return channel;
}
}  // namespace

void aside_detail::TellWritten(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    WrittenChannel().Tell(error ? fileName : path.lexically_normal().string());
}

void aside_detail::TellNotice(const std::string& text) {
    OutputDebugString(text + "\n");
    NoticesChannel().Tell(text);
}

TFileNoticesScope::TFileNoticesScope(TTold Told) : FPrevious(NoticesChannel().Exchange(std::move(Told))) {}

TFileNoticesScope::~TFileNoticesScope() { NoticesChannel().Exchange(std::move(FPrevious)); }

TFilesWrittenScope::TFilesWrittenScope(TTold Told) : FPrevious(WrittenChannel().Exchange(std::move(Told))) {}

TFilesWrittenScope::~TFilesWrittenScope() { WrittenChannel().Exchange(std::move(FPrevious)); }

bool TFileAside::Install() {
    if (FPhase == TPhase::Installed || FPhase == TPhase::Committed) return true;
    if (!Prepare()) return false;
    if (!PutInPlace()) {
        FPhase = TPhase::Failed;
        return false;
    }
    FPhase = TPhase::Installed;
    TellWritten(FFileName);
    return true;
}

bool TFileAside::PutInPlace() {
    if (FKind == TKind::InPlace) {
        if (!CopyInPlace()) return false;
        CloseHandle(FTargetFd);
        return true;
    }
    if (FKind == TKind::Unnamed && !LinkUnnamed()) return false;
    if (::renameat(FDir, FTempName.c_str(), FDir, FBaseName.c_str()) != 0) return Fail(errno);
    FTempName.clear();
    ::fremovexattr(FFd, AsideMark);
    return true;
}

bool TFileAside::Commit() {
    if (FPhase == TPhase::Committed) return true;
    if (!Install()) return false;
    // The rename itself lasts once the folder's entry is on the disk too; a failure to flush it says
    // that the save may not last, though the file is in place.
    const int error = FKind == TKind::InPlace ? 0 : FlushFolder(FDir, FFd);
    CloseHandle(FFd);
    FPhase = error == 0 ? TPhase::Committed : TPhase::Failed;
    return error == 0 || Fail(error);
}

bool WriteFileAside(std::string_view fileName, const std::function<bool(TFileAside&)>& write, std::string* error) {
    TFileAside file(fileName);
    const bool written = file.Open() && write(file) && file.Commit();
    if (!written && error)
        *error = file.Error().empty() ? std::string("Not all of the content was written") : file.Error();
    return written;
}
