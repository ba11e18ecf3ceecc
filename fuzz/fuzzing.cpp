/*
 * Ends the run with a message when a check fails, cuts raw input into text, and keeps scratch
 * files in one temporary folder. A failed write or a missing folder takes the same abort as a
 * failed check, so a harness does not go on without its file. The folder is made on first use and
 * shared by later calls.
 */
#include "fuzz/fuzzing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/exception.h"

void FuzzFail(std::string_view what) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void FuzzRefused(const Exception& e) { FuzzCheck(!e.Message().empty(), "an error without a message"); }

std::string FuzzText(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

std::vector<std::string> FuzzPieces(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> pieces(count);
    const std::string text = FuzzText(data, size);
    size_t start = 0;
    for (size_t i = 0; i < count && start <= text.size(); ++i) {
        // The last piece takes the rest, zero bytes included: with count 2, the bytes a 0 b 0 c
        // give "a" and "b 0 c".
        const size_t zero = i + 1 < count ? text.find('\0', start) : std::string::npos;
        const size_t end = zero == std::string::npos ? text.size() : zero;
        pieces[i] = text.substr(start, end - start);
        start = end + 1;
    }
    return pieces;
}

namespace {
struct TFolder {
    std::string Path;
    TFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvfuzz.XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
        if (!mkdtemp(pattern.data())) FuzzFail("no temporary folder");
        Path = pattern;
    }
    ~TFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};
}  // namespace

const std::string& FuzzFolder() {
    static const TFolder folder;
    return folder.Path;
}

std::string FuzzWriteFile(const std::string& name, std::string_view bytes) {
    const std::string path = FuzzFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers those
    // too.
    if (!out.flush()) FuzzFail("cannot write " + path);
    return path;
}
