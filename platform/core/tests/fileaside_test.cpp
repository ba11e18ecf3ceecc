// Files written aside (fileaside), without a name (unnamedfile) and together (filesetaside), as they
// are saved, killed and found again. The tests share their folders, users and children, in this order:
//   helpers              saving a text, a folder's entries, owners, a folder the user may not write to
//   Files.Aside*         one file replaced whole: commits, kills, other files, mode and owner, links,
//                        what is no regular file, hard links, the file-size limit, simultaneous saves
//   Files.AsideInPlace*  saves in place where the folder takes no new file: locks, readers, the room
//                        on a full disk, files with holes on real file systems, kills, hard links
//   sticky folders       links and other users' files in folders open to everyone, as the kernel has it
//   Files.UnnamedFile*   scratch files without a name
//   Files.FileSet*       files saved together: placing, refusals, descriptor and thread limits, kills
//                        while placing and what the next writer resolves, leftovers, putting back
//   then                 access control lists and attributes, file systems without locks, readers
//                        that wait, a killed save's marks, flushing, the room a save takes, random kills
#include "platform/core/fileaside.h"
#include "platform/core/filesetaside.h"
#include "platform/core/unnamedfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/debugout.h"
#include "platform/core/exception.h"
#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"
#include "platform/core/tests/children.h"
#include "platform/core/tests/diskfaults.h"
#include "platform/core/tests/filesizelimit.h"
#include "platform/core/tests/tempfolder.h"
#include "platform/core/tests/unprivileged.h"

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

// Every entry of a folder, hidden ones too, with its content: "<folder>" for a folder, "-> target" for
// a link, "<other>" for what is neither nor a regular file (never opened).
std::map<std::string, std::string> Contents(const std::string& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) entries[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_directory()) entries[name] = "<folder>";
        else if (!e.is_regular_file()) entries[name] = "<other>";
        else entries[name] = ReadFile(e.path().string());
    }
    return entries;
}

uid_t OwnerOf(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// A second user, beside the unprivileged one the checks run as.
constexpr uid_t COtherUser = 1234;

// A folder that the unprivileged user reaches, holding a folder "ro/" that takes no new file from it
// and the file "ro/p.qvx" that it may write.
struct TReadOnlyFolder {
    TScratchFolder Tmp;
    std::string Folder = Tmp.Path() + "ro/";
    std::string File = Folder + "p.qvx";
    explicit TReadOnlyFolder(const std::string& earlier) {
        ::chmod(Tmp.Path().c_str(), 0755);
        CreateDir(Folder);
        WriteFile(File, earlier);
        ::chmod(File.c_str(), 0666);
        ::chmod(Folder.c_str(), 0555);
    }
    ~TReadOnlyFolder() { ::chmod(Folder.c_str(), 0755); }
};
}  // namespace

// A file written aside replaces its name only whole: a write that answers false or raises leaves the
// earlier file as it was and no temporary beside it.
TEST(Files, WriteFileAsideReplacesOnlyWhole) {
    TScratchFolder tmp;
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
    TScratchFolder tmp;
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

    // A write once the content is prepared would change what the save has measured: it is refused and
    // ends the save, which leaves the file as it was.
    TFileAside late(name);
    ASSERT_TRUE(late.Open());
    ASSERT_TRUE(late.Write("longer content"));
    ASSERT_TRUE(late.Prepare());
    EXPECT_FALSE(late.Write("x"));
    EXPECT_EQ(late.Error(), "Bad file descriptor");
    EXPECT_FALSE(late.Commit());
    EXPECT_EQ(ReadFile(tmp.Path() + "sub/data.rvx"), data);
}

// A save killed before its commit leaves nothing: its temporary has no name until the commit.
TEST(Files, AsideKilledBeforeCommitLeavesNothing) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    WriteFile(name, "earlier");
    EXPECT_TRUE(KilledIn([&] {
        TFileAside file(name);
        if (file.Open() && file.Write(std::string(100000, 'x')) && file.Prepare()) ::raise(SIGKILL);
    }));
    EXPECT_EQ(ReadFile(name), "earlier");
    EXPECT_EQ(FindFiles(tmp.Path(), "*"), std::vector<std::string>{"p.qvx"});
}


// No save writes, follows or removes a file it did not make: a user's file or link under the former
// temporary's name or under the pattern of today's, another user's or another target's leftover, and
// one whose save still holds it. A leftover of a killed save of this very file goes.
TEST(Files, AsideLeavesOtherFilesAlone) {
    TScratchFolder tmp;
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
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    // A file its owner made read-only is refused (as the earlier one kept), but root writes any file.
    const std::vector<mode_t> modes = ::geteuid() == 0 ? std::vector<mode_t>{0600, 0640, 0444, 0755}
                                                       : std::vector<mode_t>{0600, 0640, 0755};
    for (const mode_t mode : modes) {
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
    TScratchFolder tmp;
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
    TScratchFolder tmp;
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

// A replace splits a hard link: the saved name gets the new content, the other names keep the earlier.
TEST(Files, AsideSplitsHardLink) {
    TScratchFolder tmp;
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
    TScratchFolder tmp;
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
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    const std::string a(100000, 'a'), b(100000, 'b');
    for (int round = 0; round < 12; ++round) {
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


// A writable file in a folder that takes no new file is written in place, but only once the new content
// is complete and its room reserved: a save that fails, for the file-size limit, a failed write or
// a kill before the install, leaves the earlier file byte for byte. What was written reads back through
// the handle; a new file there is refused with the reason. Checked as an unprivileged user, since root
// writes any folder.
TEST(Files, AsideInPlaceKeepsTheEarlierFileUntilTheInstall) {
    const std::string earlier = "a longer earlier text, " + std::string(5000, 'e');
    TReadOnlyFolder f(earlier);
    ASSERT_FALSE(f.Tmp.Path().empty());
    const auto failures = [&] {
        std::string limited;
        {
            const TFileSizeLimit limit(4096);
            limited = SaveText(f.File, std::string(10000, 'x'));
        }
        TFileAside failedWrite(f.File);
        const bool writeKept = failedWrite.Open() && failedWrite.Write("half") &&
                               (failedWrite.SetError(EIO), !failedWrite.Commit()) && failedWrite.Error() == "Input/output error";
        const bool killed = KilledIn([&] {
            TFileAside file(f.File);
            if (file.Open() && file.Write(std::string(8000, 'k')) && file.Prepare()) ::raise(SIGKILL);
        });
        return limited == "File too large" && writeKept && killed && ReadFile(f.File) == earlier;
    };
    EXPECT_TRUE(AsUnprivilegedUser(failures));
    EXPECT_EQ(ReadFile(f.File), earlier);

    const auto saves = [&] {
        TFileAside file(f.File);
        char back[5] = {};
        const bool readsBack = file.Open() && file.Write("later") && ::pread(file.Handle(), back, 5, 0) == 5 &&
                               std::string(back, 5) == "later" && file.Prepare() && ReadFile(f.File) == earlier &&
                               file.Commit();
        return readsBack && SaveText(f.Folder + "new.qvx", "x") == "Permission denied";
    };
    EXPECT_TRUE(AsUnprivilegedUser(saves));
    EXPECT_EQ(ReadFile(f.File), "later");
    EXPECT_EQ(ModeOf(f.File) & 07777, 0666u);
    EXPECT_EQ(Contents(f.Folder), (std::map<std::string, std::string>{{"p.qvx", "later"}}));
}

namespace {
// The blocks of the disk a file holds, -1 when it cannot be looked at.
long long BlocksOf(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<long long>(st.st_blocks) : -1;
}

ino_t InodeOf(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether a process waits for a lock of the file with inode ino, as /proc/locks lists such a waiter.
bool SomeoneWaitsForTheLockOf(ino_t ino) {
    std::ifstream locks("/proc/locks");
    const std::string file = std::string(":").append(std::to_string(ino)).append(" ");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(file) != std::string::npos) return true;
    }
    return false;
}
}  // namespace

// Two saves in place of one file at once: the second waits for the lock that the first takes when it
// makes its room, until the first has flushed its copy-in or, never installed, given its room back; the
// file then holds the second whole, no mix of the two.
TEST(Files, AsideInPlaceSavesOneAfterTheOther) {
    const std::string earlier(3000, 'e'), first(300000, 'a'), second(1000, 'b');
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "the first installed" : "the first never installed");
        TReadOnlyFolder f(earlier);
        ASSERT_FALSE(f.Tmp.Path().empty());
        const ino_t file = InodeOf(f.File);
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            std::optional<TFileAside> a(std::in_place, f.File);
            if (!a->Open() || !a->Write(first) || !a->Prepare()) return false;
            std::atomic<bool> done = false;
            std::string result;
            std::thread b([&] {
                result = SaveText(f.File, second);
                done = true;
            });
            while (!done && !SomeoneWaitsForTheLockOf(file)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool firstSaved = !installed || a->Commit();
            a.reset();
            b.join();
            return firstSaved && result == "saved";
        }));
        EXPECT_TRUE(ReadFile(f.File) == second) << ReadFile(f.File).size() << " bytes";
    }
}

// A save in place that has to wait for the file's lock (another save in place holds it, or one stopped
// while it did) tells once on the debug output that it waits and for which file, and saves once it
// has the lock.
TEST(Files, AsideInPlaceTellsOnceThatItWaits) {
    TReadOnlyFolder f("earlier");
    ASSERT_FALSE(f.Tmp.Path().empty());
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        const int holder = ::open(f.File.c_str(), O_RDONLY | O_CLOEXEC);
        if (holder < 0 || ::flock(holder, LOCK_EX) != 0) return false;
        std::vector<std::string> told;
        // The holder lets go once it is told of, so the save waits no longer than that.
        SetDebugOutputListener([&](const std::string& text) {
            told.push_back(text);
            ::flock(holder, LOCK_UN);
        });
        const std::string result = SaveText(f.File, "later");
        SetDebugOutputListener(nullptr);
        ::close(holder);
        return result == "saved" &&
               told == std::vector<std::string>{f.File + ": the save waits for the file, which another save or a reader holds\n"};
    }));
    EXPECT_EQ(ReadFile(f.File), "later");
}

// A reader of a file being saved in place waits for the save to end and reads its content whole, not
// the new content over the earlier.
TEST(Files, ReaderOfAFileSavedInPlaceWaitsForTheSave) {
    const std::string earlier(3000, 'e'), later(300000, 'l');
    TReadOnlyFolder f(earlier);
    ASSERT_FALSE(f.Tmp.Path().empty());
    const ino_t file = InodeOf(f.File);
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        TFileAside save(f.File);
        if (!save.Open() || !save.Write(later) || !save.Prepare()) return false;
        std::atomic<bool> done = false;
        std::string read;
        std::thread reader([&] {
            ReadFileContent(f.File, read, MaxTextFileSize);
            done = true;
        });
        while (!done && !SomeoneWaitsForTheLockOf(file)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool waited = !done;
        const bool saved = save.Commit();
        reader.join();
        return waited && saved && read == later;
    }));
}

// A save in place whose file was replaced whole (by a save that could replace it) while it waited for
// the lock saves into what stands at the name now, never into the file that no name holds any more.
TEST(Files, AsideInPlaceSavesIntoTheFileTheNameHoldsOnceLocked) {
    if (::geteuid() != 0) GTEST_SKIP() << "replacing a file in a folder that takes no new file needs root";
    TReadOnlyFolder f("earlier");
    ASSERT_FALSE(f.Tmp.Path().empty());
    const ino_t earlier = InodeOf(f.File);
    const int holder = ::open(f.File.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::atomic<bool> done = false, saved = false;
    std::thread saver([&] {
        // The child's copy of the holder's descriptor would hold the lock on with the parent's.
        saved = AsUnprivilegedUser([&] { return ::close(holder) == 0 && SaveText(f.File, "the saver's") == "saved"; });
        done = true;
    });
    while (!done && !SomeoneWaitsForTheLockOf(earlier)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done);
    const std::string replacement = f.Tmp.Path() + "replacement";
    WriteFile(replacement, "replaced meanwhile");
    ASSERT_EQ(::chmod(replacement.c_str(), 0666), 0);
    ASSERT_EQ(::rename(replacement.c_str(), f.File.c_str()), 0);
    ::close(holder);
    saver.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(f.File), "the saver's");
}

// Without reservations (no fallocate, as on ext2, many FUSE and network file systems) a save in place
// makes the room for a content that grows the file by writing the part past the earlier end first.
// Where the disk has no room for it, the save fails there with the system's reason, the earlier content
// byte for byte as it was and its room given back (the size and the blocks as before).
TEST(Files, AsideInPlaceWithoutReservationsNearAFullDisk) {
    const std::string earlier = "earlier " + std::string(50000, 'e');
    const auto end = static_cast<off_t>(earlier.size());
    const struct {
        const char* what;
        off_t room;   // for writes past the earlier end, -1 for no end
        size_t size;  // of the new content
        const char* result;
    } cases[] = {
        {"no room past the end", 0, 100000, "No space left on device"},
        {"room for a part of it", 1536 * 1024, 3 << 20, "No space left on device"},
        {"room for all of it", -1, 3 << 20, "saved"},
        {"a shorter content", 0, 1000, "saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TReadOnlyFolder f(earlier);
        ASSERT_FALSE(f.Tmp.Path().empty());
        const long long blocks = BlocksOf(f.File);
        const std::string content(c.size, 'n');
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            return InjectDiskFaults({true, c.room < 0 ? -1 : end + c.room}) && SaveText(f.File, content) == c.result;
        }));
        const bool saved = std::string(c.result) == "saved";
        EXPECT_TRUE(ReadFile(f.File) == (saved ? content : earlier)) << ReadFile(f.File).size() << " bytes";
        if (!saved) {
            EXPECT_EQ(BlocksOf(f.File), blocks);
        }
        EXPECT_EQ(FindFiles(f.Folder, "*"), std::vector<std::string>{"p.qvx"});
    }
}

// A save in place that was prepared but never installed gives its room back, whether the room was
// reserved or written past the earlier end: the file has its earlier content, size and blocks.
TEST(Files, AsideInPlaceNeverInstalledGivesItsRoomBack) {
    const std::string earlier = "earlier " + std::string(50000, 'e');
    for (const bool reservations : {true, false}) {
        SCOPED_TRACE(reservations ? "reserved" : "written past the end");
        TReadOnlyFolder f(earlier);
        ASSERT_FALSE(f.Tmp.Path().empty());
        const long long blocks = BlocksOf(f.File);
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            TFileAside file(f.File);
            return InjectDiskFaults({!reservations, -1}) && file.Open() && file.Write(std::string(2 << 20, 'n')) &&
                   file.Prepare() && BlocksOf(f.File) > blocks;
        }));
        EXPECT_EQ(ReadFile(f.File), earlier);
        EXPECT_EQ(BlocksOf(f.File), blocks);
    }
}

// A save in place where the disks have little room or tell none: a temporary folder too small for the
// content (the staging goes on in memory, as the target's disk has room) and a target on a ramfs (no
// reservations, no room figures at all), each a file system of a child's own, which needs root to mount.
TEST(Files, AsideInPlaceOnFileSystemsOfLittleRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    std::string content;
    for (int i = 0; content.size() < 1000000; ++i) content += std::to_string(i) + " ";
    const struct {
        const char* what;
        const char* type;
        const char* options;
        bool staging;  // the file system is the temporary folder, else the target's
    } cases[] = {
        {"a small temporary folder", "tmpfs", "size=64k,mode=1777", true},
        {"a target on a ramfs", "ramfs", "mode=755", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
        const std::string mounted = tmp.Path() + "fs/";
        ASSERT_TRUE(CreateDir(mounted));
        EXPECT_TRUE(InChild([&] {
            if (!MountOwn(mounted, c.type, c.options)) return false;
            if (c.staging) ::setenv("TMPDIR", mounted.c_str(), 1);
            const std::string folder = (c.staging ? tmp.Path() : mounted) + "ro/";
            const std::string name = folder + "p.qvx";
            if (!CreateDir(folder)) return false;
            WriteFile(name, "earlier");
            if (::chmod(name.c_str(), 0666) != 0 || ::chmod(folder.c_str(), 0555) != 0) return false;
            return AsUnprivilegedUser([&] {
                TFileAside file(name);
                bool written = file.Open();
                for (size_t at = 0; written && at < content.size(); at += 10000)
                    written = file.Write(std::string_view(content).substr(at, 10000));
                return written && file.Commit() && ReadFile(name) == content && FindFiles(folder, "*").size() == 1;
            });
        }));
    }
}

namespace {
// Whether this machine can make a file system of type on a loop device (root, mkfs, a loop device).
bool CanMakeLoopFileSystems(const char* type) {
    const std::string mkfs = std::string("command -v mkfs.") + type + " >/dev/null 2>&1";
    return ::geteuid() == 0 && std::system(mkfs.c_str()) == 0 && ::access("/dev/loop-control", F_OK) == 0;
}

// In a child: a fresh file system of type and size (8 MB unless told; btrfs takes no less than about
// 110 MB, in a sparse image) on a loop device over folder, from the image file image, seen by this
// process and its children only (it goes with the child, and the loop device with it).
bool MountLoopFileSystem(const std::string& image, const std::string& folder, const char* type, const char* size = "8M") {
    const std::string force = std::string(type) == "btrfs" ? " -q -f " : " -q -F ";
    const std::string make = std::string("truncate -s ") + size + " " + image + " && mkfs." + type + force + image +
                             " >/dev/null 2>&1 && mount -o loop " + image + " " + folder + " 2>/dev/null";
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           std::system(make.c_str()) == 0;
}

// The bytes of the disk of folder that an unprivileged user may still take, once all is written back.
long long FreeBytes(const std::string& folder) {
    ::sync();
    struct statvfs disk {};
    return ::statvfs(folder.c_str(), &disk) == 0 ? static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize) : -1;
}

// Fills the disk of folder until an unprivileged user has no more than free bytes of it.
void FillDisk(const std::string& folder, long long free) {
    const long long start = FreeBytes(folder);
    if (start > free + 65536) WriteFile(folder + "filler", std::string(static_cast<size_t>(start - free - 65536), 'f'));
    for (int i = 0; FreeBytes(folder) > free && i < 10000; ++i) WriteFile(folder + "fill" + std::to_string(i), std::string(1024, 'f'));
}
}  // namespace

// A save in place over an earlier file with holes, near a full disk, on real file systems: where the
// room for the holes within what the content overwrites is not there, the save fails with the system's
// reason before the earlier content changes, and gives back what it reserved or filled (the disk's free
// room as before). ext2 reserves nothing (the holes are filled with zeros before the content goes in,
// where the disk has the room); ext4 reserves. The saver may write the file but not its folder.
TEST(Files, AsideInPlaceOverAFileWithHolesNearAFullDisk) {
    for (const char* type : {"ext2", "ext4"}) {
        if (!CanMakeLoopFileSystems(type)) GTEST_SKIP() << "no " << type << " on a loop device here (needs root, mkfs." << type << " and /dev/loop-control)";
    }
    const struct {
        const char* type;
        size_t head, hole, tail;  // the earlier file: data, a hole, data
        size_t size;              // of the new content
        long long free;           // bytes left on the disk
    } cases[] = {
        {"ext2", 100000, 300000, 40000, 300000, 100 * 1024},
        {"ext4", 0, 160000, 40000, 150000, 40 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
        const std::string mounted = tmp.Path() + "fs/";
        ASSERT_TRUE(CreateDir(mounted));
        std::string earlier(c.head, 'h');
        earlier += std::string(c.hole, '\0') + std::string(c.tail, 't');
        EXPECT_TRUE(InChild([&] {
            if (!MountLoopFileSystem(tmp.Path() + "image", mounted, c.type)) return false;
            const std::string name = mounted + "p.dat";
            {
                std::ofstream out(name);
                out << std::string(c.head, 'h');
                out.seekp(static_cast<std::streamoff>(c.head + c.hole));
                out << std::string(c.tail, 't');
            }
            if (::chown(name.c_str(), CUnprivilegedId, CUnprivilegedId) != 0 || ::chmod(mounted.c_str(), 0755) != 0)
                return false;
            FillDisk(mounted, c.free);
            const long long before = FreeBytes(mounted);
            const bool refused = AsUnprivilegedUser([&] { return SaveText(name, std::string(c.size, 'n')) == "No space left on device"; });
            const long long after = FreeBytes(mounted);
            return refused && ReadFile(name) == earlier && after >= before - 8192;
        }));
    }
}

// A save in place whose staging in the target's own folder takes the room that the content's growth
// needs stages elsewhere (the temporary folder, on another disk) and tries once more: a save whose growth
// fits is saved. A sticky folder open to everyone on a small tmpfs: the file is root's, so the saver may
// write it but not replace it. Needs root to mount.
TEST(Files, AsideInPlaceStagesElsewhereWhereTheStagingTakesTheRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
    const std::string mounted = tmp.Path() + "fs/";
    ASSERT_TRUE(CreateDir(mounted));
    const std::string later(300000, 'l');
    EXPECT_TRUE(InChild([&] {
        if (!MountOwn(mounted, "tmpfs", "size=1m,mode=1777")) return false;
        const std::string name = mounted + "p.qvx";
        WriteFile(name, std::string(100000, 'e'));
        if (::chmod(name.c_str(), 0666) != 0) return false;
        // The growth (200,000 bytes) fits, the staging beside it does not.
        FillDisk(mounted, 450 * 1024);
        return AsUnprivilegedUser([&] { return SaveText(name, later) == "saved"; }) && ReadFile(name) == later;
    }));
}

// A save in place killed once it made its room (reserved, or its tail written past the earlier end)
// leaves the file's earlier size marked on it: the next save in place of it cuts the file back first,
// so one that then fails for want of room leaves the earlier content whole, not the killed save's tail
// behind it.
TEST(Files, AsideInPlaceKilledOnceItMadeItsRoomIsCutBackByTheNextSave) {
    const std::string earlier(3000, 'e');
    for (const bool reserves : {true, false}) {
        SCOPED_TRACE(reserves ? "reserved" : "the tail written");
        TReadOnlyFolder f(earlier);
        ASSERT_FALSE(f.Tmp.Path().empty());
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            const bool killed = KilledIn([&] {
                TFileAside file(f.File);
                if ((reserves || InjectDiskFaults({.NoReservations = true})) && file.Open() &&
                    file.Write(std::string(100000, 'k')) && file.Prepare())
                    ::raise(SIGKILL);
            });
            if (!killed || (!reserves && ReadFile(f.File).size() != 100000)) return false;
            return InChild([&] {
                return InjectDiskFaults({.NoReservations = true, .RoomEnd = 3000}) &&
                       SaveText(f.File, std::string(200000, 'n')) == "No space left on device";
            });
        }));
        EXPECT_TRUE(ReadFile(f.File) == earlier) << ReadFile(f.File).size() << " bytes";
    }
}

// A file written in place keeps its links together: every name of it gets the new content.
TEST(Files, AsideInPlaceKeepsHardLinksTogether) {
    TReadOnlyFolder f("earlier");
    ASSERT_FALSE(f.Tmp.Path().empty());
    const std::string other = f.Tmp.Path() + "other.qvx";
    ASSERT_EQ(::link(f.File.c_str(), other.c_str()), 0);
    EXPECT_TRUE(AsUnprivilegedUser([&] { return SaveText(f.File, "later") == "saved"; }));
    EXPECT_EQ(ReadFile(f.File), "later");
    EXPECT_EQ(ReadFile(other), "later");
}

// One of several files saved together is not written in place: it is refused before anything changes.
TEST(Files, AsideOfSeveralFilesRefusesAFolderThatTakesNoNewFile) {
    TReadOnlyFolder f("earlier");
    ASSERT_FALSE(f.Tmp.Path().empty());
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        TFileAside file(f.File, TInPlace::Refused);
        return !file.Open() && file.Error() == "Permission denied" && file.Handle() == -1;
    }));
    EXPECT_EQ(ReadFile(f.File), "earlier");
}

// A file its owner made read-only is not replaced behind the owner's back: the save is refused with
// the reason, as a write of the file would be, and the file stays.
TEST(Files, AsideRefusesAFileItsOwnerMadeReadOnly) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0777), 0);
    const std::string name = tmp.Path() + "p.qvx";
    MakeFile(name, "earlier");
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    ASSERT_EQ(::chown(name.c_str(), CUnprivilegedId, CUnprivilegedId) == 0, ::geteuid() == 0);
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        TFileSetAside set(tmp.Path());
        return SaveText(name, "later") == "Permission denied" && set.Open() && !set.Add("p.qvx") &&
               set.Error() == "Permission denied" && set.FailedName() == name;
    }));
    EXPECT_EQ(ReadFile(name), "earlier");
    EXPECT_EQ(ModeOf(name) & 07777, 0444u);
}

// In a sticky folder open to everyone (as /tmp) a link is followed only where the kernel's guard follows
// it: when the saver or the folder's owner owns it. Another user's link there cannot turn a save into a
// write of the saver's own file. Needs root to hand the links to their owners.
TEST(Files, AsideFollowsLinksInAStickyFolderOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root";
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
    const std::string sticky = tmp.Path() + "sticky/";
    ASSERT_TRUE(CreateDir(sticky));
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const std::string own = tmp.Path() + "notes.txt";
    MakeFile(own, "my notes");
    ASSERT_EQ(::chown(own.c_str(), CUnprivilegedId, CUnprivilegedId), 0);
    const struct {
        const char* link;
        uid_t owner;
        const char* result;
    } cases[] = {
        {"other.qvx", COtherUser, "Permission denied"},
        {"mine.qvx", CUnprivilegedId, "saved"},
        {"folders.qvx", 0, "saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        MakeFile(own, "my notes");
        const std::string link = sticky + c.link;
        ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
        EXPECT_TRUE(AsUnprivilegedUser([&] { return SaveText(link, "saved through") == c.result; }));
        EXPECT_EQ(ReadFile(own), std::string(c.result) == "saved" ? "saved through" : "my notes");
        EXPECT_TRUE(IsLink(link));
    }
}

// In a sticky folder open to everyone (as /tmp) a file that neither the saver nor the folder's owner owns
// is not written, as the kernel's guard of such files has it, whatever the system's settings: so a file
// another user put there ahead of time never receives the saver's content, neither in place nor, by
// root, replaced. It is refused with "Permission denied" and stays as it was. A file of the folder's
// owner that everyone may write, which a user may not replace there, is saved in place (its owner and
// mode stay), and refused as one of several. Needs root to hand the files to their owners.
TEST(Files, AsideWritesAnotherUsersFileInAStickyFolderOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 01777), 0);
    const struct {
        const char* what;
        uid_t owner;
        bool byRoot;
        const char* result;
        const char* ofSeveral;  // the refusal of the file as one of several, of a set too
    } cases[] = {
        {"another user's, by a user", COtherUser, false, "Permission denied", "Permission denied"},
        {"another user's, by root", COtherUser, true, "Permission denied", "Permission denied"},
        {"the folder owner's, by a user", 0, false, "saved", "Operation not permitted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = tmp.Path() + "shared.qvx";
        MakeFile(name, "earlier");
        ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
        ASSERT_EQ(::chown(name.c_str(), c.owner, c.owner), 0);
        const auto save = [&] {
            TFileAside several(name, TInPlace::Refused);
            TFileSetAside set(tmp.Path());
            const bool setRefused = set.Open() && !set.Add("shared.qvx") && set.Error() == c.ofSeveral;
            return !several.Open() && several.Error() == c.ofSeveral && setRefused && ReadFile(name) == "earlier" &&
                   SaveText(name, "later") == c.result;
        };
        EXPECT_TRUE(c.byRoot ? save() : AsUnprivilegedUser(save));
        EXPECT_EQ(ReadFile(name), std::string(c.result) == "saved" ? "later" : "earlier");
        EXPECT_EQ(OwnerOf(name), c.owner);
        EXPECT_EQ(ModeOf(name) & 07777, 0666u);
        EXPECT_EQ(Contents(tmp.Path()), (std::map<std::string, std::string>{{"shared.qvx", ReadFile(name)}}));
        DeleteFile(name);
    }
}

// A sticky folder that only its group may write is guarded as the system has it: at level 2 of
// fs.protected_regular another user's file there is refused ("Permission denied", by root too), at level
// 1, and where the level cannot be read, it is written in place as the kernel would let it be. The level
// is bound over the system's in a mount namespace of a child's own, so the machine's setting stays; the
// saver is of the folder's group. Needs root to hand the files to their owners and to mount.
TEST(Files, AsideGuardsAStickyFolderOfAGroupByTheSystemsLevel) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user and a mount need root";
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
    const std::string folder = tmp.Path() + "group/";
    ASSERT_TRUE(CreateDir(folder));
    ASSERT_EQ(::chown(folder.c_str(), 0, CUnprivilegedId), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01770), 0);
    const std::string level = tmp.Path() + "level";
    const std::string name = folder + "planted.qvx";
    const struct {
        const char* level;  // nullptr: one that cannot be read
        bool byRoot;
        const char* result;
    } cases[] = {
        {"2\n", false, "Permission denied"},
        {"2\n", true, "Permission denied"},
        {"1\n", false, "saved"},
        {nullptr, false, "saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level ? c.level : "unreadable or empty") + (c.byRoot ? ", by root" : ", by a user"));
        MakeFile(name, "planted");
        ASSERT_EQ(::chown(name.c_str(), COtherUser, CUnprivilegedId), 0);
        ASSERT_EQ(::chmod(name.c_str(), 0664), 0);
        WriteFile(level, c.level ? c.level : "");
        ASSERT_EQ(::chmod(level.c_str(), c.level ? 0644 : 0), 0);
        EXPECT_TRUE(InChild([&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(level.c_str(), "/proc/sys/fs/protected_regular", nullptr, MS_BIND, nullptr) != 0)
                return false;
            const auto save = [&] { return SaveText(name, "the saver's") == c.result; };
            return c.byRoot ? save() : AsUnprivilegedUser(save);
        }));
        EXPECT_EQ(ReadFile(name), std::string(c.result) == "saved" ? "the saver's" : "planted");
        EXPECT_EQ(OwnerOf(name), COtherUser);
        DeleteFile(name);
    }
}

// A scratch file without a name: nothing of it shows in the folder unless it is given a name, which
// never replaces a file; a folder that takes no new file refuses it with the reason.
TEST(Files, UnnamedFileLeavesNoName) {
    TReadOnlyFolder f("earlier");
    ASSERT_FALSE(f.Tmp.Path().empty());
    for (const bool named : {false, true}) {
        const int fd = OpenUnnamedFile(f.Tmp.Path(), "capture.rvx#0");
        ASSERT_GE(fd, 0) << std::strerror(errno);
        char back[4] = {};
        EXPECT_EQ(::write(fd, "data", 4), 4);
        EXPECT_EQ(::pread(fd, back, 4, 0), 4);
        EXPECT_EQ(std::string(back, 4), "data");
        if (named) {
            EXPECT_TRUE(NameUnnamedFile(fd, f.Tmp.Path() + "capture.rvx#0"));
            EXPECT_FALSE(NameUnnamedFile(fd, f.Folder + "p.qvx"));
            EXPECT_EQ(errno, EEXIST);
        }
        ::close(fd);
    }
    EXPECT_EQ(Contents(f.Tmp.Path()), (std::map<std::string, std::string>{{"ro", "<folder>"}, {"capture.rvx#0", "data"}}));
    EXPECT_EQ(ReadFile(f.File), "earlier");
    EXPECT_TRUE(AsUnprivilegedUser([&] { return OpenUnnamedFile(f.Folder, "capture.rvx#0") == -1 && errno == EACCES; }));
}

// Where the file system has no unnamed files, a scratch file has a hidden name of the writer's own until
// it is named (the hidden name goes, and so does the writer's mark) or closed.
TEST(Files, UnnamedFileWithoutUnnamedFilesHasAHiddenNameUntilNamedOrClosed) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string kept = tmp.Path() + "capture.rvx#0";
    EXPECT_TRUE(InChild([&] {
        if (!InjectDiskFaults({.NoUnnamedFiles = true})) return false;
        const int named = OpenUnnamedFile(tmp.Path(), "capture.rvx#0");
        const int closed = OpenUnnamedFile(tmp.Path(), "capture.rvx#1");
        const bool hidden = named >= 0 && closed >= 0 && Contents(tmp.Path()).size() == 2;
        const bool taken = ::write(named, "data", 4) == 4 && NameUnnamedFile(named, kept) &&
                           !NameUnnamedFile(closed, kept) && errno == EEXIST;
        CloseUnnamedFile(named);
        CloseUnnamedFile(closed);
        char mark[8];
        return hidden && taken && ::getxattr(kept.c_str(), AsideMark, mark, sizeof mark) < 0 &&
               Contents(tmp.Path()) == std::map<std::string, std::string>{{"capture.rvx#0", "data"}};
    }));
}

namespace {
// Saves files (name, content) together into dir: "" when done, else the failure with its file.
std::string SaveSet(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    TFileSetAside set(dir);
    if (!set.Open()) return set.FailedName() + ": " + set.Error();
    for (const auto& [name, text] : files) {
        if (!set.Add(name) || !set.Write(text.data(), text.size())) return set.FailedName() + ": " + set.Error();
    }
    return set.Commit() ? "" : set.FailedName() + ": " + set.Error();
}
}  // namespace

// Files saved together all take their names, keeping what the earlier files had; a link at a name gives
// way to the file and what it pointed at stays; nothing of the writer's own is left.
TEST(Files, FileSetPutsEveryFileInPlace) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string dir = tmp.Path() + "dest";
    ASSERT_TRUE(CreateDir(dir));
    ASSERT_TRUE(CreateDir(tmp.Path() + "outside"));
    MakeFile(tmp.Path() + "outside/keep.txt", "precious");
    MakeFile(dir + "/a.txt", "old a");
    ASSERT_EQ(::chmod((dir + "/a.txt").c_str(), 0640), 0);
    ASSERT_EQ(::link((dir + "/a.txt").c_str(), (tmp.Path() + "outside/a-too.txt").c_str()), 0);
    ASSERT_EQ(::symlink("../outside/keep.txt", (dir + "/b.txt").c_str()), 0);
    ASSERT_EQ(::symlink("../outside/none.txt", (dir + "/c.txt").c_str()), 0);
    EXPECT_EQ(SaveSet(dir, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}, {"d.txt", ""}}), "");
    EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{
                                 {"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}, {"d.txt", ""}}));
    EXPECT_EQ(ModeOf(dir + "/a.txt") & 07777, 0640u);
    EXPECT_EQ(Contents(tmp.Path() + "outside"),
              (std::map<std::string, std::string>{{"keep.txt", "precious"}, {"a-too.txt", "old a"}}));
}

// A name that cannot take its file is refused when it is added, with its reason, and nothing changes;
// one that can no longer take it when the files are put in place (something took a new name, a folder
// took an earlier file's place) puts back every file already replaced, with its mode.
TEST(Files, FileSetChangesNothingUnlessAllTakeTheirNames) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string dir = tmp.Path() + "dest";
    const std::string in = dir + "/";
    const std::string tooLong(300, 'n');
    const auto makeFolder = [&](const std::string& name) {
        return [&in, name] {
            std::filesystem::remove(in + name);
            CreateDir(in + name);
        };
    };
    const struct {
        const char* what;
        std::string name;                 // the third file, after a.txt and b.txt
        std::function<void()> before;     // before the set is made
        std::function<void()> meanwhile;  // between the adds and the commit
        std::string error;
        std::map<std::string, std::string> after;  // beside what the folder held before
    } cases[] = {
        {"a folder at the name", "sub", makeFolder("sub"), nullptr, "sub: Is a directory", {{"sub", "<folder>"}}},
        {"a FIFO at the name", "fifo", [&] { ::mkfifo((in + "fifo").c_str(), 0600); }, nullptr,
         "fifo: Not a regular file", {{"fifo", "<other>"}}},
        {"a name too long", tooLong, nullptr, nullptr, tooLong + ": File name too long", {}},
        {"a name with a folder", "sub/x.txt", nullptr, nullptr, "sub/x.txt: Invalid argument", {}},
        {"a name twice", "a.txt", nullptr, nullptr, "a.txt: File exists", {}},
        {"a new name taken meanwhile", "e.txt", nullptr, [&] { WriteFile(in + "e.txt", "someone's"); },
         "e.txt: File exists", {{"e.txt", "someone's"}}},
        {"a file become a folder meanwhile", "c.txt", nullptr, makeFolder("c.txt"), "c.txt: Is a directory",
         {{"c.txt", "<folder>"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(CreateDir(dir));
        MakeFile(in + "a.txt", "old a");
        ASSERT_EQ(::chmod((in + "a.txt").c_str(), 0600), 0);
        MakeFile(in + "c.txt", "old c");
        if (c.before) c.before();
        std::string result;
        {
            TFileSetAside set(dir);
            ASSERT_TRUE(set.Open());
            bool added = true;
            for (const std::string& name : {std::string("a.txt"), std::string("b.txt"), c.name})
                added = added && set.Add(name) && set.Write("new", 3);
            if (added && c.meanwhile) c.meanwhile();
            EXPECT_FALSE(added && set.Commit());
            result = set.FailedName() + ": " + set.Error();
        }
        std::map<std::string, std::string> expected = {{"a.txt", "old a"}, {"c.txt", "old c"}};
        for (const auto& [name, text] : c.after) expected[name] = text;
        EXPECT_EQ(result, in + c.error);
        EXPECT_EQ(Contents(dir), expected);
        EXPECT_EQ(ModeOf(in + "a.txt") & 07777, 0600u);
    }
}

// However many files go together, the set holds a few descriptors, and flushes fewer files at once where
// it may open fewer (in a child, so the limit stays there).
TEST(Files, FileSetOfThousandsOfFilesUnderALowDescriptorLimit) {
    // 3,000 files under 256, and 100 under a limit that leaves the set fewer files than it flushes at
    // once beside its own three.
    for (const auto& [open, CFiles] : {std::pair<rlim_t, int>{256, 3000}, {10, 100}}) {
        SCOPED_TRACE(open);
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        EXPECT_TRUE(InChild([&] {
            const rlimit limit{open, open};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
            TFileSetAside set(tmp.Path());
            bool done = set.Open();
            for (int i = 0; i < CFiles && done; ++i) {
                const std::string text = std::to_string(i);
                done = set.Add("f" + text + ".txt") && set.Write(text.data(), text.size());
            }
            return done && set.Commit();
        }));
        const std::map<std::string, std::string> files = Contents(tmp.Path());
        EXPECT_EQ(files.size(), static_cast<size_t>(CFiles));
        const std::string last = std::to_string(CFiles - 1);
        EXPECT_EQ(files.count("f" + last + ".txt") ? files.at("f" + last + ".txt") : "", last);
    }
}

// An earlier file that its owner may write but not read (mode 0200) is replaced as any other, and the
// new file keeps that mode (an ordinary user's case).
TEST(Files, FileSetReplacesAFileItsOwnerMayOnlyWrite) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0777), 0);
    const std::string name = tmp.Path() + "w.dat";
    MakeFile(name, "earlier");
    ASSERT_EQ(::chmod(name.c_str(), 0200), 0);
    ASSERT_EQ(::chown(name.c_str(), CUnprivilegedId, CUnprivilegedId) == 0, ::geteuid() == 0);
    EXPECT_TRUE(AsUnprivilegedUser([&] { return SaveSet(tmp.Path(), {{"w.dat", "later"}, {"n.dat", "new"}}).empty(); }));
    EXPECT_EQ(ReadFile(name), "later");
    EXPECT_EQ(ModeOf(name) & 07777, 0200u);
}

// Where the process may start no thread (its user's limit of processes reached), the files are flushed
// all the same (an ordinary user's limit, so checked as one).
TEST(Files, FileSetIsSavedWhereNoThreadCanStart) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0777), 0);
    std::vector<std::pair<std::string, std::string>> files;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 20; ++i) {
        files.emplace_back(std::string("f").append(std::to_string(i)), std::to_string(i));
        expected.insert(files.back());
    }
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return false;
        try {
            std::thread([] {}).join();
            return false;
        } catch (const std::system_error&) {
        }
        return SaveSet(tmp.Path(), files).empty();
    }));
    EXPECT_EQ(Contents(tmp.Path()), expected);
}

// In a folder that takes no new file the set is refused before anything changes, with the reason,
// although the files there may be written.
TEST(Files, FileSetRefusesAFolderThatTakesNoNewFile) {
    TReadOnlyFolder f("earlier");
    ASSERT_FALSE(f.Tmp.Path().empty());
    EXPECT_TRUE(AsUnprivilegedUser([&] { return SaveSet(f.Folder, {{"p.qvx", "later"}}) == f.Folder + ": Permission denied"; }));
    EXPECT_EQ(Contents(f.Folder), (std::map<std::string, std::string>{{"p.qvx", "earlier"}}));
}

// A folder that takes files but may not be listed (as a drop folder, mode 0733): files saved together
// take their names there, one of them over an earlier file, as a single file saved there does. An
// ordinary user's case, so checked as one.
TEST(Files, FileSetSavesIntoAFolderThatMayNotBeListed) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
    const std::string dir = tmp.Path() + "drop/";
    ASSERT_TRUE(CreateDir(dir));
    MakeFile(dir + "a.txt", "old a");
    ASSERT_EQ(::chmod((dir + "a.txt").c_str(), 0666), 0);
    // Root's folder is listed by root alone; an ordinary user's by nobody.
    ASSERT_EQ(::chmod(dir.c_str(), ::geteuid() == 0 ? 0733 : 0333), 0);
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        return SaveSet(dir, {{"a.txt", "new a"}, {"b.txt", "new b"}}).empty() && SaveText(dir + "c.txt", "c") == "saved";
    }));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(Contents(dir),
              (std::map<std::string, std::string>{{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "c"}}));
}

// In a sticky folder open to everyone (as /tmp) files saved together keep the rule of a single file: a
// name held by a file or a link that neither the saver nor the folder's owner owns is refused with
// "Permission denied" when it is added, by root too, so none of the files changes; a name of the saver's
// own or of the folder's owner takes its file. Needs root to hand the names to their owners.
TEST(Files, FileSetReplacesInAStickyFolderOnlyWhatTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 01777), 0);
    const std::string b = tmp.Path() + "b.txt";
    const struct {
        const char* what;
        uid_t owner;  // of what stands at b.txt
        bool link;
        bool byRoot;
        const char* error;  // "" where the set is saved
    } cases[] = {
        {"another user's file, by a user", COtherUser, false, false, "Permission denied"},
        {"another user's file, by root", COtherUser, false, true, "Permission denied"},
        {"another user's link, by root", COtherUser, true, true, "Permission denied"},
        {"the saver's own file, by a user", CUnprivilegedId, false, false, ""},
        {"the saver's own link, by a user", CUnprivilegedId, true, false, ""},
        {"the folder owner's file, by root", 0, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.link) {
            ASSERT_EQ(::symlink("a.txt", b.c_str()), 0);
        } else {
            MakeFile(b, "earlier b");
        }
        ASSERT_EQ(::lchown(b.c_str(), c.owner, c.owner), 0);
        const std::map<std::string, std::string> saved = {{"a.txt", "new a"}, {"b.txt", "new b"}};
        const std::map<std::string, std::string> before = Contents(tmp.Path());
        const std::string expected = *c.error ? b + ": " + c.error : "";
        const auto save = [&] { return SaveSet(tmp.Path(), {{"a.txt", "new a"}, {"b.txt", "new b"}}) == expected; };
        EXPECT_TRUE(c.byRoot ? save() : AsUnprivilegedUser(save));
        EXPECT_EQ(Contents(tmp.Path()), *c.error ? before : saved);
        std::filesystem::remove(tmp.Path() + "a.txt");
        std::filesystem::remove(b);
    }
}

// A set killed before it puts its files in place leaves its private folder, which the next writer into
// that folder (in another process) removes; a set still at work keeps its own.
TEST(Files, FileSetKilledLeavesWhatTheNextWriterRemoves) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string& d = tmp.Path();
    MakeFile(d + "a.txt", "old a");
    EXPECT_TRUE(KilledIn([&] {
        TFileSetAside set(d);
        if (set.Open() && set.Add("a.txt") && set.Write("new a", 5) && set.Add("b.txt") && set.Write("new b", 5))
            ::raise(SIGKILL);
    }));
    std::map<std::string, std::string> now = Contents(d);
    now.erase("a.txt");
    ASSERT_EQ(now.size(), 1u);
    const std::string left = now.begin()->first;
    EXPECT_EQ(now[left], "<folder>");

    TFileSetAside working(d);
    ASSERT_TRUE(working.Open());
    ASSERT_TRUE(working.Add("c.txt"));
    EXPECT_TRUE(InChild([&] { return SaveText(d + "x.txt", "x") == "saved"; }));
    now = Contents(d);
    EXPECT_EQ(now.count(left), 0u);
    EXPECT_EQ(now.size(), 3u);  // a.txt, x.txt and the working set's folder
    EXPECT_TRUE(working.Write("c", 1) && working.Commit());
    EXPECT_EQ(Contents(d), (std::map<std::string, std::string>{{"a.txt", "old a"}, {"c.txt", "c"}, {"x.txt", "x"}}));
}

// A program that reports what it wrote hears of every file a writer put in place, by its absolute
// name (a relative one resolved against the working folder of the save), and of none that failed; an
// inner scope hears of them while it lives, the outer one again after it.
TEST(Files, EveryFilePutInPlaceIsTold) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    std::vector<std::string> outer, inner;
    {
        const TFilesWrittenScope outerScope([&](const std::string& name) { outer.push_back(name); });
        EXPECT_EQ(SaveText(tmp.Path() + "a.qvx", "a"), "saved");
        {
            const TFilesWrittenScope innerScope([&](const std::string& name) { inner.push_back(name); });
            const std::string here = std::filesystem::current_path().string();
            std::filesystem::current_path(tmp.Path());
            EXPECT_EQ(SaveText("b.qvx", "b"), "saved");
            std::filesystem::current_path(here);
            EXPECT_NE(SaveText(tmp.Path() + "missing/c.qvx", "c"), "saved");
            EXPECT_EQ(SaveSet(tmp.Path(), {{"d.txt", "d"}, {"e.txt", "e"}}), "");
        }
        EXPECT_FALSE(WriteFileAside(tmp.Path() + "f.qvx", [](TFileAside&) { return false; }));
        EXPECT_EQ(SaveText(tmp.Path() + "g.qvx", "g"), "saved");
    }
    EXPECT_EQ(SaveText(tmp.Path() + "h.qvx", "h"), "saved");
    std::string folder = tmp.Path();
    if (folder.back() != '/') folder += '/';
    EXPECT_EQ(outer, (std::vector<std::string>{folder + "a.qvx", folder + "g.qvx"}));
    EXPECT_EQ(inner, (std::vector<std::string>{folder + "b.qvx", folder + "d.txt", folder + "e.txt"}));
}

// A set killed while it puts its files in place (40 files, every fourth over an earlier one) leaves each
// name with its earlier file or its new one, whole. The next writer into the folder (in another process)
// acts only on what the killed set provably left: it removes the files still staged and keeps each
// earlier file that a placed one replaced beside it, as NAME.earlier (or the first free NAME.earlier.n),
// with its mode, telling so on the debug output; it completes nothing and puts nothing back, so whatever
// the user did to a name since (wrote a file anew in place, deleted it, wrote a new one of that name)
// stays as the user left it. Nothing of the writer's own is left.
TEST(Files, FileSetKilledWhilePlacingLeavesEachFileEarlierOrNewAndKeepsTheEarlier) {
    constexpr size_t CFiles = 40;
    const auto nameOf = [](size_t i) { return std::string("f").append(std::to_string(i)).append(".txt"); };
    const struct {
        const char* what;
        size_t killedAt;  // the number of the file about to be put in place
        std::function<void(const std::string& dir)> meanwhile;
        std::map<std::string, std::string> changed;  // what the user's doings left
    } cases[] = {
        {"before the first", 0, nullptr, {}},
        {"halfway", 21, nullptr, {}},
        {"before the last", CFiles - 1, nullptr, {}},
        {"halfway, a file still to be placed written anew in place", 21,
         [&](const std::string& d) { std::ofstream(d + nameOf(24)) << "the user's own 24"; },
         {{nameOf(24), "the user's own 24"}}},
        {"halfway, a placed file deleted", 21, [&](const std::string& d) { std::filesystem::remove(d + nameOf(4)); },
         {{nameOf(4), ""}}},
        {"halfway, a placed file replaced by a new one of the name", 21,
         [&](const std::string& d) {
             std::filesystem::remove(d + nameOf(8));
             std::ofstream(d + nameOf(8)) << "the user's new 8";
         },
         {{nameOf(8), "the user's new 8"}}},
        {"halfway, a name still to be placed, new to the set, taken", 21,
         [&](const std::string& d) { std::ofstream(d + nameOf(25)) << "the user's 25"; },
         {{nameOf(25), "the user's 25"}}},
        {"halfway, the kept name taken", 21, [&](const std::string& d) { std::ofstream(d + nameOf(0) + ".earlier") << "mine"; },
         {{nameOf(0) + ".earlier", "mine"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder tmp, told;
        ASSERT_FALSE(tmp.Path().empty());
        ASSERT_FALSE(told.Path().empty());
        const std::string& d = tmp.Path();
        std::vector<std::pair<std::string, std::string>> files;
        std::map<std::string, std::string> mix, kept;
        for (size_t i = 0; i < CFiles; ++i) {
            const std::string name = nameOf(i);
            files.emplace_back(name, "new " + std::to_string(i));
            const std::string earlier = "old " + std::to_string(i);
            if (i % 4 == 0) {
                MakeFile(d + name, earlier);
                ASSERT_EQ(::chmod((d + name).c_str(), 0640), 0);
            }
            if (i < c.killedAt) mix[name] = files.back().second;
            else if (i % 4 == 0) mix[name] = earlier;
            if (i < c.killedAt && i % 4 == 0) kept[name + ".earlier"] = earlier;
        }
        EXPECT_TRUE(KilledIn([&] {
            FileSetPlacingHook = [&](size_t file) {
                if (file == c.killedAt) ::raise(SIGKILL);
            };
            SaveSet(d, files);
        }));
        std::map<std::string, std::string> left = Contents(d);
        ASSERT_EQ(left.size(), mix.size() + 1);
        ASSERT_TRUE(left.begin()->first.starts_with(".aside."));
        left.erase(left.begin());
        EXPECT_EQ(left, mix);

        if (c.meanwhile) c.meanwhile(d);
        EXPECT_TRUE(InChild([&] {
            std::string seen;
            SetDebugOutputListener([&](const std::string& text) { seen += text; });
            const bool saved = SaveSet(d, {{"x.txt", "x"}}).empty();
            SetDebugOutputListener(nullptr);
            WriteFile(told.Path() + "told", seen);
            return saved;
        }));
        std::map<std::string, std::string> expected = mix;
        for (const auto& [name, text] : kept) expected[name] = text;
        if (kept.count(nameOf(0) + ".earlier") && c.changed.count(nameOf(0) + ".earlier"))
            expected[nameOf(0) + ".earlier.1"] = kept[nameOf(0) + ".earlier"];
        for (const auto& [name, text] : c.changed) {
            if (text.empty()) expected.erase(name);
            else expected[name] = text;
        }
        expected["x.txt"] = "x";
        EXPECT_EQ(Contents(d), expected);
        if (c.killedAt > 0) {
            const std::string keptName = nameOf(0) + (c.changed.count(nameOf(0) + ".earlier") ? ".earlier.1" : ".earlier");
            EXPECT_EQ(ModeOf(d + keptName) & 07777, 0640u);
        }
        const std::string seen = ReadFile(told.Path() + "told");
        for (const auto& [name, text] : expected) {
            if (name.find(".earlier") == std::string::npos || c.changed.count(name)) continue;
            EXPECT_NE(seen.find(": a save of several files was cut short after it replaced this file; the earlier "
                                "file is kept as " + name + "\n"), std::string::npos) << seen;
        }
    }
}

// Where the file system cannot swap two names, a set swaps in three renames; killed between the earlier
// file's leaving its name and the new file's coming, the name is left empty by the save itself, and the
// next writer gives it its earlier file back, or keeps that beside it where a file took the name since.
// Where no file can be marked (no user extended attributes), the set's list proves its private folder
// the writer's own: a set killed before its placing is removed whole, and one killed while placing is
// resolved as on any file system. Nothing of the writer's own is left.
TEST(Files, FileSetKilledWithoutSwapsOrMarksIsResolvedByTheNextWriter) {
    const struct {
        const char* what;
        TDiskFaults faults;
        size_t killedAt;  // the number of the file about to be put in place, past the last: none
        bool nameTaken;   // meanwhile a file takes the name of the first file
        std::map<std::string, std::string> after;  // beside the other earlier files and x.txt
    } cases[] = {
        {"no swaps, killed inside the first", {.NoRenameExchange = true, .KillAtRenameOutOfLaterFolder = true}, 9,
         false, {{"f0", "old 0"}}},
        {"no swaps, killed inside the first, the name taken since",
         {.NoRenameExchange = true, .KillAtRenameOutOfLaterFolder = true}, 9, true,
         {{"f0", "the user's"}, {"f0.earlier", "old 0"}}},
        {"no marks, killed before the placing", {.NoExtendedAttributes = true}, 0, false, {{"f0", "old 0"}}},
        {"no marks, killed halfway", {.NoExtendedAttributes = true}, 2, false,
         {{"f0", "new 0"}, {"f0.earlier", "old 0"}, {"f1", "new 1"}, {"f1.earlier", "old 1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        const std::string& d = tmp.Path();
        std::vector<std::pair<std::string, std::string>> files;
        std::map<std::string, std::string> expected;
        for (size_t i = 0; i < 3; ++i) {
            const std::string name = std::string("f").append(std::to_string(i));
            MakeFile(d + name, "old " + std::to_string(i));
            files.emplace_back(name, "new " + std::to_string(i));
            expected[name] = "old " + std::to_string(i);
        }
        const int status = StatusOfChild([&] {
            if (!InjectDiskFaults(c.faults)) return 3;
            FileSetPlacingHook = [&](size_t file) {
                if (file == c.killedAt) ::raise(SIGKILL);
            };
            SaveSet(d, files);
            return 4;
        });
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (c.nameTaken) WriteFile(d + "f0", "the user's");
        EXPECT_TRUE(InChild([&] { return InjectDiskFaults(c.faults) && SaveSet(d, {{"x.txt", "x"}}).empty(); }));
        for (const auto& [name, text] : c.after) expected[name] = text;
        expected["x.txt"] = "x";
        EXPECT_EQ(Contents(d), expected);
    }
}

namespace {
// Kills a set of files (name, content) into dir in a child, before it puts file killedAt in place (the
// number of files: once all are in place and the removal of what they replaced begins).
bool KillSetAt(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files, size_t killedAt,
               const TDiskFaults& faults = {}) {
    return KilledIn([&] {
        if (!InjectDiskFaults(faults)) return;
        FileSetPlacingHook = [&](size_t file) {
            if (file == killedAt) ::raise(SIGKILL);
        };
        SaveSet(dir, files);
    });
}

// Files f0 ... f(count - 1) of dir holding "old i", and the set that replaces each with "new i".
std::vector<std::pair<std::string, std::string>> EarlierFilesAndTheirSet(const std::string& dir, size_t count,
                                                                         const std::string& prefix = "f") {
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        MakeFile(dir + name, "old " + std::to_string(i));
        files.emplace_back(name, "new " + std::to_string(i));
    }
    return files;
}

// Runs Save in a child (as the unprivileged user where asUser), with what the writer tells collected
// into told: whether it answered true.
template <class F>
bool TellingChild(F&& Save, std::string& told, bool asUser = false) {
    TScratchFolder out;
    ::chmod(out.Path().c_str(), 0777);
    const auto run = [&] {
        std::string seen;
        const TFileNoticesScope notices([&](const std::string& text) { seen += text + "\n"; });
        const bool done = Save();
        WriteFile(out.Path() + "told", seen);
        return done;
    };
    const bool done = asUser ? AsUnprivilegedUser(run) : InChild(run);
    told = ReadFile(out.Path() + "told");
    return done;
}

// The entries of dir whose names end so.
std::map<std::string, std::string> EndingIn(const std::map<std::string, std::string>& entries, std::string_view ending) {
    std::map<std::string, std::string> found;
    for (const auto& [name, text] : entries) {
        if (std::string_view(name).find(ending) != std::string_view::npos) found[name] = text;
    }
    return found;
}
}  // namespace

// An earlier file that a killed set replaced, and that the next process cannot give a name of its own
// (the disk has no room for a new name, the folder takes no new file for a while), stays in the set's
// private folder with the list that proves it, and that process says so; a later process keeps it as
// NAME.earlier. A name too long for the ending is cut short before it. No earlier file is ever lost.
TEST(Files, FileSetKeepsAnEarlierFileItCannotNameWithItsProofUntilItCan) {
    const std::string longName(250, 'L');
    const struct {
        const char* what;
        std::string prefix;    // of the set's names
        TDiskFaults faults;    // of the next process
        bool readOnly;         // the folder takes no new file from the next process
        std::string keptAs;    // the name the first earlier file gets at last
    } cases[] = {
        {"no room for names", "f", {.NoRoomForNames = true}, false, "f0.earlier"},
        {"a folder made read-only for a while", "f", {}, true, "f0.earlier"},
        {"a name too long for the ending", longName, {}, false, longName.substr(0, 247) + ".earlier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
        const std::string d = tmp.Path() + "d/";
        ASSERT_TRUE(CreateDir(d));
        ASSERT_EQ(::chown(d.c_str(), CUnprivilegedId, CUnprivilegedId) == 0, ::geteuid() == 0);
        const auto files = EarlierFilesAndTheirSet(d, 4, c.prefix);
        for (const auto& [name, text] : files) ::chown((d + name).c_str(), CUnprivilegedId, CUnprivilegedId);
        EXPECT_TRUE(AsUnprivilegedUser([&] { return KillSetAt(d, files, 3); }));
        if (c.readOnly) {
            ASSERT_EQ(::chmod(d.c_str(), 0555), 0);
        }
        std::string told;
        EXPECT_TRUE(TellingChild([&] { return InjectDiskFaults(c.faults) && SaveText(d + files[3].first, "x") == "saved"; },
                                 told, true));
        ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
        std::map<std::string, std::string> now = Contents(d);
        if (c.prefix == "f") {
            EXPECT_TRUE(EndingIn(now, ".earlier").empty());
            EXPECT_NE(told.find("f0: a save of several files was cut short after it replaced this file; the earlier file "
                                "could not be given a name ("), std::string::npos) << told;
            EXPECT_NE(told.find("the next save into the folder tries again\n"), std::string::npos) << told;
            EXPECT_TRUE(AsUnprivilegedUser([&] { return SaveText(d + "y", "y") == "saved"; }));
            now = Contents(d);
        }
        const std::map<std::string, std::string> kept = EndingIn(now, ".earlier");
        EXPECT_EQ(kept.size(), 3u);
        EXPECT_EQ(kept.count(c.keptAs) ? kept.at(c.keptAs) : "", "old 0");
        for (const auto& [name, text] : now) EXPECT_FALSE(name.starts_with(".aside.")) << name;
    }
}

// What a killed set left in its private folder is told apart by what the folder itself proves, also
// in a copy of the folder (other inodes and change times): a file never placed goes, never to come out
// as NAME.earlier; the files that a completed set replaced, whose removal a kill cut short, go all; a
// folder without a list is removed only where it holds no file, and a kill before the folder or a
// single file's named temporary is marked leaves nothing that stays.
TEST(Files, FileSetLeftoversAreToldApartByWhatTheFolderProves) {
    const struct {
        const char* what;
        size_t killedAt;  // of six files; 6: all in place
        bool copied;
        std::map<std::string, std::string> kept;  // the earlier files kept
    } cases[] = {
        {"killed at the third, in the folder", 2, false, {{"f0.earlier", "old 0"}, {"f1.earlier", "old 1"}}},
        {"killed at the third, in a copy", 2, true, {{"f0.earlier", "old 0"}, {"f1.earlier", "old 1"}}},
        {"killed in the removal of what it replaced", 6, false, {}},
        {"killed in the removal of what it replaced, in a copy", 6, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        const std::string d = tmp.Path() + "d/", copy = tmp.Path() + "copy/";
        ASSERT_TRUE(CreateDir(d));
        const auto files = EarlierFilesAndTheirSet(d, 6);
        EXPECT_TRUE(KillSetAt(d, files, c.killedAt));
        if (c.copied) std::filesystem::copy(d, copy, std::filesystem::copy_options::recursive);
        const std::string& where = c.copied ? copy : d;
        EXPECT_TRUE(InChild([&] { return SaveText(where + "x", "x") == "saved"; }));
        std::map<std::string, std::string> expected = c.kept;
        for (size_t i = 0; i < 6; ++i) expected["f" + std::to_string(i)] = (i < c.killedAt ? "new " : "old ") + std::to_string(i);
        expected["x"] = "x";
        EXPECT_EQ(Contents(where), expected);
    }
    // Killed before the mark: the set's folder and a named temporary, empty.
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set ? "a set's folder" : "a named temporary");
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        MakeFile(tmp.Path() + "p", "earlier");
        const int status = StatusOfChild([&] {
            if (!InjectDiskFaults({.NoUnnamedFiles = true, .KillAtMark = true})) return 3;
            if (set) SaveSet(tmp.Path(), {{"p", "later"}});
            else SaveText(tmp.Path() + "p", "later");
            return 4;
        });
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(Contents(tmp.Path()).size(), 2u);
        EXPECT_TRUE(InChild([&] { return InjectDiskFaults({.NoUnnamedFiles = true}) && SaveText(tmp.Path() + "x", "x") == "saved"; }));
        EXPECT_EQ(Contents(tmp.Path()), (std::map<std::string, std::string>{{"p", "earlier"}, {"x", "x"}}));
    }
}

// A failing set puts back only what it placed: a name that another program wrote meanwhile keeps that
// program's file (the earlier file beside it as NAME.earlier), and without RENAME_EXCHANGE a rename
// that fails inside the swap of three leaves the earlier file at its name; every other name holds its
// earlier file again, and nothing of the writer's own is left.
TEST(Files, FileSetPutsBackOnlyWhatItPlaced) {
    const struct {
        const char* what;
        TDiskFaults faults;
        bool otherWrites;  // before the third file is placed, another program replaces f0 and takes n2
        std::string error;
        std::map<std::string, std::string> after;  // beside the earlier f0 and f1
    } cases[] = {
        {"another program writes a placed name", {}, true, "n2: File exists",
         {{"f0", "the other program's"}, {"f0.earlier", "old 0"}, {"n2", "taken"}}},
        {"a rename inside the swap fails", {.NoRenameExchange = true, .FailRenameOutOfLaterFolder = true}, false,
         "f0: Input/output error", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        const std::string& d = tmp.Path();
        auto files = EarlierFilesAndTheirSet(d, 2);
        files.emplace_back("n2", "new 2");
        std::string told;
        EXPECT_TRUE(TellingChild([&] {
            if (!InjectDiskFaults(c.faults)) return false;
            FileSetPlacingHook = [&](size_t file) {
                if (file != 2 || !c.otherWrites) return;
                WriteFile(d + "other", "the other program's");
                std::filesystem::rename(d + "other", d + "f0");
                WriteFile(d + "n2", "taken");
            };
            return SaveSet(d, files) == d + c.error;
        }, told));
        std::map<std::string, std::string> expected = {{"f0", "old 0"}, {"f1", "old 1"}};
        for (const auto& [name, text] : c.after) expected[name] = text;
        EXPECT_EQ(Contents(d), expected);
    }
}

// A replaced file keeps its access: the ACL and the extended attributes a user set, saved alone or
// with others. Where a new file could not keep them (a file system that takes no attribute on a new
// file), a single file is written in place, which keeps all, and a set says what its file lost.
TEST(Files, AReplacedFileKeepsItsAccessControlAndAttributes) {
    // mode 0640, and user 1002 shut out
    const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id = 0xffffffffu) {
        std::string e(8, '\0');
        std::memcpy(e.data(), &tag, 2);
        std::memcpy(e.data() + 2, &perm, 2);
        std::memcpy(e.data() + 4, &id, 4);
        return e;
    };
    const uint32_t version = 2;
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl += entry(1, 6) + entry(2, 0, 1002) + entry(4, 4) + entry(0x10, 4) + entry(0x20, 0);
    const auto attribute = [](const std::string& name, const char* key) {
        std::string value(256, '\0');
        const ssize_t n = ::lgetxattr(name.c_str(), key, value.data(), value.size());
        return n < 0 ? std::string("none") : value.substr(0, static_cast<size_t>(n));
    };
    for (const bool set : {false, true}) {
        for (const bool attributesRefused : {false, true}) {
            SCOPED_TRACE(std::string(set ? "a set" : "a single file") + (attributesRefused ? ", attributes refused" : ""));
            TScratchFolder tmp;
            ASSERT_FALSE(tmp.Path().empty());
            const std::string name = tmp.Path() + "p.qvx";
            MakeFile(name, "earlier");
            ASSERT_EQ(::setxattr(name.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
            ASSERT_EQ(::setxattr(name.c_str(), "user.note", "kept", 4, 0), 0);
            const ino_t before = InodeOf(name);
            std::string told;
            EXPECT_TRUE(TellingChild([&] {
                if (attributesRefused && !InjectDiskFaults({.NoExtendedAttributes = true})) return false;
                return set ? SaveSet(tmp.Path(), {{"p.qvx", "later"}}).empty() : SaveText(name, "later") == "saved";
            }, told));
            EXPECT_EQ(ReadFile(name), "later");
            const bool lost = set && attributesRefused;
            EXPECT_EQ(attribute(name, "system.posix_acl_access") == acl, !lost);
            EXPECT_EQ(attribute(name, "user.note"), lost ? "none" : "kept");
            EXPECT_EQ(ModeOf(name) & 0777, 0640u);
            EXPECT_EQ(InodeOf(name) == before, !set && attributesRefused);
            EXPECT_EQ(told.find("p.qvx: the new file does not keep the extended attribute ") != std::string::npos, lost) << told;
        }
    }
}

// Where the file system has no locks, a save (replaced, in place, or a set) goes on without, as a
// reader does, and says so once.
TEST(Files, WithoutLocksASaveGoesOnAndSaysSo) {
    TReadOnlyFolder f("earlier");
    ASSERT_FALSE(f.Tmp.Path().empty());
    const std::string free = f.Tmp.Path() + "free/";
    ASSERT_TRUE(CreateDir(free));
    ASSERT_EQ(::chmod(free.c_str(), 0777), 0);
    const struct {
        const char* what;
        std::function<bool()> save;
        std::string file;
    } cases[] = {
        {"a replace", [&] { return SaveText(free + "a", "a") == "saved"; }, free + "a"},
        {"in place", [&] { return SaveText(f.File, "later") == "saved"; }, f.File},
        {"a set", [&] { return SaveSet(free, {{"b", "b"}, {"c", "c"}}).empty(); }, free},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string told;
        EXPECT_TRUE(TellingChild([&] {
            std::string read;
            return InjectDiskFaults({.NoLocks = true}) && c.save() && ReadFileContent(f.File, read);
        }, told, true));
        EXPECT_EQ(told, c.file + ": the file cannot be locked here (No locks available); the save goes on without a lock\n");
    }
    EXPECT_EQ(ReadFile(f.File), "later");
}

// A reader that has to wait for a save in place of the file (one stopped while it held the file's lock)
// says once that it waits, and for which file, and reads once the lock is let go.
TEST(Files, ReaderTellsOnceThatItWaits) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string name = tmp.Path() + "p.qvx";
    MakeFile(name, "content");
    const int holder = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::vector<std::string> told;
    std::string read;
    {
        // The holder lets go once it is told of, so the read waits no longer than that.
        const TFileNoticesScope notices([&](const std::string& text) {
            told.push_back(text);
            ::flock(holder, LOCK_UN);
        });
        EXPECT_TRUE(ReadFileContent(name, read));
    }
    ::close(holder);
    EXPECT_EQ(read, "content");
    EXPECT_EQ(told, std::vector<std::string>{name + ": the read waits for the file, which a save holds"});
}

// The earlier-size mark that a save in place killed once it made its room leaves acts only on the file
// as that save left it: a load reads the earlier content, and the next save cuts the file back. A file
// the user wrote anew since (in place, so the mark stays on it) is the user's: a later failing save
// leaves it as it is.
TEST(Files, AKilledSaveInPlacesMarkActsOnlyOnTheFileItWasSetOn) {
    const std::string earlier(3000, 'e'), users(250000, 'u');
    for (const bool reserves : {true, false}) {
        for (const bool rewritten : {false, true}) {
            SCOPED_TRACE(std::string(reserves ? "reserved" : "the tail written") + (rewritten ? ", the user's since" : ""));
            TReadOnlyFolder f(earlier);
            ASSERT_FALSE(f.Tmp.Path().empty());
            EXPECT_TRUE(AsUnprivilegedUser([&] {
                return KilledIn([&] {
                    TFileAside file(f.File);
                    if ((reserves || InjectDiskFaults({.NoReservations = true})) && file.Open() &&
                        file.Write(std::string(100000, 'k')) && file.Prepare())
                        ::raise(SIGKILL);
                });
            }));
            std::string read;
            EXPECT_TRUE(ReadFileContent(f.File, read, MaxTextFileSize));
            EXPECT_TRUE(read == earlier) << read.size() << " bytes read";
            if (rewritten) std::ofstream(f.File, std::ios::binary | std::ios::trunc) << users;
            EXPECT_TRUE(AsUnprivilegedUser([&] {
                return InjectDiskFaults({.NoReservations = true, .RoomEnd = 3000}) &&
                       SaveText(f.File, std::string(300000, 'n')) == "No space left on device";
            }));
            EXPECT_TRUE(ReadFile(f.File) == (rewritten ? users : earlier)) << ReadFile(f.File).size() << " bytes";
        }
    }
}

// A save in place killed while it makes its room, its tail half written past the earlier content,
// leaves a mark that proves nothing: a load refuses, naming the file and saying what the user can do,
// and leaves it as it is; cut back to the earlier size as told (or with the mark removed), it loads.
TEST(Files, AKilledSaveInPlacesHalfWrittenTailIsRefusedByALoadWithWhatToDo) {
    const std::string earlier(3000, 'e');
    constexpr off_t Block = 1 << 20;  // what the tail is written in at a time
    for (const bool cutBack : {true, false}) {
        SCOPED_TRACE(cutBack ? "cut back" : "the mark removed");
        TReadOnlyFolder f(earlier);
        ASSERT_FALSE(f.Tmp.Path().empty());
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            const int status = StatusOfChild([&] {
                TFileAside file(f.File);
                if (InjectDiskFaults({.NoReservations = true, .RoomEnd = 3000 + Block, .KillAtRoomEnd = true}) &&
                    file.Open() && file.Write(std::string(3 * Block, 'k')))
                    file.Prepare();
                return 1;
            });
            return WIFSIGNALED(status);
        }));
        ASSERT_EQ(ReadFile(f.File).size(), 3000u + Block);
        std::string read, refusal;
        try {
            ReadFileContent(f.File, read, MaxTextFileSize);
        } catch (const EFOpenError& e) {
            refusal = e.Message();
        }
        const std::string quoted = "\"" + f.File + "\"";
        EXPECT_EQ(refusal, "Cannot open file " + quoted + ". A save into it was cut short: its earlier content is its first "
                           "3000 bytes, perhaps followed by part of the new. If it has not been written since, cut it back "
                           "to them (truncate -s 3000 " + quoted + "); if it has, remove the save's mark (setfattr -x "
                           "user.fileaside.earlier-size " + quoted + ")");
        EXPECT_EQ(ReadFile(f.File).size(), 3000u + Block);
        if (cutBack) {
            ASSERT_EQ(::truncate(f.File.c_str(), 3000), 0);
        } else {
            ASSERT_EQ(::removexattr(f.File.c_str(), "user.fileaside.earlier-size"), 0);
        }
        EXPECT_TRUE(ReadFileContent(f.File, read, MaxTextFileSize));
        EXPECT_TRUE(read == (cutBack ? earlier : ReadFile(f.File))) << read.size() << " bytes read";
    }
}

// In a folder that the saver may not list (mode 0333), the folder cannot be opened to be flushed: the
// save flushes its file system instead, and a failure of that flush is the save's failure, not ignored.
TEST(Files, AsideInAFolderItMayNotListFlushesItsFileSystem) {
    TScratchFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
    const std::string dir = tmp.Path() + "drop/";
    ASSERT_TRUE(CreateDir(dir));
    ASSERT_EQ(::chown(dir.c_str(), CUnprivilegedId, CUnprivilegedId) == 0, ::geteuid() == 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0333), 0);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the flush fails" : "the flush works");
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            const std::string expected = fails ? "Input/output error" : "saved";
            return InjectDiskFaults({.FailFileSystemFlush = fails}) && SaveText(dir + "p.qvx", "later") == expected &&
                   (fails ? SaveSet(dir, {{"a", "a"}}) == dir + ": Input/output error" : SaveSet(dir, {{"a", "a"}}).empty());
        }));
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{{"a", "a"}, {"p.qvx", "later"}}));
}

// A failed save in place gives back exactly the room it took: the file's own preallocation past its
// end (ext4) stays. On a copy-on-write file system (btrfs), where an overwrite takes new room that
// nothing reserves, a save in place for which the free room is not there is refused before anything
// changes. The saver may write the file but not its folder; loop devices, as root.
TEST(Files, AsideInPlaceTakesOnlyTheRoomItNeedsAndGivesBackOnlyThat) {
    const struct {
        const char* type;
        const char* size;
        size_t earlier, preallocated, later;
        long long free;
    } cases[] = {
        {"ext4", "16M", 100000, 1000000, 3000000, 500 * 1024},
        {"btrfs", "128M", 8000000, 0, 8000000, 4000 * 1024},
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        if (!CanMakeLoopFileSystems(c.type)) {
            skipped += std::string(" no ") + c.type + " on a loop device here (needs root, mkfs." + c.type + " and /dev/loop-control);";
            continue;
        }
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        ASSERT_EQ(::chmod(tmp.Path().c_str(), 0755), 0);
        const std::string mounted = tmp.Path() + "fs/";
        ASSERT_TRUE(CreateDir(mounted));
        std::string earlier;
        for (size_t i = 0; earlier.size() < c.earlier; ++i) earlier += std::to_string(i * 7919) + " ";
        earlier.resize(c.earlier);
        EXPECT_TRUE(InChild([&] {
            if (!MountLoopFileSystem(tmp.Path() + "image", mounted, c.type, c.size)) return false;
            const std::string name = mounted + "p.dat";
            WriteFile(name, earlier);
            const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
            const bool made = fd >= 0 && (c.preallocated == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(c.earlier),
                                                                              static_cast<off_t>(c.preallocated)) == 0);
            if (fd >= 0) ::close(fd);
            if (!made || ::chown(name.c_str(), CUnprivilegedId, CUnprivilegedId) != 0 || ::chmod(mounted.c_str(), 0755) != 0)
                return false;
            // One filler, so that the disk is near full at once (its free room in steps would take long).
            const long long start = FreeBytes(mounted);
            if (start > c.free) WriteFile(mounted + "filler", std::string(static_cast<size_t>(start - c.free), 'f'));
            ::sync();
            const long long blocks = BlocksOf(name);
            const bool refused = AsUnprivilegedUser([&] { return SaveText(name, std::string(c.later, 'n')) == "No space left on device"; });
            return refused && ReadFile(name) == earlier && BlocksOf(name) == blocks;
        }));
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Kills at random points of sets of files, some over earlier files, with what may come before the next
// process: a copy of the folder, a disk without room for new names, a folder made read-only for a
// while, names too long for the ending. Whatever came between, once a later process could act, every
// name holds its earlier file or its new one, each earlier file that a placed one replaced is kept
// beside it (never a new file), and nothing of the writer's own stays.
TEST(Files, FileSetRandomKillsWithWhatComesBetween) {
    std::mt19937 random(75);
    for (int round = 0; round < 12; ++round) {
        const size_t count = 2 + random() % 9;
        const size_t killedAt = random() % (count + 1);
        const int between = static_cast<int>(random() % 5);  // none, copy, no room, read-only, long names
        SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(count) + " files, killed at " +
                     std::to_string(killedAt) + ", between " + std::to_string(between));
        TScratchFolder tmp;
        ASSERT_FALSE(tmp.Path().empty());
        ASSERT_EQ(::chmod(tmp.Path().c_str(), 0777), 0);
        const std::string d = tmp.Path() + "d/", copy = tmp.Path() + "copy/";
        ASSERT_TRUE(CreateDir(d));
        ASSERT_EQ(::chown(d.c_str(), CUnprivilegedId, CUnprivilegedId) == 0, ::geteuid() == 0);
        const std::string prefix = between == 4 ? std::string(248, 'n') : "f";
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<bool> existed;
        for (size_t i = 0; i < count; ++i) {
            files.emplace_back(prefix + std::to_string(i), "new " + std::to_string(i));
            existed.push_back(random() % 2 == 0);
            if (existed.back()) {
                MakeFile(d + files.back().first, "old " + std::to_string(i));
                ::chown((d + files.back().first).c_str(), CUnprivilegedId, CUnprivilegedId);
            }
        }
        EXPECT_TRUE(AsUnprivilegedUser([&] { return KillSetAt(d, files, killedAt); }));
        if (between == 1) std::filesystem::copy(d, copy, std::filesystem::copy_options::recursive);
        const std::string& where = between == 1 ? copy : d;
        if (between == 1) ::chown(copy.c_str(), CUnprivilegedId, CUnprivilegedId);
        if (between == 1) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(copy))
                ::lchown(e.path().c_str(), CUnprivilegedId, CUnprivilegedId);
        }
        if (between == 3) {
            ASSERT_EQ(::chmod(where.c_str(), 0555), 0);
        }
        EXPECT_TRUE(AsUnprivilegedUser([&] {
            return InjectDiskFaults({.NoRoomForNames = between == 2}) && SaveText(where + "x", "x") == (between == 3 ? "Permission denied" : "saved");
        }));
        ASSERT_EQ(::chmod(where.c_str(), 0777), 0);
        EXPECT_TRUE(AsUnprivilegedUser([&] { return SaveText(where + "y", "y") == "saved"; }));
        std::map<std::string, std::string> now = Contents(where);
        std::multiset<std::string> kept, expectedKept;
        for (const auto& [name, text] : now) {
            EXPECT_FALSE(name.starts_with(".aside.")) << name;
            if (name.find(".earlier") != std::string::npos) kept.insert(text);
        }
        for (size_t i = 0; i < count; ++i) {
            const std::string& name = files[i].first;
            const std::string old = "old " + std::to_string(i);
            const std::string at = now.count(name) ? now.at(name) : "";
            EXPECT_EQ(at, i < killedAt ? files[i].second : existed[i] ? old : "") << name.substr(name.size() - 3);
            if (i < killedAt && existed[i] && killedAt < count) expectedKept.insert(old);
        }
        EXPECT_EQ(kept, expectedKept);
    }
}
