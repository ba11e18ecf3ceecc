#include "platform/core/fileutils.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

fs::path ToPath(std::string_view name) { return fs::path(NormalizePathDelimiters(name)); }

// Position just after the last delimiter, 0 when there is none.
size_t NameStart(std::string_view fileName) {
    for (size_t i = fileName.size(); i > 0; --i) {
        if (IsPathDelimiter(fileName[i - 1])) return i;
    }
    return 0;
}

// Position of the extension's dot, or npos.
size_t ExtStart(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && dot >= NameStart(fileName) ? dot : std::string_view::npos;
}

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool Match(std::string_view name, std::string_view mask) {
    // Iterative wildcard match with one back-tracking point for the last "*".
    size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || FoldCase(mask[m]) == FoldCase(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::vector<std::string> CommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

std::string NormalizePathDelimiters(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string ExtractFilePath(std::string_view fileName) {
    return NormalizePathDelimiters(fileName.substr(0, NameStart(fileName)));
}

std::string ExtractFileDir(std::string_view fileName) {
    size_t start = NameStart(fileName);
    if (start == 0) return std::string();
    // The root keeps its delimiter; other folders lose it.
    return NormalizePathDelimiters(fileName.substr(0, start == 1 ? 1 : start - 1));
}

std::string ExtractFileName(std::string_view fileName) { return std::string(fileName.substr(NameStart(fileName))); }

std::string ExtractFileExt(std::string_view fileName) {
    size_t dot = ExtStart(fileName);
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
    size_t dot = ExtStart(fileName);
    return NormalizePathDelimiters(fileName.substr(0, dot)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out = NormalizePathDelimiters(path);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out = NormalizePathDelimiters(path);
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string ExpandFileName(std::string_view fileName) {
    std::string name = NormalizePathDelimiters(fileName);
    if (name.empty() || name[0] != '/') name = IncludeTrailingPathDelimiter(GetCurrentDir()) + name;
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    if (out.empty() || (!name.empty() && name.back() == '/' && out.back() != '/')) out += '/';
    return out;
}

bool FileExists(std::string_view fileName) {
    std::error_code ec;
    fs::file_status st = fs::status(ToPath(fileName), ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(std::string_view dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_directory(ToPath(dir), ec);
}

bool ForceDirectories(std::string_view dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    fs::create_directories(ToPath(ExcludeTrailingPathDelimiter(dir)), ec);
    return DirectoryExists(dir);
}

bool CreateDir(std::string_view dir) {
    std::error_code ec;
    return !dir.empty() && fs::create_directory(ToPath(ExcludeTrailingPathDelimiter(dir)), ec) && !ec;
}

bool RemoveDir(std::string_view dir) {
    std::error_code ec;
    return DirectoryExists(dir) && fs::remove(ToPath(ExcludeTrailingPathDelimiter(dir)), ec) && !ec;
}

bool DeleteFile(std::string_view fileName) {
    std::error_code ec;
    return FileExists(fileName) && fs::remove(ToPath(fileName), ec) && !ec;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
    std::string from = NormalizePathDelimiters(oldName);
    std::string to = NormalizePathDelimiters(newName);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without no-replace renames: check first, then rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(fs::path(to), ec))) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyFile(std::string_view source, std::string_view dest, bool failIfExists) {
    if (!FileExists(source)) return false;
    std::error_code ec;
    fs::copy_options options = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
    return fs::copy_file(ToPath(source), ToPath(dest), options, ec) && !ec;
}

int OpenFileHandle(std::string_view fileName, int flags, unsigned mode) {
    return ::open(NormalizePathDelimiters(fileName).c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

namespace {
// A temporary's name: hidden, the target's name, six random characters and a fixed ending, within the
// longest name a folder takes.
constexpr std::string_view AsideEnd = ".aside";
constexpr size_t RandomPart = 6;
constexpr size_t NameMax = 255;
// The mark of a temporary this writer made: an extended attribute holding the target's name. A file
// without it (a user's, or one on a file system without such attributes) is never taken for a leftover.
constexpr const char* AsideMark = "user.fileaside.target";
constexpr int MaxLinks = 40;

std::string AsidePrefix(const std::string& baseName) {
    const size_t room = NameMax - 2 - RandomPart - AsideEnd.size();
    return "." + baseName.substr(0, room) + ".";
}

bool IsAsideName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + RandomPart + AsideEnd.size() || !name.starts_with(prefix) ||
        !name.ends_with(AsideEnd))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(AsideEnd.size()),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::string NewAsideName(const std::string& baseName) {
    static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, Letters.size() - 1);
    std::string name = AsidePrefix(baseName);
    for (size_t i = 0; i < RandomPart; ++i) name += Letters[pick(random)];
    return name + std::string(AsideEnd);
}

std::string SystemReason(int errorNumber) {
    char buffer[256];
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

void CloseHandle(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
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

// Whether fd, open on a temporary, carries the mark for baseName.
bool CarriesMark(int fd, const std::string& baseName) {
    std::string value(baseName.size() + 1, '\0');
    const ssize_t n = ::fgetxattr(fd, AsideMark, value.data(), value.size());
    return n == static_cast<ssize_t>(baseName.size()) && value.compare(0, baseName.size(), baseName) == 0;
}

// Removes the temporaries of baseName that earlier saves left in the folder dir when killed: a name of
// the pattern on a regular file of this user with one link, carrying the mark, whose writer no longer
// holds its lock. Anything else is left alone.
void RemoveLeftovers(int dir, const std::string& baseName) {
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    const std::string prefix = AsidePrefix(baseName);
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (!IsAsideName(name, prefix)) continue;
        int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {}, now {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            CarriesMark(fd, baseName) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            ::unlinkat(dir, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(list);
}

bool LockHandle(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// A temporary unnamed file can be linked in through its entry under /proc.
std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
}  // namespace

TFileAside::TFileAside(std::string_view fileName) : FFileName(NormalizePathDelimiters(fileName)) {}

TFileAside::~TFileAside() {
    if (!FTempName.empty()) ::unlinkat(FDir, FTempName.c_str(), 0);
    CloseHandle(FFd);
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
    struct stat earlier {};
    const bool existing = ::lstat(FTarget.c_str(), &earlier) == 0;
    if (existing && S_ISDIR(earlier.st_mode)) return Fail(EISDIR);
    if (existing && !S_ISREG(earlier.st_mode)) {
        FError = "Not a regular file";
        return false;
    }
    if (FBaseName.empty()) return Fail(ENOENT);
    const std::string dir = ExtractFileDir(FTarget);
    const char* dirName = dir.empty() ? "." : dir.c_str();
    FDir = ::open(dirName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0) FDir = ::open(dirName, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0) return Fail(errno);
    RemoveLeftovers(FDir, FBaseName);
    if (!CreateTemporary(existing)) {
        const int error = errno;
        const bool unwritableFolder = error == EACCES || error == EPERM || error == EROFS;
        return existing && unwritableFolder ? OpenInPlace() : Fail(error);
    }
    // The lock comes before the mark, so no other save ever takes a temporary in use for a leftover.
    if (!LockHandle(FFd)) return Fail(errno);
    ::fsetxattr(FFd, AsideMark, FBaseName.data(), FBaseName.size(), 0);
    return !existing || KeepAttributes(earlier);
}

// An unnamed temporary where the file system has them, else a named one. An existing target's
// temporary starts private; its mode follows in KeepAttributes. False with errno set.
bool TFileAside::CreateTemporary(bool existing) {
    const unsigned createMode = existing ? 0600 : 0666;
    FFd = ::openat(FDir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(createMode));
    const bool unnamed = FFd >= 0;
    if (unnamed && ::access(ProcName(FFd).c_str(), F_OK) != 0) {
        CloseHandle(FFd);
    } else if (unnamed) {
        FKind = TKind::Unnamed;
        return true;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    if (!CreateNamed(createMode)) return false;
    FKind = TKind::Named;
    return true;
}

bool TFileAside::CreateNamed(unsigned createMode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewAsideName(FBaseName);
        FFd = ::openat(FDir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       static_cast<mode_t>(createMode));
        if (FFd >= 0) {
            FTempName = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool TFileAside::OpenInPlace() {
    // Read and write where the file allows both, as the temporaries are, so a writer can read back
    // what it wrote (the oscilloscope's stamp of its data file); a file that only may be written is
    // still written.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FFd = ::openat(FDir, FBaseName.c_str(), O_RDWR | flags);
    if (FFd < 0 && errno == EACCES) FFd = ::openat(FDir, FBaseName.c_str(), O_WRONLY | flags);
    if (FFd < 0) return Fail(errno);
    struct stat st {};
    if (::fstat(FFd, &st) != 0) return Fail(errno);
    if (!S_ISREG(st.st_mode)) {
        FError = "Not a regular file";
        return false;
    }
    if (::ftruncate(FFd, 0) != 0) return Fail(errno);
    FKind = TKind::InPlace;
    return true;
}

bool TFileAside::KeepAttributes(const struct stat& earlier) {
    struct stat now {};
    if (::fstat(FFd, &now) != 0) return Fail(errno);
    // Only a privileged process may give a file away; a group change the process may not make is
    // skipped as a plain rewrite would keep the group anyway.
    if ((now.st_uid != earlier.st_uid || now.st_gid != earlier.st_gid) &&
        ::fchown(FFd, earlier.st_uid, earlier.st_gid) != 0)
        ::fchown(FFd, static_cast<uid_t>(-1), earlier.st_gid);
    if (::fchmod(FFd, earlier.st_mode & 07777) != 0) return Fail(errno);
    return true;
}

bool TFileAside::Write(const void* data, size_t size) {
    if (FFd < 0) return Fail(EBADF);
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(FFd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetError(n < 0 ? errno : ENOSPC);
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TFileAside::Write(std::string_view text) { return Write(text.data(), text.size()); }

bool TFileAside::Prepare() {
    if (FFd < 0) return Fail(EBADF);
    // A write that failed (also one whose caller went on, as a stream library may) makes the content
    // incomplete: it is never installed.
    if (FWriteFailed) return false;
    if (FPrepared) return true;
    if (::fsync(FFd) != 0) return Fail(errno);
    FPrepared = true;
    return true;
}

bool TFileAside::LinkUnnamed() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewAsideName(FBaseName);
        if (::linkat(AT_FDCWD, ProcName(FFd).c_str(), FDir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            FTempName = name;
            return true;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

bool TFileAside::Commit() {
    if (FCommitted) return true;
    if (!Prepare()) return false;
    if (FKind == TKind::Unnamed && !LinkUnnamed()) return false;
    if (FKind != TKind::InPlace) {
        if (::renameat(FDir, FTempName.c_str(), FDir, FBaseName.c_str()) != 0) return Fail(errno);
        FTempName.clear();
        ::fremovexattr(FFd, AsideMark);
    }
    CloseHandle(FFd);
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

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask == "*.*") return true;
    return Match(name, mask);
}

std::vector<std::string> FindFiles(std::string_view dir, std::string_view mask) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(ToPath(dir.empty() ? std::string_view(".") : dir), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (MatchesMask(name, mask)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string GetCurrentDir() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

bool SetCurrentDir(std::string_view dir) {
    std::error_code ec;
    fs::current_path(ToPath(dir), ec);
    return !ec;
}

std::string ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ExecutableDir() { return ExtractFilePath(ExecutablePath()); }

std::string GetTempDir() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    return IncludeTrailingPathDelimiter(dir);
}

std::string ParamStr(int index) {
    if (index == 0) return ExecutablePath();
    std::vector<std::string> args = CommandLine();
    return index > 0 && static_cast<size_t>(index) < args.size() ? args[index] : std::string();
}

int ParamCount() {
    size_t n = CommandLine().size();
    return n > 0 ? static_cast<int>(n - 1) : 0;
}
