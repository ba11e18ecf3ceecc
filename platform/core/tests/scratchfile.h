#pragma once
// Where a test's files go: a folder of this process's own under the temporary folder, which goes when
// the process ends, so two runs of the tests side by side (a developer's beside the suite's) never
// write or read each other's files.
#include <unistd.h>

#include <atomic>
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

// A fresh, empty folder in the process's folder, named after Name and unlike any other made in the
// process, which goes with everything in it when the object goes. Like a folder of mkdtemp, only its
// owner may enter it.
class TScratchFolder {
public:
    explicit TScratchFolder(const std::string& Name = "folder") {
        static std::atomic<unsigned> made{0};
        FPath = ScratchFile(Name + "." + std::to_string(++made)) + "/";
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
        std::filesystem::create_directories(FPath);
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all);
    }
    // A folder the test closed to its owner is opened again first, so that it can go.
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    // The folder's name, with the trailing "/", and without it.
    const std::string& Path() const { return FPath; }
    std::string Dir() const { return FPath.substr(0, FPath.size() - 1); }
    std::string File(const std::string& Name) const { return FPath + Name; }
    std::string operator/(const std::string& Name) const { return File(Name); }

private:
    std::string FPath;
};
