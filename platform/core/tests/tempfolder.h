#pragma once
// A fresh folder under the temp folder for a test's files, removed with everything in it at the end,
// and whole-file reads and writes by name.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/fileutils.h"

class TempFolder {
public:
    TempFolder() {
        std::string pattern = GetTempDir() + "fileutils_test_XXXXXX";
        FPath = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

inline void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

inline std::string ReadFile(const std::string& name) {
    std::ifstream in(name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
