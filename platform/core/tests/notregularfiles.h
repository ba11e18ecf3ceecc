#pragma once
// What a reader of a user's file must refuse by name, without waiting for a writer or reading without
// end: a pipe without writer, a link to an endless device, and a file beyond the reader's bound, made
// sparse so that it costs no disk and no time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/exception.h"

// Each makes its file at Name and answers Name, or "" when it could not.
inline std::string MakePipe(const std::string& Name) { return ::mkfifo(Name.c_str(), 0600) == 0 ? Name : ""; }

inline std::string MakeDeviceLink(const std::string& Name) {
    return ::symlink("/dev/zero", Name.c_str()) == 0 ? Name : "";
}

inline std::string MakeSparseFile(const std::string& Name, off_t Size) {
    const int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "";
    const bool sized = ::ftruncate(fd, Size) == 0;
    ::close(fd);
    return sized ? Name : "";
}

// One of the files a reader refuses, and the refusal's reason.
struct TNotRegularFile {
    std::string File;  // "" when it could not be made
    std::string Why;
};

// A pipe, a link to a device and a sparse file one byte beyond Bound: Base with the endings ".pipe",
// ".zero" and ".big".
inline std::vector<TNotRegularFile> NotRegularFiles(const std::string& Base, size_t Bound) {
    return {{MakePipe(Base + ".pipe"), "It is no regular file"},
            {MakeDeviceLink(Base + ".zero"), "It is no regular file"},
            {MakeSparseFile(Base + ".big", static_cast<off_t>(Bound) + 1),
             "It is larger than " + std::to_string(Bound) + " bytes"}};
}

// The refusal of the EFOpenError open of one of them.
inline std::string RefusalOf(const TNotRegularFile& File) {
    return "Cannot open file \"" + File.File + "\". " + File.Why;
}

// The message of the EFOpenError that Read raised, "" when it raised none.
template <class F>
std::string OpenRefusal(F&& Read) {
    try {
        Read();
    } catch (const EFOpenError& e) {
        return e.Message();
    }
    return "";
}
