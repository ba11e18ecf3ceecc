/*
 * Checks the path helpers as text work and the file helpers against a real scratch folder. Both
 * path tables and single expectations fix one convention: either delimiter is accepted on input,
 * and results come back with "/". The file tests build on their own earlier steps, so a file made
 * or renamed in one line is what a later line finds, and reordering them changes the outcome. The
 * last test also reads and changes the current folder, which the whole process shares.
 */
#include "platform/core/fileutils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/core/tests/tempfolder.h"

namespace {

TEST(Paths, SplitWithEitherDelimiter) {
    // The path keeps its closing delimiter and the dir drops it, except at the root, where "/x"
    // gives "/" for both. The extension starts at the last dot of the file name alone: "x.tar.gz"
    // gives ".gz", "dir.d/name" gives none, and ".hidden" is all extension.
    const struct {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
    } cases[] = {
        {"/data/run/x.rvx", "/data/run/", "/data/run", "x.rvx", ".rvx"},
        {"C:\\data\\run\\x.rvx", "C:/data/run/", "C:/data/run", "x.rvx", ".rvx"},
        {"data\\run/x.tar.gz", "data/run/", "data/run", "x.tar.gz", ".gz"},
        {"x.rvx", "", "", "x.rvx", ".rvx"},
        {"/x", "/", "/", "x", ""},
        {"dir.d/name", "dir.d/", "dir.d", "name", ""},
        {"dir/", "dir/", "dir", "", ""},
        {"", "", "", "", ""},
        {"a/.hidden", "a/", "a", ".hidden", ".hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
}

TEST(Paths, ChangeExtAndDelimiters) {
    EXPECT_EQ(ChangeFileExt("a\\b\\data.rvx", ".txt"), "a/b/data.txt");
    EXPECT_EQ(ChangeFileExt("data", ".rvx"), "data.rvx");
    // The dot belongs to the folder, so the extension is appended and nothing is cut off.
    EXPECT_EQ(ChangeFileExt("dir.d/data", ".rvx"), "dir.d/data.rvx");
    EXPECT_EQ(ChangeFileExt("data.rvx", ""), "data");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\b"), "a/b/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a/b/"), "a/b/");
    // An empty name turns into the root, so a caller that means "no folder" has to test for that
    // first.
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a/b\\"), "a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a/b"), "a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(NormalizePathDelimiters("a\\b/c"), "a/b/c");
}

TEST(Paths, ExpandFileName) {
    // ".." takes "b" away and "." drops out, leaving /a/c/d.txt; at the root, ".." has nothing to
    // take away.
    EXPECT_EQ(ExpandFileName("/a/b/../c/./d.txt"), "/a/c/d.txt");
    EXPECT_EQ(ExpandFileName("\\a\\b\\"), "/a/b/");
    EXPECT_EQ(ExpandFileName("/../x"), "/x");
    EXPECT_EQ(ExpandFileName("/"), "/");
    // A relative name depends on the current folder, so the expected value is computed at run
    // time.
    EXPECT_EQ(ExpandFileName("x.rvx"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "x.rvx");
}

TEST(Files, CreateFindRenameCopyDelete) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();

    EXPECT_TRUE(DirectoryExists(d));
    EXPECT_FALSE(FileExists(d));
    EXPECT_TRUE(ForceDirectories(d + "a\\b/c"));
    EXPECT_TRUE(DirectoryExists(d + "a/b/c"));
    EXPECT_TRUE(ForceDirectories(d + "a/b/c/"));  // already there
    EXPECT_FALSE(ForceDirectories(""));
    // Why a folder cannot be made: a file stands where it or a parent goes.
    WriteFile(d + "a/blocker", "x");
    // The file stands in turn as the folder itself, its parent and its grandparent. The system
    // reports these differently, hence the two accepted texts; why is new in each pass so that no
    // earlier message can satisfy the check.
    for (const std::string& blocked : {d + "a/blocker", d + "a/blocker/cap", d + "a/blocker/cap/deeper"}) {
        std::string why;
        EXPECT_FALSE(ForceDirectories(blocked, &why)) << blocked;
        EXPECT_TRUE(why == "File exists" || why == "Not a directory") << blocked << ": " << why;
    }
    EXPECT_TRUE(CreateDir(d + "e"));
    // Unlike ForceDirectories, CreateDir counts an existing folder as a failure.
    EXPECT_FALSE(CreateDir(d + "e"));
    EXPECT_FALSE(CreateDir(d + "x/y"));  // no parents

    WriteFile(d + "one.qvh", "1");
    WriteFile(d + "two.QVH", "2");
    WriteFile(d + "three.txt", "3");
    EXPECT_TRUE(FileExists(d + "one.qvh"));
    EXPECT_TRUE(FileExists(NormalizePathDelimiters(d) + "one.qvh"));
    EXPECT_FALSE(DirectoryExists(d + "one.qvh"));
    EXPECT_EQ(FindFiles(d, "*.qvh"), (std::vector<std::string>{"one.qvh", "two.QVH"}));
    // "*.*" also matches names without a dot, yet the folders a and e are not listed. The vectors
    // compare in order, so the names must come back sorted.
    EXPECT_EQ(FindFiles(d, "*.*"), (std::vector<std::string>{"one.qvh", "three.txt", "two.QVH"}));
    EXPECT_EQ(FindFiles(d, "t?o.*"), (std::vector<std::string>{"two.QVH"}));
    EXPECT_TRUE(FindFiles(d + "missing", "*").empty());

    // Renaming never replaces an existing file; a refusal says why.
    std::string why;
    EXPECT_FALSE(RenameFile(d + "one.qvh", d + "three.txt", &why));
    EXPECT_EQ(why, "File exists");
    EXPECT_EQ(ReadFile(d + "three.txt"), "3");
    EXPECT_TRUE(RenameFile(d + "one.qvh", d + "a\\one.zip"));
    EXPECT_FALSE(FileExists(d + "one.qvh"));
    EXPECT_EQ(ReadFile(d + "a/one.zip"), "1");
    // why still holds "File exists" here, so the call must replace the old text.
    EXPECT_FALSE(RenameFile(d + "missing", d + "other", &why));
    EXPECT_EQ(why, "No such file or directory");

    // With true as the last argument an existing target is refused; with false its "2" becomes
    // "3".
    EXPECT_FALSE(CopyFile(d + "three.txt", d + "two.QVH", true));
    EXPECT_TRUE(CopyFile(d + "three.txt", d + "two.QVH", false));
    EXPECT_EQ(ReadFile(d + "two.QVH"), "3");
    EXPECT_FALSE(CopyFile(d + "missing", d + "x", false));

    EXPECT_TRUE(DeleteFile(d + "two.QVH"));
    EXPECT_FALSE(DeleteFile(d + "two.QVH"));
    EXPECT_FALSE(DeleteFile(d + "e"));  // a folder is no file
    EXPECT_FALSE(RemoveDir(d + "a"));   // not empty
    EXPECT_TRUE(RemoveDir(d + "e"));
    EXPECT_FALSE(DirectoryExists(d + "e"));
}

// Opened by a name with either delimiter: "\\" separates folders as "/" does.
TEST(Files, OpenFileHandleWithEitherDelimiter) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    ASSERT_TRUE(CreateDir(d + "sub"));
    const int made = OpenFileHandle(d + "sub\\made.bin", O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(made, 0);
    // The flags passed above do not include close-on-exec, so OpenFileHandle has to add it;
    // otherwise programs started later would inherit the descriptor.
    EXPECT_NE(fcntl(made, F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(write(made, "abc", 3), 3);
    close(made);
    EXPECT_EQ(FindFiles(d + "sub", "*"), std::vector<std::string>{"made.bin"});
    EXPECT_TRUE(FindFiles(d, "*").empty());  // nothing named with a backslash beside the folder
    for (const char* name : {"sub\\made.bin", "sub/made.bin", "sub\\..\\sub/made.bin"}) {
        const int fd = OpenFileHandle(d + name, O_RDONLY);
        ASSERT_GE(fd, 0) << name;
        // Three bytes are read into four zeroed ones, which leaves the terminator that the string
        // comparison needs.
        char text[4] = {};
        EXPECT_EQ(read(fd, text, 3), 3) << name;
        EXPECT_STREQ(text, "abc") << name;
        close(fd);
    }
    // Cleared first, so that ENOENT can only come from the call below.
    errno = 0;
    EXPECT_EQ(OpenFileHandle(d + "missing\\x.bin", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Files, MatchesMask) {
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.qvh", "*.qvh", true},   {"A.QVH", "*.qvh", true},  {"a.qvhx", "*.qvh", false},
        {"noext", "*.*", true},     {"abc", "a?c", true},      {"ac", "a?c", false},
        {"abcbc", "a*bc", true},    {"abcbd", "a*bc", false},  {"", "*", true},
        {"x", "", false},           {"Package.ZIP", "package.zip", true},
    };
    // The mask must cover the whole name. For "abcbc" and "a*bc" the first "bc" leaves text over,
    // so the star has to stretch over it and match the last one.
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Files, ProgramAndFolders) {
    std::string exe = ExecutablePath();
    EXPECT_TRUE(FileExists(exe));
    // Tied to the name of the test program: renaming that program breaks this line.
    EXPECT_EQ(ExtractFileName(exe), "platform_core_tests");
    EXPECT_EQ(ExecutableDir(), ExtractFilePath(exe));
    EXPECT_EQ(ParamStr(0), exe);
    EXPECT_GE(ParamCount(), 0);
    EXPECT_EQ(ParamStr(ParamCount() + 1), "");
    EXPECT_EQ(GetTempDir().back(), '/');
    EXPECT_TRUE(DirectoryExists(GetTempDir()));

    TScratchFolder tmp;
    // Kept so that the tests that follow in this process start from the same folder.
    std::string before = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(tmp.Path()));
    EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), IncludeTrailingPathDelimiter(ExpandFileName(tmp.Path())));
    EXPECT_TRUE(SetCurrentDir(before));
    EXPECT_FALSE(SetCurrentDir(tmp.Path() + "missing"));
}

}  // namespace
