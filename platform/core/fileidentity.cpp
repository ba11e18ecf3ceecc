/*
 * Asks stat, which follows links, about the name first, and about its folder only when that fails
 * with ENOENT.
 */
#include "platform/core/fileidentity.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/fileutils.h"

std::optional<TFileIdentity> FileIdentity(std::string_view fileName) {
    const std::string name = NormalizePathDelimiters(fileName);
    struct stat st{};
    if (::stat(name.c_str(), &st) == 0) return TFileIdentity{st.st_dev, st.st_ino, ""};
    // A symbolic link to nothing goes on too, and is known by its own name in its folder.
    if (errno != ENOENT) return std::nullopt;
    const std::string folder = ExtractFilePath(name);
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino, ExtractFileName(name)};
}

std::optional<TFileIdentity> FileIdentity(int handle) {
    struct stat st{};
    if (::fstat(handle, &st) != 0) return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino, ""};
}
