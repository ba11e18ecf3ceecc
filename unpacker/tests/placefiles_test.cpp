#include "unpacker/placefiles.h"

#include <gtest/gtest.h>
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
    // A pending file: its new content in a temporary of that name.
    TPendingFile Pending(const std::string& Temp, const std::string& Final, const std::string& Data) const {
        Write(Temp, Data);
        return TPendingFile{Path(Temp), Path(Final)};
    }
};

std::string Error(const std::vector<TPendingFile>& Files) {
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
    const std::vector<TPendingFile> files = {f.Pending("t1", "a.txt", "new a"), f.Pending("t2", "b.txt", "new b"),
                                             f.Pending("t3", "a.txt", "newer a")};
    EXPECT_EQ(Error(files), "");
    // Of two files of one name the later one stays.
    EXPECT_EQ(f.Contents(), (std::map<std::string, std::string>{{"a.txt", "newer a"}, {"b.txt", "new b"}}));
}

TEST(PlaceFiles, ANameThatCannotTakeAFileIsFoundBeforeAnythingIsReplaced) {
    const struct {
        const char* What;
        std::string Final;
        bool Folder;
        std::string Error;
    } cases[] = {{"a name over 255 bytes", std::string(300, 'n'), false, "File name too long"},
                 {"a folder of that name", "sub", true, "Is a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFolder f;
        f.Write("a.txt", "old a");
        if (c.Folder) fs::create_directories(f.Dir / c.Final / "inside");
        const std::vector<TPendingFile> files = {f.Pending("t1", "a.txt", "new a"), f.Pending("t2", c.Final, "second")};
        EXPECT_EQ(Error(files), "Cannot write \"" + f.Path(c.Final) + "\": " + c.Error);
        std::map<std::string, std::string> expected = {{"a.txt", "old a"}, {"t1", "new a"}, {"t2", "second"}};
        if (c.Folder) expected[c.Final] = "<folder>";
        EXPECT_EQ(f.Contents(), expected);
    }
}

TEST(PlaceFiles, ARenameThatStillFailsPutsBackWhatWasReplaced) {
    TFolder f;
    f.Write("a.txt", "old a");
    f.Write("c.txt", "old c");
    // The last temporary went away before its turn, so its rename fails after the others took their names.
    const std::vector<TPendingFile> files = {f.Pending("t1", "a.txt", "new a"), f.Pending("t2", "b.txt", "new b"),
                                             f.Pending("t3", "a.txt", "newer a"), f.Pending("t4", "c.txt", "new c")};
    fs::remove(files[3].TempName);
    const std::string error = Error(files);
    EXPECT_EQ(error.rfind("Cannot write \"" + f.Path("c.txt") + "\": ", 0), 0u) << error;
    EXPECT_EQ(f.Contents(), (std::map<std::string, std::string>{{"a.txt", "old a"}, {"c.txt", "old c"}}));
}
