#pragma once
// What the harnesses of package archives check of an extraction: the unpacker extracts what an archive
// holds flat into its folder, and nothing else: no file outside it, no folder or link inside it,
// nothing at all when it refuses the archive.
#include <filesystem>
#include <string>

#include "fuzz/fuzzing.h"
#include "platform/core/exception.h"
#include "unpacker/zipextract.h"

// Extracts Archive (a file in Root) into Root's empty folder Target; answers whether the archive was
// taken.
inline bool FuzzUnpack(const std::filesystem::path& Root, const std::string& Archive,
                       const std::filesystem::path& Target) {
    namespace fs = std::filesystem;
    bool taken = true;
    try {
        TZipExtractor zip;
        zip.Open(Archive);
        zip.ExtractFiles("*.*", Target.string());
        zip.Close();
    } catch (const Exception& e) {
        FuzzRefused(e);
        FuzzCheck(fs::is_empty(Target), "a refused archive left a file or a temporary");
        taken = false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(Root))
        FuzzCheck(entry.path() == Archive || entry.path() == Target, "the unpacker wrote beside its folder");
    for (const fs::directory_entry& entry : fs::directory_iterator(Target))
        FuzzCheck(entry.is_regular_file() && !entry.is_symlink(), "the unpacker made a folder or a link");
    return taken;
}
