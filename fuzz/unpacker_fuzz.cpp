// Package archives: the unpacker opens any file as a ZIP archive and extracts what it holds flat into
// its folder, and nothing else: no file outside it, no folder or link inside it, nothing at all when it
// refuses the archive.
#include <filesystem>

#include "fuzz/fuzzing.h"
#include "platform/core/exception.h"
#include "unpacker/zipextract.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = fs::path(FuzzFolder()) / "unpacker";
    const fs::path target = root / "target";
    fs::remove_all(root);
    fs::create_directories(target);
    const std::string archive = FuzzWriteFile("unpacker/package.zip", FuzzText(data, size));
    TZipExtractor::EntryFileName(FuzzText(data, size));
    try {
        TZipExtractor zip;
        zip.Open(archive);
        zip.ExtractFiles("*.*", target.string());
        zip.Close();
    } catch (const Exception& e) {
        FuzzRefused(e);
        FuzzCheck(fs::is_empty(target), "a refused archive left a file or a temporary");
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        FuzzCheck(entry.path() == archive || entry.path() == target, "the unpacker wrote beside its folder");
    for (const fs::directory_entry& entry : fs::directory_iterator(target))
        FuzzCheck(entry.is_regular_file() && !entry.is_symlink(), "the unpacker made a folder or a link");
    return 0;
}
