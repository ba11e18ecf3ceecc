// Package archives: the unpacker opens any file as a ZIP archive and extracts what it holds flat into
// its folder (see unpacking.h).
#include <filesystem>

#include "fuzz/fuzzing.h"
#include "fuzz/unpacking.h"
#include "unpacker/zipextract.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = fs::path(FuzzFolder()) / "unpacker";
    const fs::path target = root / "target";
    fs::remove_all(root);
    fs::create_directories(target);
    const std::string archive = FuzzWriteFile("unpacker/package.zip", FuzzText(data, size));
    TZipExtractor::EntryFileName(FuzzText(data, size));
    FuzzUnpack(root, archive, target);
    return 0;
}
