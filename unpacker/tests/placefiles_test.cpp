#include "unpacker/placefiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/exception.h"

namespace fs = std::filesystem;

namespace {

// A folder whose files are written and read whole by name.
struct TFolder {
    fs::path Dir = fs::temp_directory_path() / ("placefiles_test_" + std::to_string(::getpid()));
    TFolder() {
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    ~TFolder() { fs::remove_all(Dir); }
    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
    void Write(const std::string& Name, const std::string& Data) const { std::ofstream(Dir / Name, std::ios::binary) << Data; }
    // Every entry with its content ("<folder>" for a folder).
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(Dir)) {
            std::ostringstream s;
            if (e.is_directory()) s << "<folder>";
            else s << std::ifstream(e.path(), std::ios::binary).rdbuf();
            files[e.path().filename().string()] = s.str();
        }
        return files;
    }
    // A pending file: its new content written aside for the final name, ready to be committed.
    std::unique_ptr<TFileAside> Pending(const std::string& Final, const std::string& Data) const {
        auto file = std::make_unique<TFileAside>(Path(Final));
        EXPECT_TRUE(file->Open() && file->Write(Data) && file->Prepare()) << Final << ": " << file->Error();
        return file;
    }
    TPendingFiles PendingFiles(const std::vector<std::pair<std::string, std::string>>& Files) const {
        TPendingFiles pending;
        for (const auto& [final, data] : Files) pending.push_back(Pending(final, data));
        return pending;
    }
};

std::string Error(const TPendingFiles& Files) {
    try {
        PlaceFiles(Files);
    } catch (const EInOutError& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

TEST(PlaceFiles, EveryFileTakesItsNameAndNothingIsLeftAside) {
    TFolder f;
    f.Write("a.txt", "old a");
    const TPendingFiles files = f.PendingFiles({{"a.txt", "new a"}, {"b.txt", "new b"}, {"a.txt", "newer a"}});
    EXPECT_EQ(Error(files), "");
    // Of two files of one name the later one stays.
    EXPECT_EQ(f.Contents(), (std::map<std::string, std::string>{{"a.txt", "newer a"}, {"b.txt", "new b"}}));
}

// A name that can no longer take its file when its turn comes (a folder took it, or the folder went)
// fails with the reason after others were replaced: each of those gets back what it held, with its mode,
// and the new names go again.
TEST(PlaceFiles, ACommitThatStillFailsPutsBackWhatWasReplaced) {
    const struct {
        const char* What;
        bool FolderGone;
        std::string Error;
    } cases[] = {{"a folder took the name", false, "Is a directory"},
                 {"the folder is gone", true, "No such file or directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFolder f;
        f.Write("a.txt", "old a");
        ::chmod(f.Path("a.txt").c_str(), 0600);
        f.Write("c.txt", "old c");
        fs::create_directories(f.Dir / "sub");
        TPendingFiles files = f.PendingFiles(
            {{"a.txt", "new a"}, {"b.txt", "new b"}, {"a.txt", "newer a"}, {"c.txt", "new c"}, {"sub/d.txt", "new d"}});
        std::map<std::string, std::string> expected = {{"a.txt", "old a"}, {"c.txt", "old c"}};
        if (c.FolderGone) {
            fs::remove(f.Dir / "sub");
        } else {
            fs::create_directories(f.Dir / "sub" / "d.txt" / "inside");
            expected["sub"] = "<folder>";
        }
        EXPECT_EQ(Error(files), "Cannot write \"" + f.Path("sub/d.txt") + "\": " + c.Error);
        EXPECT_EQ(f.Contents(), expected);
        EXPECT_EQ(fs::status(f.Dir / "a.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}
