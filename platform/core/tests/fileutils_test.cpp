#include "platform/core/fileutils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/tests/filesizelimit.h"
#include "platform/core/tests/unprivileged.h"

namespace {

// A fresh folder under the temp folder, removed with everything in it at the end.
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
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

std::string ReadFile(const std::string& name) {
    std::ifstream in(name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Paths, SplitWithEitherDelimiter) {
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
    EXPECT_EQ(ChangeFileExt("dir.d/data", ".rvx"), "dir.d/data.rvx");
    EXPECT_EQ(ChangeFileExt("data.rvx", ""), "data");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\b"), "a/b/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a/b/"), "a/b/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a/b\\"), "a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a/b"), "a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(NormalizePathDelimiters("a\\b/c"), "a/b/c");
}

TEST(Paths, ExpandFileName) {
    EXPECT_EQ(ExpandFileName("/a/b/../c/./d.txt"), "/a/c/d.txt");
    EXPECT_EQ(ExpandFileName("\\a\\b\\"), "/a/b/");
    EXPECT_EQ(ExpandFileName("/../x"), "/x");
    EXPECT_EQ(ExpandFileName("/"), "/");
    EXPECT_EQ(ExpandFileName("x.rvx"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "x.rvx");
}

TEST(Files, CreateFindRenameCopyDelete) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();

    EXPECT_TRUE(DirectoryExists(d));
    EXPECT_FALSE(FileExists(d));
    EXPECT_TRUE(ForceDirectories(d + "a\\b/c"));
    EXPECT_TRUE(DirectoryExists(d + "a/b/c"));
    EXPECT_TRUE(ForceDirectories(d + "a/b/c/"));  // already there
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_TRUE(CreateDir(d + "e"));
    EXPECT_FALSE(CreateDir(d + "e"));
    EXPECT_FALSE(CreateDir(d + "x/y"));  // no parents

    WriteFile(d + "one.qvh", "1");
    WriteFile(d + "two.QVH", "2");
    WriteFile(d + "three.txt", "3");
    EXPECT_TRUE(FileExists(d + "one.qvh"));
    EXPECT_TRUE(FileExists(NormalizePathDelimiters(d) + "one.qvh"));
    EXPECT_FALSE(DirectoryExists(d + "one.qvh"));
    EXPECT_EQ(FindFiles(d, "*.qvh"), (std::vector<std::string>{"one.qvh", "two.QVH"}));
    EXPECT_EQ(FindFiles(d, "*.*"), (std::vector<std::string>{"one.qvh", "three.txt", "two.QVH"}));
    EXPECT_EQ(FindFiles(d, "t?o.*"), (std::vector<std::string>{"two.QVH"}));
    EXPECT_TRUE(FindFiles(d + "missing", "*").empty());

    // Renaming never replaces an existing file.
    EXPECT_FALSE(RenameFile(d + "one.qvh", d + "three.txt"));
    EXPECT_EQ(ReadFile(d + "three.txt"), "3");
    EXPECT_TRUE(RenameFile(d + "one.qvh", d + "a\\one.zip"));
    EXPECT_FALSE(FileExists(d + "one.qvh"));
    EXPECT_EQ(ReadFile(d + "a/one.zip"), "1");
    EXPECT_FALSE(RenameFile(d + "missing", d + "other"));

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
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    ASSERT_TRUE(CreateDir(d + "sub"));
    const int made = OpenFileHandle(d + "sub\\made.bin", O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(made, 0);
    EXPECT_NE(fcntl(made, F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(write(made, "abc", 3), 3);
    close(made);
    EXPECT_EQ(FindFiles(d + "sub", "*"), std::vector<std::string>{"made.bin"});
    EXPECT_TRUE(FindFiles(d, "*").empty());  // nothing named with a backslash beside the folder
    for (const char* name : {"sub\\made.bin", "sub/made.bin", "sub\\..\\sub/made.bin"}) {
        const int fd = OpenFileHandle(d + name, O_RDONLY);
        ASSERT_GE(fd, 0) << name;
        char text[4] = {};
        EXPECT_EQ(read(fd, text, 3), 3) << name;
        EXPECT_STREQ(text, "abc") << name;
        close(fd);
    }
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
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Files, ProgramAndFolders) {
    std::string exe = ExecutablePath();
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(ExtractFileName(exe), "platform_core_tests");
    EXPECT_EQ(ExecutableDir(), ExtractFilePath(exe));
    EXPECT_EQ(ParamStr(0), exe);
    EXPECT_GE(ParamCount(), 0);
    EXPECT_EQ(ParamStr(ParamCount() + 1), "");
    EXPECT_EQ(GetTempDir().back(), '/');
    EXPECT_TRUE(DirectoryExists(GetTempDir()));

    TempFolder tmp;
    std::string before = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(tmp.Path()));
    EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), IncludeTrailingPathDelimiter(ExpandFileName(tmp.Path())));
    EXPECT_TRUE(SetCurrentDir(before));
    EXPECT_FALSE(SetCurrentDir(tmp.Path() + "missing"));
}

}  // namespace

// A file written aside replaces its name only whole: a write that answers false or raises leaves the
// earlier file as it was and no temporary beside it.
TEST(Files, WriteFileAsideReplacesOnlyWhole) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "project.qvx";
    WriteFile(name, "earlier");
    const auto onlyTheFile = [&] { return FindFiles(tmp.Path(), "*") == std::vector<std::string>{"project.qvx"}; };

    std::string error;
    EXPECT_FALSE(WriteFileAside(
        name, [](TFileAside& file) { return file.Write("half") && false; }, &error));
    EXPECT_EQ(error, "Not all of the content was written");
    EXPECT_EQ(ReadFile(name), "earlier");
    EXPECT_TRUE(onlyTheFile());

    EXPECT_THROW(WriteFileAside(name,
                                [](TFileAside& file) -> bool {
                                    file.Write("half");
                                    throw std::runtime_error("disk full");
                                }),
                 std::runtime_error);
    EXPECT_EQ(ReadFile(name), "earlier");
    EXPECT_TRUE(onlyTheFile());

    EXPECT_TRUE(WriteFileAside(name, [](TFileAside& file) { return file.Write("later"); }));
    EXPECT_EQ(ReadFile(name), "later");
    EXPECT_TRUE(onlyTheFile());

    // An empty content is a content.
    EXPECT_TRUE(WriteFileAside(name, [](TFileAside&) { return true; }));
    EXPECT_EQ(ReadFile(name), "");
}

// An object that is never committed takes its temporary with it; a second commit changes nothing;
// nothing shows under the name before the commit.
TEST(Files, FileAsideCommitsOnce) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_TRUE(CreateDir(tmp.Path() + "sub"));
    const std::string name = tmp.Path() + "sub\\data.rvx";
    {
        TFileAside aside(name);
        EXPECT_EQ(aside.Handle(), -1);
        ASSERT_TRUE(aside.Open());
        EXPECT_GE(aside.Handle(), 0);
        EXPECT_TRUE(aside.Write("new"));
        EXPECT_TRUE(aside.Prepare());
        EXPECT_TRUE(FindFiles(tmp.Path() + "sub", "*").empty());
    }
    EXPECT_TRUE(FindFiles(tmp.Path() + "sub", "*").empty());
    TFileAside aside(name);
    EXPECT_EQ(aside.FileName(), tmp.Path() + "sub/data.rvx");
    ASSERT_TRUE(aside.Open());
    EXPECT_FALSE(aside.Open());
    const std::string data(3, '\0');
    EXPECT_TRUE(aside.Write(data.data(), data.size()));
    EXPECT_TRUE(aside.Commit());
    EXPECT_TRUE(aside.Commit());
    EXPECT_EQ(aside.Handle(), -1);
    EXPECT_EQ(ReadFile(tmp.Path() + "sub/data.rvx"), data);
    EXPECT_EQ(FindFiles(tmp.Path() + "sub", "*"), std::vector<std::string>{"data.rvx"});

    TFileAside unopened(name);
    EXPECT_FALSE(unopened.Write("x"));
    EXPECT_EQ(unopened.Error(), "Bad file descriptor");
    EXPECT_FALSE(unopened.Commit());
}

// A save killed before its commit leaves nothing: its temporary has no name until the commit.
TEST(Files, AsideKilledBeforeCommitLeavesNothing) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    WriteFile(name, "earlier");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TFileAside file(name);
        if (file.Open() && file.Write(std::string(100000, 'x')) && file.Prepare()) ::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(name), "earlier");
    EXPECT_EQ(FindFiles(tmp.Path(), "*"), std::vector<std::string>{"p.qvx"});
}

namespace {
std::string SaveText(const std::string& name, const std::string& text) {
    std::string error;
    return WriteFileAside(name, [&](TFileAside& file) { return file.Write(text); }, &error) ? "saved" : error;
}

bool IsLink(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t ModeOf(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode : 0;
}

// What a save marks its temporaries with while it writes them (so that a temporary a kill left can be
// told from a user's file of a like name).
constexpr const char* AsideMark = "user.fileaside.target";

void MakeFile(const std::string& name, const std::string& text, const char* mark = nullptr) {
    WriteFile(name, text);
    if (mark) {
        ASSERT_EQ(::setxattr(name.c_str(), AsideMark, mark, std::strlen(mark), 0), 0) << name;
    }
}
}  // namespace

// No save writes, follows or removes a file it did not make: a user's file or link under the former
// temporary's name or under the pattern of today's, another user's or another target's leftover, and
// one whose save still holds it. A leftover of a killed save of this very file goes.
TEST(Files, AsideLeavesOtherFilesAlone) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    const std::string name = d + "out.qvx";
    MakeFile(name, "earlier");
    MakeFile(d + "victim", "victim");
    MakeFile(d + "out.qvx.partial", "user");
    MakeFile(d + ".out.qvx.User01.aside", "user");
    ASSERT_EQ(::symlink("victim", (d + ".out.qvx.Link01.aside").c_str()), 0);
    ASSERT_EQ(::symlink("victim", (d + "out.qvx.partial2").c_str()), 0);
    MakeFile(d + ".out.qvx.Other1.aside", "other target", "other.qvx");
    MakeFile(d + ".out.qvx.Owner1.aside", "other user", "out.qvx");
    ASSERT_EQ(::chown((d + ".out.qvx.Owner1.aside").c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0,
              ::geteuid() == 0);
    MakeFile(d + ".out.qvx.Held01.aside", "in use", "out.qvx");
    const int held = ::open((d + ".out.qvx.Held01.aside").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    MakeFile(d + ".out.qvx.Kill01.aside", "left by a kill", "out.qvx");

    EXPECT_EQ(SaveText(name, "saved project"), "saved");
    ::close(held);

    EXPECT_EQ(ReadFile(name), "saved project");
    EXPECT_FALSE(IsLink(name));
    EXPECT_EQ(ReadFile(d + "victim"), "victim");
    EXPECT_EQ(ReadFile(d + "out.qvx.partial"), "user");
    EXPECT_EQ(ReadFile(d + ".out.qvx.User01.aside"), "user");
    EXPECT_TRUE(IsLink(d + ".out.qvx.Link01.aside"));
    EXPECT_TRUE(IsLink(d + "out.qvx.partial2"));
    EXPECT_EQ(ReadFile(d + ".out.qvx.Other1.aside"), "other target");
    EXPECT_EQ(ReadFile(d + ".out.qvx.Owner1.aside"), ::geteuid() == 0 ? "other user" : "");
    EXPECT_EQ(ReadFile(d + ".out.qvx.Held01.aside"), "in use");
    EXPECT_FALSE(FileExists(d + ".out.qvx.Kill01.aside"));
    EXPECT_EQ(FindFiles(d, "*").size(), ::geteuid() == 0 ? 9u : 8u);
}

// The earlier file's mode stays, and as root its owner and group; a new file is made as a plain create
// would make it.
TEST(Files, AsideKeepsModeAndOwner) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    for (const mode_t mode : {0600, 0640, 0444, 0755}) {
        MakeFile(name, "earlier");
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
        EXPECT_EQ(SaveText(name, "later"), "saved");
        EXPECT_EQ(ModeOf(name) & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadFile(name), "later");
        DeleteFile(name);
    }
    for (const mode_t mask : {022, 077}) {
        const mode_t before = ::umask(mask);
        EXPECT_EQ(SaveText(name, "new"), "saved");
        ::umask(before);
        EXPECT_EQ(ModeOf(name) & 07777, 0666 & ~mask) << std::oct << mask;
        DeleteFile(name);
    }
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    MakeFile(name, "earlier");
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
    EXPECT_EQ(SaveText(name, "later"), "saved");
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// A save goes through a chain of links, relative or absolute, to its final target, which may not exist
// yet; the links stay links. A chain without end is refused with the system's reason.
TEST(Files, AsideSavesThroughLinks) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    ASSERT_TRUE(CreateDir(d + "real"));
    MakeFile(d + "real/p.qvx", "earlier");
    ASSERT_EQ(::chmod((d + "real/p.qvx").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real/p.qvx", (d + "near").c_str()), 0);
    ASSERT_EQ(::symlink((d + "near").c_str(), (d + "far").c_str()), 0);
    EXPECT_EQ(SaveText(d + "far", "through"), "saved");
    EXPECT_TRUE(IsLink(d + "far"));
    EXPECT_TRUE(IsLink(d + "near"));
    EXPECT_EQ(ReadFile(d + "real/p.qvx"), "through");
    EXPECT_EQ(ModeOf(d + "real/p.qvx") & 07777, 0600u);
    EXPECT_EQ(FindFiles(d + "real", "*"), std::vector<std::string>{"p.qvx"});

    ASSERT_EQ(::symlink("real/new.qvx", (d + "dangling").c_str()), 0);
    EXPECT_EQ(SaveText(d + "dangling", "made"), "saved");
    EXPECT_TRUE(IsLink(d + "dangling"));
    EXPECT_EQ(ReadFile(d + "real/new.qvx"), "made");

    ASSERT_EQ(::symlink("loop", (d + "loop").c_str()), 0);
    EXPECT_EQ(SaveText(d + "loop", "x"), "Too many levels of symbolic links");
    EXPECT_TRUE(IsLink(d + "loop"));
}

// A target that exists and is no regular file, also behind a link, is refused with the reason before
// anything is made, and stays what it was; a FIFO is never waited on.
TEST(Files, AsideRefusesWhatIsNoRegularFile) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    ASSERT_EQ(::mkfifo((d + "fifo").c_str(), 0644), 0);
    ASSERT_TRUE(CreateDir(d + "folder"));
    ASSERT_EQ(::symlink("/dev/null", (d + "device").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (d + "tofifo").c_str()), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"fifo", "Not a regular file"},
        {"tofifo", "Not a regular file"},
        {"device", "Not a regular file"},
        {"folder", "Is a directory"},
        {"folder/", "Is a directory"},
        {"missing/p.qvx", "No such file or directory"},
    };
    for (const auto& c : cases) {
        TFileAside file(d + c.name);
        EXPECT_FALSE(file.Open()) << c.name;
        EXPECT_EQ(file.Error(), c.reason) << c.name;
        EXPECT_EQ(file.Handle(), -1) << c.name;
    }
    EXPECT_TRUE(S_ISFIFO(ModeOf(d + "fifo")));
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
    EXPECT_TRUE(FindFiles("/dev", ".null.*").empty());
    EXPECT_TRUE(FindFiles(d + "folder", "*").empty());
    EXPECT_EQ(FindFiles(d, "*"), (std::vector<std::string>{"device", "fifo", "tofifo"}));
}

// A writable file in a folder that takes no new file is written in place (there is no whole-file
// guarantee then); a new file there is refused with the reason. Checked as an unprivileged user, since
// root writes any folder.
TEST(Files, AsideWritesInPlaceInReadOnlyFolder) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string folder = tmp.Path() + "ro/";
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
    ASSERT_TRUE(CreateDir(folder));
    MakeFile(folder + "p.qvx", "a longer earlier text");
    ASSERT_EQ(::chmod((folder + "p.qvx").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Written in place, what was written can be read back through the handle, as from a temporary.
    const auto readsBack = [&] {
        TFileAside file(folder + "p.qvx");
        char back[5] = {};
        return file.Open() && file.Write("later") && ::pread(file.Handle(), back, 5, 0) == 5 &&
               std::string(back, 5) == "later" && file.Commit();
    };
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        return SaveText(folder + "p.qvx", "later") == "saved" &&
               SaveText(folder + "new.qvx", "x") == "Permission denied" && readsBack();
    }));
    EXPECT_EQ(ReadFile(folder + "p.qvx"), "later");
    EXPECT_EQ(FindFiles(folder, "*"), std::vector<std::string>{"p.qvx"});
    ::chmod(folder.c_str(), 0755);
}

// A replace splits a hard link: the saved name gets the new content, the other names keep the earlier.
TEST(Files, AsideSplitsHardLink) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    MakeFile(d + "p.qvx", "earlier");
    ASSERT_EQ(::link((d + "p.qvx").c_str(), (d + "copy.qvx").c_str()), 0);
    EXPECT_EQ(SaveText(d + "p.qvx", "later"), "saved");
    EXPECT_EQ(ReadFile(d + "p.qvx"), "later");
    EXPECT_EQ(ReadFile(d + "copy.qvx"), "earlier");
}

// Past the file-size limit the write fails with the system's reason (the signal ignored, as the
// programs do), the earlier file stays and no temporary remains.
TEST(Files, AsideUnderFileSizeLimit) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    MakeFile(name, "earlier");
    std::string result;
    {
        const TFileSizeLimit limit(1024);
        result = SaveText(name, std::string(4096, 'x'));
        // A caller that goes on after a failed write still cannot install the torn content.
        TFileAside file(name);
        ASSERT_TRUE(file.Open());
        EXPECT_FALSE(file.Write(std::string(4096, 'x')));
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), "File too large");
    }
    EXPECT_EQ(result, "File too large");
    EXPECT_EQ(ReadFile(name), "earlier");
    EXPECT_EQ(FindFiles(tmp.Path(), "*"), std::vector<std::string>{"p.qvx"});
}

// Saves of one file at the same time each install exactly what they wrote: every one succeeds and the
// file holds one of them whole.
TEST(Files, AsideSimultaneousSaves) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    const std::string a(100000, 'a'), b(100000, 'b');
    for (int round = 0; round < 20; ++round) {
        std::string resultA, resultB;
        std::thread other([&] { resultA = SaveText(name, a); });
        resultB = SaveText(name, b);
        other.join();
        EXPECT_EQ(resultA, "saved");
        EXPECT_EQ(resultB, "saved");
        const std::string now = ReadFile(name);
        EXPECT_TRUE(now == a || now == b);
    }
    EXPECT_EQ(FindFiles(tmp.Path(), "*"), std::vector<std::string>{"p.qvx"});
}
