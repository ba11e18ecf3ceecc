#pragma once
// Where a test's files go: a folder of this process's own under the temporary folder, which goes when
// the process ends, so two runs of the tests side by side (a developer's beside the suite's) never
// write or read each other's files.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// The file (or folder) Name in the process's folder, which is made the first time.
inline std::string ScratchFile(const std::string& Name) {
    struct TFolder {
        const std::filesystem::path Path =
            std::filesystem::temp_directory_path() / ("qv_tests_" + std::to_string(::getpid()));
        TFolder() { std::filesystem::create_directories(Path); }
        ~TFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    };
    static const TFolder folder;
    return (folder.Path / Name).string();
}
