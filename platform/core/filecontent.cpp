#include "platform/core/filecontent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/exception.h"
#include "platform/core/fileutils.h"

namespace {

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
    throw EFOpenError("Cannot open file \"" + name + "\". " + why);
}

std::string TooLarge(size_t maxSize) { return "It is larger than " + std::to_string(maxSize) + " bytes"; }

class TDescriptor {
public:
    explicit TDescriptor(int fd) : FFd(fd) {}
    ~TDescriptor() { ::close(FFd); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

bool ReadFileContent(std::string_view fileName, std::string& content, size_t maxSize) {
    const std::string name = NormalizePathDelimiters(fileName);
    // Looked at before it is opened, so that no device is opened at all; a pipe put in its place
    // meanwhile is caught after the open, which does not wait for a writer.
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        if (IsMissing(errno)) return false;
        Refuse(name, std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) Refuse(name, "It is no regular file");
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (IsMissing(errno)) return false;
        Refuse(name, std::strerror(errno));
    }
    const TDescriptor file(fd);
    if (::fstat(file.Fd(), &st) != 0) Refuse(name, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) Refuse(name, "It is no regular file");
    if (static_cast<unsigned long long>(st.st_size) > maxSize) Refuse(name, TooLarge(maxSize));
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.Fd(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Refuse(name, std::strerror(errno));
        }
        if (n == 0) break;
        // A file that grows while it is read counts with what it has become.
        if (static_cast<size_t>(n) > maxSize - text.size()) Refuse(name, TooLarge(maxSize));
        text.append(buffer, static_cast<size_t>(n));
    }
    content = std::move(text);
    return true;
}
