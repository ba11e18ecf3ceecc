#include "platform/core/asideleftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>

#include "platform/core/asidesteps.h"

namespace aside_detail {
namespace {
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
}  // namespace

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

namespace {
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
}  // namespace aside_detail
