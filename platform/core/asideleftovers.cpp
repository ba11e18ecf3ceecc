#include "platform/core/asideleftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/core/asidesteps.h"
#include "platform/core/debugout.h"

namespace aside_detail {
namespace {
// Removes a regular file dir/name that a killed save left: of this user, with one link, marked for the
// target its name is made of (or, where a kill came before the mark, empty under a temporary's name),
// and no longer locked by its writer.
void RemoveLeftoverFile(int dir, const char* name) {
    // Looked at before it is opened, so that no device of such a name is ever opened.
    struct stat before {};
    if (::fstatat(dir, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)) return;
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {}, now {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) {
        const std::string target = MarkOf(fd);
        const bool proven = target.empty() ? st.st_size == 0 && IsAnyAsideName(name) : IsAsideName(name, AsidePrefix(target));
        if (proven && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlinkat(dir, name, 0);
    }
    ::close(fd);
}
}  // namespace

namespace {
constexpr std::string_view ListHead = "files saved together\n";
// Where the list is written before it takes its name, so that a list under its name is always whole.
constexpr const char* NewListName = "list.new";
// The list once every file is in place.
constexpr const char* EndName = "done";
constexpr int MaxKeptNames = 1000;

enum class TListState {
    Missing,  // no list
    Foreign,  // not a list of this writer's (nothing of the folder is proven its own)
    Unbegun,  // the head alone: no file was put in place
    Begun,    // the placing may have begun: the files are listed
};

TListState ReadSetList(int privateFd, std::vector<TSetListed>& files) {
    const int fd = ::openat(privateFd, SetListName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? TListState::Missing : TListState::Foreign;
    std::string list;
    char block[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) list.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    if (n < 0 || !std::string_view(list).starts_with(ListHead)) return TListState::Foreign;
    const char* at = list.data() + ListHead.size();
    const char* const end = list.data() + list.size();
    if (at == end) return TListState::Unbegun;
    // A number at at, ended by the character after.
    const auto number = [&](auto& value, char after) {
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == end || *next != after) return false;
        at = next + 1;
        return true;
    };
    size_t count = 0;
    if (!number(count, '\n')) return TListState::Foreign;
    while (at != end) {
        TSetListed file;
        if (!number(file.Inode, ' ') || !number(file.ChangedSeconds, ' ') || !number(file.ChangedNanoseconds, ' ') ||
            !number(file.Size, ' ') || !number(file.Hash, ' '))
            return TListState::Foreign;
        const char* const nameEnd = std::find(at, end, '\0');
        if (nameEnd == end) return TListState::Foreign;
        file.Name.assign(at, nameEnd);
        files.push_back(file);
        at = nameEnd + 1;
    }
    return files.size() == count ? TListState::Begun : TListState::Foreign;
}

bool IsListName(std::string_view name) { return name == SetListName || name == NewListName || name == EndName; }

bool HasEntry(int dir, const char* name) {
    struct stat st {};
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether name in the private folder is still the staged file that the list names: the same inode, not
// changed since (a file that took a freed inode number has a later change time), or, where the folder
// was copied or restored (or the file renamed back), the same size and content.
bool IsListedFile(int privateFd, const std::string& name, const TSetListed& file) {
    struct stat st {};
    if (::fstatat(privateFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_ino == file.Inode && st.st_ctim.tv_sec == file.ChangedSeconds && st.st_ctim.tv_nsec == file.ChangedNanoseconds)
        return true;
    if (static_cast<uint64_t>(st.st_size) != file.Size) return false;
    const int fd = ::openat(privateFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    uint64_t hash = 0;
    const bool same = fd >= 0 && HashOf(fd, hash) == 0 && hash == file.Hash;
    if (fd >= 0) ::close(fd);
    return same;
}

std::string FolderName(int dir) {
    char path[4096];
    const ssize_t n = ::readlink(ProcName(dir).c_str(), path, sizeof path);
    return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n)) + "/" : "";
}

// name cut to at most size bytes, never inside a character.
std::string Shortened(const std::string& name, size_t size) {
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

// Gives what the set moved from name into its private folder (as from) a visible name of its own
// beside name: NAME.earlier, or the first free NAME.earlier.n (a name too long for it cut short before
// the ending), never in place of anything; tells which. Where none can be had, it stays in the private
// folder, and that is told: false then.
bool KeepEarlier(int dir, const char* privateName, int privateFd, const std::string& from, const std::string& name) {
    int error = EEXIST;
    for (int n = 0; n < MaxKeptNames && error == EEXIST; ++n) {
        const std::string ending = n == 0 ? ".earlier" : ".earlier." + std::to_string(n);
        const std::string kept = Shortened(name, NameMax - ending.size()) + ending;
        if (RenameNew(privateFd, from.c_str(), dir, kept.c_str())) {
            TellNotice(FolderName(dir) + name + ": a save of several files was cut short after it replaced this file; "
                       "the earlier file is kept as " + kept);
            return true;
        }
        error = errno;
    }
    TellNotice(FolderName(dir) + name + ": a save of several files was cut short after it replaced this file; the "
               "earlier file could not be given a name (" + SystemReason(error) + "): it stays as " + FolderName(dir) +
               privateName + "/" + from + ", and the next save into the folder tries again");
    return false;
}

// Tells of a private folder that holds files which nothing proves staged or earlier: they stay.
void TellUnproven(int dir, const char* name) {
    TellNotice(FolderName(dir) + name + ": a save of several files that was cut short left files here without a "
               "list that tells them apart; they are left as they are");
}

// Whether the private folder holds nothing but perhaps the head of its list being written: a set killed
// before its list, which has nothing to lose.
bool HoldsNoFile(int privateFd) {
    const int listFd = ::dup(privateFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    ::rewinddir(list);
    bool empty = true;
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view entryName = entry->d_name;
        empty = empty && (entryName == "." || entryName == ".." || entryName == NewListName);
    }
    ::closedir(list);
    return empty;
}

// Resolves the private folder dir/name of a set that a kill left (of this user, no longer locked, held
// as privateFd): only what a list of the writer's proves is acted on, and a folder without one only
// where it holds no file.
void ResolveLeftoverSet(int dir, const char* name, int privateFd) {
    // A completed set whose removal of what its files replaced was cut short.
    if (HasEntry(privateFd, EndName)) {
        RemovePrivateContent(dir, name, privateFd);
        return;
    }
    std::vector<TSetListed> files;
    switch (ReadSetList(privateFd, files)) {
    case TListState::Missing:
        if (!HoldsNoFile(privateFd)) {
            TellUnproven(dir, name);
            return;
        }
        ::unlinkat(privateFd, NewListName, 0);
        ::unlinkat(dir, name, AT_REMOVEDIR);
        return;
    case TListState::Foreign:
        TellUnproven(dir, name);
        return;
    case TListState::Unbegun:
        RemovePrivateContent(dir, name, privateFd);
        return;
    case TListState::Begun:
        ResolveBegunSet(dir, name, privateFd, files);
        return;
    }
}

// Removes the private folder dir/name of a set that a kill left (of this user, no longer locked), once
// the placing that the kill cut short is resolved.
void RemoveLeftoverFolder(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ResolveLeftoverSet(dir, name, fd);
    ::close(fd);
}
}  // namespace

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

int WriteSetList(int privateFd, const std::vector<TSetListed>* files) {
    std::string list(ListHead);
    if (files) {
        list += std::to_string(files->size()) + "\n";
        for (const TSetListed& file : *files)
            list += std::to_string(file.Inode) + " " + std::to_string(file.ChangedSeconds) + " " +
                    std::to_string(file.ChangedNanoseconds) + " " + std::to_string(file.Size) + " " +
                    std::to_string(file.Hash) + " " + file.Name + '\0';
    }
    ::unlinkat(privateFd, NewListName, 0);
    const int fd = ::openat(privateFd, NewListName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : WriteAll(fd, list.data(), list.size());
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(privateFd, NewListName, privateFd, SetListName) != 0) error = errno;
    if (error == 0 && ::fsync(privateFd) != 0) error = errno;
    return error;
}
int EndSetList(int privateFd) { return ::renameat(privateFd, SetListName, privateFd, EndName) == 0 ? 0 : errno; }

// Removes what the private folder holds (only what is no folder: a set keeps files and the links they
// replaced there), its list last, so that a kill meanwhile leaves what proves the rest, and the folder.
void RemovePrivateContent(int dir, const char* name, int privateFd) {
    const int listFd = ::dup(privateFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    ::rewinddir(list);
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != ".." && !IsListName(entryName)) ::unlinkat(privateFd, entry->d_name, 0);
    }
    ::closedir(list);
    for (const char* listName : {NewListName, SetListName, EndName}) ::unlinkat(privateFd, listName, 0);
    ::unlinkat(dir, name, AT_REMOVEDIR);
}

bool ResolveBegunSet(int dir, const char* name, int privateFd, const std::vector<TSetListed>& files) {
    bool resolved = true;
    for (size_t k = 0; k < files.size(); ++k) {
        const TSetListed& file = files[k];
        if (file.Name.empty() || file.Name.find('/') != std::string::npos || file.Name == "." || file.Name == "..")
            continue;
        const std::string staged = std::to_string(k);
        const std::string aside = staged + "~";
        const bool stillStaged = IsListedFile(privateFd, staged, file);
        // Where a swap in three renames was cut short between the earlier file's leaving and the new
        // file's coming, the name, which the save itself left empty, gets its earlier file back (never in
        // place of a file that came since).
        if (HasEntry(privateFd, aside.c_str()) && !(stillStaged && RenameNew(privateFd, aside.c_str(), dir, file.Name.c_str())))
            resolved = KeepEarlier(dir, name, privateFd, aside, file.Name) && resolved;
        if (stillStaged) ::unlinkat(privateFd, staged.c_str(), 0);
        else if (HasEntry(privateFd, staged.c_str()))
            resolved = KeepEarlier(dir, name, privateFd, staged, file.Name) && resolved;
    }
    // The list proves what stays in the folder: it goes only with the last of it.
    if (!resolved) return false;
    ::unlinkat(privateFd, NewListName, 0);
    ::unlinkat(privateFd, SetListName, 0);
    // Gone only once empty: what was not proven the writer's stays in it.
    const bool gone = ::unlinkat(dir, name, AT_REMOVEDIR) == 0;
    FlushFolder(dir, privateFd);
    return gone;
}
}  // namespace aside_detail
