#include "platform/core/filesetaside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/asideleftovers.h"
#include "platform/core/asidesteps.h"
#include "platform/core/fileutils.h"

using namespace aside_detail;

std::function<void(size_t file)> FileSetPlacingHook;

namespace {
// How many of a set's files are flushed at once, each on a thread of its own.
constexpr size_t FlushersAtOnce = 8;

// A name a file of a set may have in its folder: one that names no folder.
bool IsFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
}  // namespace

TFileSetAside::TFileSetAside(std::string_view dir) : FDirName(NormalizePathDelimiters(dir)) {}

TFileSetAside::~TFileSetAside() {
    CloseHandle(FFd);
    // What was not put in place goes with the private folder; once the placing began, only as the list
    // proves it, as a later process would, so that no earlier file is lost whatever failed.
    if (FPrivate >= 0 && FListed.empty()) RemovePrivateContent(FDir, FPrivateName.c_str(), FPrivate);
    else if (FPrivate >= 0) ResolveBegunSet(FDir, FPrivateName.c_str(), FPrivate, FListed);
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
    FPhase = TPhase::Failed;
    return false;
}

bool TFileSetAside::Open() {
    if (FPhase != TPhase::Closed) return Fail(FDirName, EBUSY);
    FDir = OpenFolder(FDirName);
    if (FDir < 0) return Fail(FDirName, errno);
    RemoveLeftoversOnce(FDir);
    int lockError = 0;
    for (int attempt = 0; attempt < MaxAttempts && FPrivate < 0; ++attempt) {
        const std::string name = std::string(PrivateStart) + RandomText();
        if (::mkdirat(FDir, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return Fail(FDirName, errno);
        }
        // Until it is locked, an empty folder of this name is what a kill left to another process,
        // which may remove it: then the set makes another.
        FPrivate = ::openat(FDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (FPrivate < 0 && errno == ENOENT) continue;
        if (FPrivate < 0 || !LockAndMark(FPrivate, PrivateMark, lockError)) {
            const int error = errno;
            CloseHandle(FPrivate);
            ::unlinkat(FDir, name.c_str(), AT_REMOVEDIR);
            return Fail(FDirName, error);
        }
        struct stat opened {}, named {};
        if (::fstat(FPrivate, &opened) != 0 || ::fstatat(FDir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
            CloseHandle(FPrivate);
        else
            FPrivateName = name;
    }
    if (FPrivate < 0) return Fail(FDirName, EEXIST);
    if (lockError != 0) TellNoLocks(FDirName, lockError);
    const int error = WriteSetList(FPrivate, nullptr);
    if (error != 0) return Fail(FDirName, error);
    FPhase = TPhase::Open;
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
    if (FPhase != TPhase::Open) return Fail(PathOf(fileName), EBADF);
    if (!CloseCurrent()) return false;
    if (!IsFileName(fileName)) return Fail(PathOf(fileName), EINVAL);
    if (!FNames.insert(fileName).second) return Fail(PathOf(fileName), EEXIST);
    TEntry entry{fileName, std::to_string(FEntries.size())};
    struct stat earlier {};
    if (!CheckName(entry, earlier)) return false;
    entry.KeepsAttributes = entry.Existed && !S_ISLNK(earlier.st_mode);
    entry.Mode = earlier.st_mode;
    entry.Owner = earlier.st_uid;
    entry.Group = earlier.st_gid;
    // Private until it is flushed, when it gets the earlier file's mode: one the saver may only write
    // (0200) must not keep the flush from reading it.
    FFd = ::openat(FPrivate, entry.Staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<mode_t>(entry.KeepsAttributes ? 0600 : 0666));
    if (FFd < 0) return Fail(PathOf(fileName), errno);
    FEntries.push_back(entry);
    return true;
}

int TFileSetAside::Handle() const { return FFd; }

bool TFileSetAside::Write(const void* data, size_t size) {
    if (FFd < 0) return Fail(FEntries.empty() ? FDirName : PathOf(FEntries.back().Name), EBADF);
    const int error = WriteAll(FFd, data, size);
    return error == 0 || Fail(PathOf(FEntries.back().Name), error);
}

// Puts the staged file of entry under its name, what stood there (if anything) taking its place in the
// private folder, and records the new file as it stands at its name. False with errno set.
bool TFileSetAside::Place(TEntry& entry) {
    const char* staged = entry.Staged.c_str();
    const char* name = entry.Name.c_str();
    // Held by its inode, the new file tells its change time after the rename whatever comes to the name.
    const int fd = ::openat(FPrivate, staged, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool placed = entry.Existed ? Swap(FPrivate, staged, FDir, name) : RenameNew(FPrivate, staged, FDir, name);
    int error = errno;
    struct stat st {};
    // A folder that took the name since it was added is never taken away.
    if (placed && entry.Existed && ::fstatat(FPrivate, staged, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        Swap(FPrivate, staged, FDir, name);
        placed = false;
        error = EISDIR;
    }
    if (placed && ::fstat(fd, &st) == 0) entry.PlacedAs = st;
    ::close(fd);
    errno = error;
    return placed;
}

// Whether the name of entry still holds its new file as it was placed.
bool TFileSetAside::HoldsPlaced(const TEntry& entry) const {
    struct stat st {};
    return ::fstatat(FDir, entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == entry.PlacedAs.st_dev &&
           st.st_ino == entry.PlacedAs.st_ino && st.st_ctim.tv_sec == entry.PlacedAs.st_ctim.tv_sec &&
           st.st_ctim.tv_nsec == entry.PlacedAs.st_ctim.tv_nsec;
}

// Gives the name of a placed entry its earlier file (or none) back, where it still holds the new file
// as placed: what another program wrote there meanwhile stays, and the earlier file with the private
// folder. The move is checked too: a file that came to the name between the look and the move goes
// back there. Whether it was put back.
bool TFileSetAside::PutBack(const TEntry& entry) {
    const char* staged = entry.Staged.c_str();
    const char* name = entry.Name.c_str();
    if (!HoldsPlaced(entry)) return false;
    const auto move = [&] { return entry.Existed ? Swap(FPrivate, staged, FDir, name) : RenameNew(FDir, name, FPrivate, staged); };
    if (!move()) return false;
    struct stat st {};
    if (::fstatat(FPrivate, staged, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == entry.PlacedAs.st_ino) return true;
    if (entry.Existed) Swap(FPrivate, staged, FDir, name);
    else RenameNew(FPrivate, staged, FDir, name);
    return false;
}

bool TFileSetAside::PlaceAll() {
    for (size_t i = 0; i < FEntries.size(); ++i) {
        TEntry& entry = FEntries[i];
        if (entry.Placed) continue;
        if (FileSetPlacingHook) FileSetPlacingHook(i);
        if (!Place(entry)) {
            const int error = errno;
            PutBackAll();
            return Fail(PathOf(entry.Name), error);
        }
        entry.Placed = true;
    }
    return true;
}

void TFileSetAside::PutBackAll() {
    for (size_t i = FEntries.size(); i-- > 0;) {
        if (FEntries[i].Placed && PutBack(FEntries[i])) FEntries[i].Placed = false;
    }
}

int TFileSetAside::FlushFile(TEntry& entry) {
    const int fd = ::openat(FPrivate, entry.Staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat earlier {};
    earlier.st_mode = entry.Mode;
    earlier.st_uid = entry.Owner;
    earlier.st_gid = entry.Group;
    int error = entry.KeepsAttributes ? KeepAttributes(fd, earlier) : 0;
    if (error == 0 && entry.KeepsAttributes) {
        // A set is never written in place: it says what a new file cannot keep.
        const std::string notKept = KeepExtendedAttributes(PathIn(FDir, entry.Name), fd);
        if (!notKept.empty()) TellNotice(PathOf(entry.Name) + ": the new file does not keep " + notKept);
    }
    if (error == 0) error = HashOf(fd, entry.Hash);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    return error;
}

// Each file is flushed on its own (its write-back began when it was closed): a flush of the whole disk
// would wait for every other program's unwritten data too. One flush after another would wait for the
// disk each time, so a few go side by side, which the disk takes together. A flusher that may open no
// more files stops and leaves its file to those after it, so that under a low limit of open files
// fewer go at once, and at the end one after the other.
bool TFileSetAside::FlushFiles() {
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<size_t> deferred;
    size_t failed = FEntries.size();
    int failure = 0;
    const auto record = [&](size_t i, int error) {
        const std::lock_guard guard(lock);
        if (i < failed) {
            failed = i;
            failure = error;
        }
    };
    const auto flush = [&] {
        for (size_t i; (i = next++) < FEntries.size();) {
            const int error = FlushFile(FEntries[i]);
            if (error == EMFILE || error == ENFILE) {
                const std::lock_guard guard(lock);
                deferred.push_back(i);
                return;
            }
            if (error != 0) record(i, error);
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
    for (size_t i = next.load(); i < FEntries.size(); ++i) deferred.push_back(i);
    for (const size_t i : deferred) {
        const int error = FlushFile(FEntries[i]);
        if (error != 0) record(i, error);
    }
    return failed == FEntries.size() || Fail(PathOf(FEntries[failed].Name), failure);
}

bool TFileSetAside::WriteList() {
    std::vector<TSetListed> files;
    for (const TEntry& entry : FEntries) {
        struct stat st {};
        if (::fstatat(FPrivate, entry.Staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(PathOf(entry.Name), errno);
        files.push_back({entry.Name, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec,
                         static_cast<uint64_t>(st.st_size), entry.Hash});
    }
    const int error = WriteSetList(FPrivate, &files);
    if (error != 0) return Fail(FDirName, error);
    FListed = std::move(files);
    return true;
}

bool TFileSetAside::Commit() {
    if (FPhase == TPhase::Committed) return true;
    if (FPhase != TPhase::Open) return FPhase == TPhase::Failed ? false : Fail(FDirName, EBADF);
    if (!CloseCurrent() || !FlushFiles() || !WriteList() || !PlaceAll()) return false;
    const int flushError = FlushFolder(FDir, FPrivate);
    // What the files replaced is not needed any more, which the list's end says first.
    EndSetList(FPrivate);
    FListed.clear();
    if (FileSetPlacingHook) FileSetPlacingHook(FEntries.size());
    for (const TEntry& entry : FEntries) TellWritten(PathOf(entry.Name));
    RemovePrivateContent(FDir, FPrivateName.c_str(), FPrivate);
    CloseHandle(FPrivate);
    // Every file is in place; a folder that could not be flushed says that it may not last.
    if (flushError != 0) return Fail(FDirName, flushError);
    FPhase = TPhase::Committed;
    return true;
}
