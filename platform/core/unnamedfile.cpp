#include "platform/core/unnamedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/core/asidesteps.h"
#include "platform/core/fileutils.h"

using namespace aside_detail;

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
    int lockError = 0;
    fd = CreateNamed(dirFd, baseName, 0600, name, lockError);
    // Without the mark (a file system without extended attributes) a kill would leave a file that no
    // save can tell from a user's once it has content: it has no name from the start, and so cannot be
    // kept.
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
