/*
 * Cuts and joins file names as text, and wraps the file system calls that take them. Names are
 * brought to forward slashes before they reach the system, so a backslash separates folders here
 * and cannot be part of a name. The text helpers rest on NameStart and ExtStart and never look at
 * the disk. What does touch it reports failure by its result, through error codes or errno. The
 * command line comes from /proc, so main has nothing to hand over.
 */
#include "platform/core/fileutils.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

fs::path ToPath(std::string_view name) { return fs::path(NormalizePathDelimiters(name)); }

// Position just after the last delimiter, 0 when there is none.
size_t NameStart(std::string_view fileName) {
    // The index runs one past the character looked at, so the unsigned counter ends at 0 without
    // wrapping: "a/b.txt" gives 2.
    for (size_t i = fileName.size(); i > 0; --i) {
        if (IsPathDelimiter(fileName[i - 1])) return i;
    }
    return 0;
}

// Position of the extension's dot, or npos.
size_t ExtStart(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    // A dot before the name belongs to a folder: in "a.d/file" it is at 1 and the name starts at
    // 4, so there is no extension. A leading dot counts, so ".profile" is all extension.
    return dot != std::string_view::npos && dot >= NameStart(fileName) ? dot : std::string_view::npos;
}

// Folds ASCII letters only; the bytes of UTF-8 letters compare as they are.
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
            // The last star takes one more character and the rest of the mask is tried again. With
            // "aab" and "*ab", the star first takes nothing and "b" fails against the second "a";
            // it then takes one "a" and "ab" fits.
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
    // Each argument ends with a zero byte, so an empty one in the middle is kept, and the last
    // zero byte adds none.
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
    // The delimiter stays, so the result and ExtractFileName join up again without one being
    // added: "a/b.txt" gives "a/".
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
    // Without an extension dot is npos and substr takes the whole name, so the new one is simply
    // appended. It has to bring its own dot.
    return NormalizePathDelimiters(fileName.substr(0, dot)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out = NormalizePathDelimiters(path);
    // An empty path becomes "/", the root, so a caller that means the current folder by it must
    // test for that first.
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out = NormalizePathDelimiters(path);
    // The length test keeps the root from becoming empty. Just one delimiter goes: "a//" gives
    // "a/".
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Works on the text alone, so links are not resolved and the file need not exist.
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
            // A ".." above the root is dropped: "/a/../../b" gives "/b".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    // With no parts left the result is the root; otherwise a delimiter that ended the name is
    // kept, as in "/a/./b/" to "/a/b/".
    if (out.empty() || (!name.empty() && name.back() == '/' && out.back() != '/')) out += '/';
    return out;
}

bool FileExists(std::string_view fileName) {
    std::error_code ec;
    fs::file_status st = fs::status(ToPath(fileName), ec);
    // The status follows links, so a link to nothing does not count as a file, while a device or a
    // pipe does.
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(std::string_view dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_directory(ToPath(dir), ec);
}

bool ForceDirectories(std::string_view dir, std::string* why) {
    if (dir.empty()) {
        if (why) *why = "no folder named";
        return false;
    }
    std::error_code ec;
    fs::create_directories(ToPath(ExcludeTrailingPathDelimiter(dir)), ec);
    // What is there afterwards decides, so a folder that already existed is a success.
    if (DirectoryExists(dir)) return true;
    // A name that is there but no folder gives no error of its own.
    if (why) *why = ec ? ec.message() : std::make_error_code(std::errc::file_exists).message();
    return false;
}

bool CreateDir(std::string_view dir) {
    std::error_code ec;
    // create_directory answers false for a folder already there, so unlike ForceDirectories this
    // fails then.
    return !dir.empty() && fs::create_directory(ToPath(ExcludeTrailingPathDelimiter(dir)), ec) && !ec;
}

bool RemoveDir(std::string_view dir) {
    std::error_code ec;
    // Only an empty folder goes; remove does not delete what is inside.
    return DirectoryExists(dir) && fs::remove(ToPath(ExcludeTrailingPathDelimiter(dir)), ec) && !ec;
}

bool DeleteFile(std::string_view fileName) {
    std::error_code ec;
    // FileExists comes first because remove would take an empty folder as well.
    return FileExists(fileName) && fs::remove(ToPath(fileName), ec) && !ec;
}

bool RenameFile(std::string_view oldName, std::string_view newName, std::string* why) {
    std::string from = NormalizePathDelimiters(oldName);
    std::string to = NormalizePathDelimiters(newName);
    const auto failed = [why](int error) {
        if (why) *why = std::error_code(error, std::generic_category()).message();
        return false;
    };
    // The kernel checks and renames in one step, so a file that appears at the new name is not
    // overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return failed(errno);
    // A file system without no-replace renames: check first, then rename.
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link to nothing counts as taken.
    if (fs::exists(fs::symlink_status(fs::path(to), ec))) return failed(EEXIST);
    return ::rename(from.c_str(), to.c_str()) == 0 || failed(errno);
}

bool CopyFile(std::string_view source, std::string_view dest, bool failIfExists) {
    if (!FileExists(source)) return false;
    std::error_code ec;
    fs::copy_options options = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
    return fs::copy_file(ToPath(source), ToPath(dest), options, ec) && !ec;
}

int OpenFileHandle(std::string_view fileName, int flags, unsigned mode) {
    // O_CLOEXEC keeps the descriptor from programs this process starts.
    return ::open(NormalizePathDelimiters(fileName).c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    // Matched literally, this mask would demand a dot and miss names such as "Makefile".
    if (mask == "*.*") return true;
    return Match(name, mask);
}

std::vector<std::string> FindFiles(std::string_view dir, std::string_view mask) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(ToPath(dir.empty() ? std::string_view(".") : dir), ec);
    // A folder that cannot be opened gives an empty list, just as one without matches; an error
    // midway ends the list with the names found so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (MatchesMask(name, mask)) names.push_back(std::move(name));
    }
    // A directory comes in no set order; sorting by bytes makes the result repeatable, capitals
    // before small letters.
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
    // The current folder belongs to the whole process, so relative names in other threads change
    // their meaning too.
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
    // A TMPDIR that is set but empty counts as not set.
    std::string dir = env && *env ? env : "/tmp";
    return IncludeTrailingPathDelimiter(dir);
}

std::string ParamStr(int index) {
    if (index == 0) return ExecutablePath();
    std::vector<std::string> args = CommandLine();
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return index > 0 && static_cast<size_t>(index) < args.size() ? args[index] : std::string();
}

int ParamCount() {
    size_t n = CommandLine().size();
    // The program's own name is not counted, and an unreadable command line gives 0 where the
    // subtraction would wrap.
    return n > 0 ? static_cast<int>(n - 1) : 0;
}
