#include "platform/core/fileaside.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

// Reserves the room for size bytes of fd without a change of its content or size; an errno value, 0
// when done (EOPNOTSUPP where the file system cannot).
int Reserve(int fd, off_t size) {
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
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

int TFileAside::Handle() const { return FFd; }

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
    // Written once prepared, the content would no longer be what is installed.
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
    FEarlierSize = target.st_size;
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
    if (::fstat(FTargetFd, &st) == 0 && st.st_size >= FEarlierSize) ::ftruncate(FTargetFd, FEarlierSize);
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
    int error = CopyRange(FFd, FTargetFd, 0, FCopyEnd);
    if (error == 0 && ::ftruncate(FTargetFd, FStagedSize) != 0) error = errno;
    if (error != 0) {
        GiveBackRoom();
        return Fail(error);
    }
    return ::fsync(FTargetFd) == 0 || Fail(errno);
}

namespace {
std::mutex WrittenLock;
TFilesWrittenScope::TTold& WrittenTold() {
    static TFilesWrittenScope::TTold told;
    return told;
}
}  // namespace

void aside_detail::TellWritten(const std::string& fileName) {
    const std::lock_guard<std::mutex> lock(WrittenLock);
    if (!WrittenTold()) return;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    WrittenTold()(error ? fileName : path.lexically_normal().string());
}

TFilesWrittenScope::TFilesWrittenScope(TTold Told) {
    const std::lock_guard<std::mutex> lock(WrittenLock);
    FPrevious = std::exchange(WrittenTold(), std::move(Told));
}

TFilesWrittenScope::~TFilesWrittenScope() {
    const std::lock_guard<std::mutex> lock(WrittenLock);
    WrittenTold() = std::move(FPrevious);
}

bool TFileAside::Install() {
    if (FPhase == TPhase::Installed || FPhase == TPhase::Committed) return true;
    if (!Prepare()) return false;
    if (!PutInPlace()) {
        FPhase = TPhase::Failed;
        return false;
    }
    CloseHandle(FFd);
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
    FPhase = TPhase::Committed;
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
