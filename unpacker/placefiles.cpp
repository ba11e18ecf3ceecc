#include "unpacker/placefiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/exception.h"
#include "platform/core/fileutils.h"

namespace {

[[noreturn]] void CannotWrite(const std::string& Name, int Error) {
    throw EInOutError("Cannot write \"" + Name + "\": " + std::strerror(Error));
}

std::string FolderOf(const std::string& Name) {
    const std::string dir = ExtractFileDir(Name);
    return dir.empty() ? "." : dir;
}

// Why Name cannot take a file (an errno code), or 0. A rename fails on these only after earlier files
// were replaced, so they are found before anything is.
int RefusalOf(const std::string& Name) {
    const long max = ::pathconf(FolderOf(Name).c_str(), _PC_NAME_MAX);
    if (ExtractFileName(Name).size() > static_cast<size_t>(max > 0 ? max : 255)) return ENAMETOOLONG;
    if (DirectoryExists(Name)) return EISDIR;
    return 0;
}

// errno, never 0 after a failure.
int LastError() { return errno != 0 ? errno : EIO; }

bool Exists(const std::string& Name) {
    struct stat st;
    return ::lstat(Name.c_str(), &st) == 0;
}

// Moves the file Name holds to a new name beside it; answers that name, or "" with errno set.
std::string KeepAside(const std::string& Name) {
    std::string aside = IncludeTrailingPathDelimiter(FolderOf(Name)) + ".unbaler-XXXXXX";
    const int fd = ::mkstemp(aside.data());
    if (fd < 0) return "";
    ::close(fd);
    if (std::rename(Name.c_str(), aside.c_str()) == 0) return aside;
    const int error = errno;
    ::unlink(aside.c_str());
    errno = error;
    return "";
}

// A final name that a new file took, with the name of what it held before ("" for nothing).
struct TPlaced {
    std::string FinalName;
    std::string Aside;
};

// Newest first, so that of two files of one name the first one's predecessor comes back last.
void PutBack(const std::vector<TPlaced>& Placed) {
    for (auto p = Placed.rbegin(); p != Placed.rend(); ++p) {
        if (p->Aside.empty()) ::unlink(p->FinalName.c_str());
        else std::rename(p->Aside.c_str(), p->FinalName.c_str());
    }
}

}  // namespace

void PlaceFiles(const std::vector<TPendingFile>& Files) {
    for (const TPendingFile& f : Files) {
        if (const int error = RefusalOf(f.FinalName)) CannotWrite(f.FinalName, error);
    }
    std::vector<TPlaced> placed;
    for (const TPendingFile& f : Files) {
        TPlaced p{f.FinalName, ""};
        int error = 0;
        if (Exists(f.FinalName)) {
            p.Aside = KeepAside(f.FinalName);
            if (p.Aside.empty()) error = LastError();
        }
        // The final name is free now: a file that took it meanwhile is not replaced.
        if (!error && !RenameFile(f.TempName, f.FinalName)) {
            error = LastError();
            if (!p.Aside.empty()) std::rename(p.Aside.c_str(), f.FinalName.c_str());
        }
        if (error) {
            PutBack(placed);
            CannotWrite(f.FinalName, error);
        }
        placed.push_back(p);
    }
    for (const TPlaced& p : placed) {
        if (!p.Aside.empty()) ::unlink(p.Aside.c_str());
    }
}
