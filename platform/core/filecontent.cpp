#include "platform/core/filecontent.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/asidesteps.h"
#include "platform/core/exception.h"
#include "platform/core/fileutils.h"

namespace {

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
    throw EFOpenError("Cannot open file \"" + name + "\". " + why);
}

[[noreturn]] void RefuseTooLarge(const std::string& name, size_t maxSize) {
    Refuse(name, "It is larger than " + std::to_string(maxSize) + " bytes");
}

bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

TRegularFile::TRegularFile(std::string_view fileName, size_t maxSize)
    : FName(NormalizePathDelimiters(fileName)), FMaxSize(maxSize) {
    // Looked at before it is opened, so that no device is opened at all; a pipe put in its place
    // meanwhile is caught after the open, which does not wait for a writer.
    struct stat st {};
    if (::stat(FName.c_str(), &st) != 0) {
        if (IsMissing(errno)) return;
        Refuse(FName, std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) Refuse(FName, "It is no regular file");
    const int fd = ::open(FName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (IsMissing(errno)) return;
        Refuse(FName, std::strerror(errno));
    }
    FFd = fd;
    // The descriptor is ours from here: the destructor does not run for a constructor that raises.
    try {
        if (::fstat(FFd, &st) != 0) Refuse(FName, std::strerror(errno));
        if (!S_ISREG(st.st_mode)) Refuse(FName, "It is no regular file");
        if (static_cast<unsigned long long>(st.st_size) > maxSize) RefuseTooLarge(FName, maxSize);
        // Reads block as a regular file's always do; only the open had to be kept from waiting.
        const int flags = ::fcntl(FFd, F_GETFL);
        if (flags < 0 || ::fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK) != 0) Refuse(FName, std::strerror(errno));
    } catch (...) {
        ::close(FFd);
        throw;
    }
    FSize = static_cast<uint64_t>(st.st_size);
}

TRegularFile::~TRegularFile() {
    if (FFd >= 0) ::close(FFd);
}

bool TRegularFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (FFd < 0 || offset > FSize || count > FSize - offset) return false;
    auto* p = static_cast<char*>(buffer);
    for (size_t done = 0; done < count;) {
        const ssize_t n = ::pread(FFd, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string TRegularFile::ReadToEnd() const {
    std::string text;
    if (FFd < 0) return text;
    text.reserve(static_cast<size_t>(FSize));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Refuse(FName, std::strerror(errno));
        }
        if (n == 0) break;
        // A file that grows while it is read counts with what it has become.
        if (static_cast<size_t>(n) > FMaxSize - text.size()) RefuseTooLarge(FName, FMaxSize);
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

bool ReadFileContent(std::string_view fileName, std::string& content, size_t maxSize) {
    const TRegularFile file(fileName, maxSize);
    if (!file.Opened()) return false;
    // Shared with other readers, the lock waits for a save in place of the file, which holds it until
    // the new content is whole (told once); a file system without locks is read as it is.
    if (::flock(file.Handle(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        aside_detail::TellNotice(file.FileName() + ": the read waits for the file, which a save holds");
        aside_detail::LockHandle(file.Handle(), LOCK_SH);
    }
    // One killed while it wrote its tail leaves a mark that proves nothing over a file that may hold
    // part of the new content past the earlier: refused with what the user can do, never guessed at.
    const off_t cutShort = aside_detail::UnprovenEarlierSize(file.Handle());
    if (cutShort >= 0) {
        const std::string size = std::to_string(cutShort), quoted = "\"" + file.FileName() + "\"";
        Refuse(file.FileName(), "A save into it was cut short: its earlier content is its first " + size +
                                    " bytes, perhaps followed by part of the new. If it has not been written since, "
                                    "cut it back to them (truncate -s " + size + " " + quoted +
                                    "); if it has, remove the save's mark (setfattr -x user.fileaside.earlier-size " +
                                    quoted + ")");
    }
    content = file.ReadToEnd();
    // A save in place killed once it made its room leaves the earlier content whole before its tail or
    // its room: what is read is the earlier content, where the file is still as that save left it.
    const off_t earlier = aside_detail::ProvenEarlierSize(file.Handle());
    if (earlier >= 0 && static_cast<size_t>(earlier) < content.size()) content.resize(static_cast<size_t>(earlier));
    return true;
}

std::string MissingFileReason(std::string_view fileName) {
    const std::string name = NormalizePathDelimiters(fileName);
    struct stat st {};
    std::string reason = std::strerror(::stat(name.c_str(), &st) == 0 ? ENOENT : errno);
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(name, ec);
        if (!ec) reason += " (a symbolic link to \"" + target.string() + "\")";
    }
    return reason;
}

std::string ReadExistingFileContent(std::string_view fileName, size_t maxSize) {
    std::string content;
    if (!ReadFileContent(fileName, content, maxSize)) Refuse(std::string(fileName), MissingFileReason(fileName));
    return content;
}
