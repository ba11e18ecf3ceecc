#include "platform/core/filesetaside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/asideleftovers.h"
#include "platform/core/asidesteps.h"
#include "platform/core/exception.h"
#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"

using namespace aside_detail;

std::function<void(size_t file)> FileSetPlacingHook;

namespace {
// In a set's private folder beside its files (named by their numbers): the list of them, there once
// they are all on the disk and about to be put in place.
constexpr const char* ListName = "list";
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
    FPhase = TPhase::Failed;
    return false;
}

bool TFileSetAside::Open() {
    if (FPhase != TPhase::Closed) return Fail(FDirName, EBUSY);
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
    if (FPhase == TPhase::Committed) return true;
    if (FPhase != TPhase::Open) return FPhase == TPhase::Failed ? false : Fail(FDirName, EBADF);
    if (!CloseCurrent() || !FlushFiles() || !WriteList() || !PlaceAll()) return false;
    FPhase = TPhase::Committed;
    ::fsync(FDir);
    for (const TEntry& entry : FEntries) TellWritten(PathOf(entry.Name));
    // What the files replaced is not needed any more.
    RemovePrivateContent(FDir, FPrivateName.c_str(), FPrivate);
    CloseHandle(FPrivate);
    return true;
}

// The placing a kill cut short had every file read whole and on the disk: it is completed, or put back
// where a file can no longer take its name. Then the private folder goes.
void aside_detail::ResolveLeftoverSet(int dir, const char* name, int privateFd) {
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
