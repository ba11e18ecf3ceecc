#include "unpacker/placefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/core/exception.h"

namespace {

[[noreturn]] void CannotWrite(const std::string& Name, const std::string& Reason) {
    throw EInOutError("Cannot write \"" + Name + "\": " + Reason);
}

bool Exists(const std::string& Name) {
    struct stat st;
    return ::lstat(Name.c_str(), &st) == 0;
}

// An unnamed copy of what Name holds, ready to be committed back; raises when it cannot be made.
std::unique_ptr<TFileAside> CopyOf(const std::string& Name) {
    auto copy = std::make_unique<TFileAside>(Name);
    if (!copy->Open()) CannotWrite(Name, copy->Error());
    const int in = OpenFileHandle(Name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (in < 0) CannotWrite(Name, std::strerror(errno));
    char buffer[64 * 1024];
    ssize_t n = 0;
    while ((n = ::read(in, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) copy->SetError(errno);
        if (n < 0 || !copy->Write(buffer, static_cast<size_t>(n))) break;
    }
    ::close(in);
    if (n != 0 || !copy->Prepare()) CannotWrite(Name, copy->Error());
    return copy;
}

}  // namespace

void PlaceFiles(const TPendingFiles& Files) {
    // What each name held before the first file of that name replaces it (nullptr for nothing).
    std::map<std::string, std::unique_ptr<TFileAside>> earlier;
    for (const auto& f : Files) {
        if (!earlier.contains(f->FileName()))
            earlier[f->FileName()] = Exists(f->FileName()) ? CopyOf(f->FileName()) : nullptr;
    }
    std::vector<std::string> placed;
    for (const auto& f : Files) {
        if (f->Commit()) {
            placed.push_back(f->FileName());
            continue;
        }
        // Newest first, so that of two files of one name the first one's predecessor comes back last.
        for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
            const std::unique_ptr<TFileAside>& before = earlier[*p];
            if (!before) ::unlink(p->c_str());
            else if (before->Handle() >= 0) before->Commit();
        }
        CannotWrite(f->FileName(), f->Error());
    }
}
