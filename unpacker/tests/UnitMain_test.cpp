#include "unpacker/UnitMain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/fileutils.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/unprivileged.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/timer.h"
#include "unpacker/testing/ziparchive.h"
#include "unpacker/zipextract.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& name, const std::string& data) {
    fs::create_directories(name.parent_path());
    std::ofstream(name, std::ios::binary) << data;
}

// Every path below Dir, relative to it.
std::set<std::string> Tree(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
    return names;
}

using TEntry = TArchiveEntry;

void MakeArchive(const fs::path& file, const std::vector<TEntry>& entries) {
    ASSERT_EQ(MakeArchive(file.string(), entries), "");
}

// Two folders in a temporary one: the program's folder with the package and the working folder.
class Unbaler : public ::testing::Test {
protected:
    void SetUp() override {
        Root = ScratchFile("unbaler_test");
        fs::remove_all(Root);
        Program = Root / "program";
        Work = Root / "work";
        fs::create_directories(Program);
        fs::create_directories(Work);
        OldDir = GetCurrentDir();
        SetCurrentDir(Work.string());
        SetModalResponder([this](TCustomForm& Form) {
            if (auto* box = dynamic_cast<TMessageForm*>(&Form)) Errors.push_back(box->Message()->Caption());
        });
    }
    void TearDown() override {
        SetModalResponder(nullptr);
        SetCurrentDir(OldDir);
        fs::remove_all(Root);
    }

    // Shows the window and lets its second pass: the work runs once.
    std::unique_ptr<TFormMain> Run() {
        std::unique_ptr<TFormMain> form(New<TFormMain>(nullptr));
        form->ProgramDir = Program.string();
        form->Show();
        Application->ProcessMessages();
        Application->AdvanceClock(1000);
        Application->ProcessMessages();
        Application->AdvanceClock(1000);
        Application->ProcessMessages();
        return form;
    }

    // Extracts the program folder's "Package.ZIP" into the working folder, as the window's work does.
    void Extract() const {
        TZipExtractor zip;
        zip.Open((Program / "Package.ZIP").string());
        zip.ExtractFiles("*.*", Work.string());
    }

    fs::path Root, Program, Work;
    std::string OldDir;
    std::vector<std::string> Errors;
};

}  // namespace

TEST_F(Unbaler, TheWindowAsItShows) {
    std::unique_ptr<TFormMain> form(New<TFormMain>(nullptr));
    EXPECT_EQ(form->WindowClassName(), "TFormMain");
    EXPECT_EQ(form->Caption(), "Unbaler");
    EXPECT_EQ(form->BorderStyle(), bsNone);
    EXPECT_EQ(form->FormStyle(), fsStayOnTop);
    EXPECT_EQ(form->ClientWidth(), 312);
    EXPECT_EQ(form->ClientHeight(), 55);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 1000u);
    form->ProgramDir = Program.string();
    form->Show();
    EXPECT_TRUE(form->Timer1->Enabled());
    fs::create_directories(QV_TEST_PICTURES);
    EXPECT_TRUE(TakeScreenshot(form.get(), std::string(QV_TEST_PICTURES) + "/unbaler_window.png"));
    Application->AdvanceClock(1000);
    Application->ProcessMessages();
    ASSERT_EQ(Errors.size(), 1u);  // no package: the error box, and the window stays
    EXPECT_NE(Errors[0].find("Package.ZIP"), std::string::npos) << Errors[0];
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_TRUE(Tree(Work).empty());
}

TEST_F(Unbaler, ExtractsAnArchiveOfTheZipToolFlatIntoTheWorkingFolder) {
    const fs::path source = Root / "source";
    std::string text, noise;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 17) + " of a compressible text\n";
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    WriteFile(source / "readme.txt", text);
    WriteFile(source / "bin" / "driver.bin", noise);
    WriteFile(source / "bin" / "deep" / "config.ini", "[A]\nx=1\n");
    const std::string command = "cd '" + source.string() + "' && zip -q -r -n .bin '" +
                                (Program / "Package.__P").string() + "' readme.txt bin";
    ASSERT_EQ(std::system(command.c_str()), 0);
    {
        // The archive holds both kinds of entries and its folders.
        int error = 0;
        zip* archive = zip_open((Program / "Package.__P").c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr);
        std::set<int> methods;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
            if (st.size > 0) methods.insert(st.comp_method);
        }
        zip_discard(archive);
        EXPECT_EQ(methods, (std::set<int>{ZIP_CM_STORE, ZIP_CM_DEFLATE}));
    }
    WriteFile(Work / "readme.txt", "an older copy that is replaced");

    auto form = Run();
    EXPECT_TRUE(Errors.empty()) << Errors[0];
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(Tree(Work), (std::set<std::string>{"readme.txt", "driver.bin", "config.ini"}));
    EXPECT_EQ(ReadFile(Work / "readme.txt"), text);
    EXPECT_EQ(ReadFile(Work / "driver.bin"), noise);
    EXPECT_EQ(ReadFile(Work / "config.ini"), "[A]\nx=1\n");
    EXPECT_EQ(Tree(Program), (std::set<std::string>{"Package.ZIP"}));
}

TEST_F(Unbaler, AnArchiveOfAnEarlierRunIsExtractedAgain) {
    MakeArchive(Program / "Package.ZIP", {{"a.txt", "from the earlier run"}});
    // A newer package cannot take the name of the old archive, which is the one extracted.
    MakeArchive(Program / "Package.__P", {{"a.txt", "from the new package"}});
    auto form = Run();
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(ReadFile(Work / "a.txt"), "from the earlier run");
    EXPECT_EQ(Tree(Program), (std::set<std::string>{"Package.ZIP", "Package.__P"}));
}

// In a program folder that the user may not write the package cannot take its ZIP name: it is extracted
// where it is, and when that fails, the error says why it kept its name (an ordinary user's case, so in
// a child as one).
TEST_F(Unbaler, APackageThatCannotBeRenamedIsExtractedWhereItIs) {
    ::chmod(Work.c_str(), 0777);
    const struct {
        const char* Package;
        bool Extracted;
    } cases[] = {{nullptr, true}, {"no archive", false}};
    for (const auto& c : cases) {
        fs::remove_all(Work / "a.txt");
        MakeArchive(Program / "Package.__P", {{"a.txt", "from the package"}});
        if (c.Package) WriteFile(Program / "Package.__P", c.Package);
        ::chmod(Program.c_str(), 0555);
        const auto run = [&] {
            auto form = Run();
            if (c.Extracted) return Errors.empty() && !form->Visible();
            const std::string told = " (Package.__P kept its name, as it cannot be renamed to Package.ZIP: "
                                     "Permission denied)";
            return Errors.size() == 1 && Errors[0].rfind("Cannot open archive \"" + (Program / "Package.__P").string(), 0) == 0 &&
                   Errors[0].size() > told.size() && Errors[0].substr(Errors[0].size() - told.size()) == told;
        };
        EXPECT_TRUE(::geteuid() == 0 ? AsUnprivilegedUser(run) : run()) << (c.Package ? c.Package : "an archive");
        ::chmod(Program.c_str(), 0755);
        EXPECT_EQ(Tree(Program), std::set<std::string>{"Package.__P"});
        EXPECT_EQ(fs::exists(Work / "a.txt"), c.Extracted);
    }
}

TEST_F(Unbaler, EntryNamesNeverLeaveTheWorkingFolder) {
    MakeArchive(Program / "Package.__P", {{"../evil.txt", "up", true},
                                          {"a\\..\\b.txt", "back"},
                                          {(Root / "absolute.txt").string(), "root"},
                                          {"dir/", ""},
                                          {"folder", "", false, S_IFDIR | 0755},
                                          {"link.txt", "/etc/passwd", false, S_IFLNK | 0777},
                                          {"x/.", "dot"},
                                          {"x/..", "dots"}});
    auto form = Run();
    EXPECT_TRUE(Errors.empty()) << Errors[0];
    EXPECT_EQ(Tree(Work), (std::set<std::string>{"evil.txt", "b.txt", "absolute.txt"}));
    EXPECT_EQ(ReadFile(Work / "evil.txt"), "up");
    EXPECT_EQ(ReadFile(Work / "b.txt"), "back");
    EXPECT_EQ(Tree(Root), (std::set<std::string>{"program", "program/Package.ZIP", "work", "work/evil.txt",
                                                 "work/b.txt", "work/absolute.txt"}));
}

// A symbolic link at an entry's name gives way to the entry's file: nothing outside the working folder
// is written.
TEST_F(Unbaler, ALinkAtAnEntrysNameIsReplacedNotFollowed) {
    WriteFile(Root / "outside" / "keep.txt", "precious");
    fs::create_symlink("../outside/keep.txt", Work / "a.txt");
    MakeArchive(Program / "Package.ZIP", {{"a.txt", "the entry"}});
    auto form = Run();
    EXPECT_TRUE(Errors.empty()) << Errors[0];
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Work / "a.txt")));
    EXPECT_EQ(ReadFile(Work / "a.txt"), "the entry");
    EXPECT_EQ(ReadFile(Root / "outside" / "keep.txt"), "precious");
}

// In a working folder that takes no new file the package is refused with the reason before any file
// changes, although the files there may be written (an ordinary user's case, so in a child as one).
TEST_F(Unbaler, AFolderThatTakesNoNewFileIsRefusedAndKeepsItsFiles) {
    MakeArchive(Program / "Package.ZIP", {{"a.txt", "new a"}, {"b.txt", "new b"}});
    WriteFile(Work / "a.txt", "old a");
    ::chmod((Work / "a.txt").c_str(), 0666);
    // Root's folder is closed to the ordinary user; an ordinary user closes it to itself.
    ::chmod(Work.c_str(), ::geteuid() == 0 ? 0755 : 0555);
    const auto refused = [&] {
        try {
            Extract();
        } catch (const EInOutError& e) {
            return e.Message() == "Cannot write \"" + Work.string() + "\": Permission denied";
        }
        return false;
    };
    EXPECT_TRUE(::geteuid() == 0 ? AsUnprivilegedUser(refused) : refused());
    ::chmod(Work.c_str(), 0755);
    EXPECT_EQ(Tree(Work), std::set<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(Work / "a.txt"), "old a");
}

// A working folder that takes files but may not be listed (mode 0733) takes the package, replacing an
// earlier file (an ordinary user's case, so in a child as one).
TEST_F(Unbaler, AFolderThatMayNotBeListedTakesThePackage) {
    MakeArchive(Program / "Package.ZIP", {{"a.txt", "new a"}, {"b.txt", "new b"}});
    WriteFile(Work / "a.txt", "old a");
    ::chmod((Work / "a.txt").c_str(), 0666);
    // Root's folder is listed by root alone; an ordinary user's by nobody.
    ::chmod(Work.c_str(), ::geteuid() == 0 ? 0733 : 0333);
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        Extract();
        return true;
    }));
    ::chmod(Work.c_str(), 0755);
    EXPECT_EQ(Tree(Work), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadFile(Work / "a.txt"), "new a");
    EXPECT_EQ(ReadFile(Work / "b.txt"), "new b");
}

// In a working folder that is sticky and open to everyone (as /tmp) a file that neither the user nor the
// folder's owner owns is never replaced, by root either: the package is refused naming it before any
// file changes (and in a child as an ordinary user, who may write the file). Needs root to hand the file
// to another user.
TEST_F(Unbaler, AnotherUsersFileInAStickyFolderIsRefusedAndKeepsItsContent) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    MakeArchive(Program / "Package.ZIP", {{"a.txt", "new a"}, {"b.txt", "new b"}});
    WriteFile(Work / "b.txt", "someone's b");
    ASSERT_EQ(::chmod((Work / "b.txt").c_str(), 0666), 0);
    ASSERT_EQ(::chown((Work / "b.txt").c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(Work.c_str(), 01777), 0);
    const auto refused = [&] {
        try {
            Extract();
        } catch (const EInOutError& e) {
            return e.Message() == "Cannot write \"" + (Work / "b.txt").string() + "\": Permission denied";
        }
        return false;
    };
    EXPECT_TRUE(refused());
    EXPECT_TRUE(AsUnprivilegedUser(refused));
    EXPECT_EQ(Tree(Work), std::set<std::string>{"b.txt"});
    EXPECT_EQ(ReadFile(Work / "b.txt"), "someone's b");
}

TEST_F(Unbaler, ADamagedArchiveIsAnErrorAndWritesNothing) {
    // The damage: a changed data byte (wrong checksum), sizes that promise more, an archive cut short.
    enum TDamage { WrongData, WrongSize, CutShort };
    for (TDamage damage : {WrongData, WrongSize, CutShort}) {
        SCOPED_TRACE(damage);
        fs::remove_all(Work);
        fs::create_directories(Work);
        fs::remove_all(Program);
        fs::create_directories(Program);
        Errors.clear();
        const fs::path file = Program / "Package.__P";
        MakeArchive(file, {{"first.txt", "a good first entry"}, {"second.txt", "the second entry's stored data"}});
        std::string bytes = ReadFile(file);
        if (damage == WrongData) {
            bytes[bytes.find("stored data")] = 'S';
        } else if (damage == WrongSize) {
            // Both headers of the second entry claim five bytes more than it holds.
            const size_t local = bytes.find("PK\3\4", 1);
            const size_t central = bytes.find("PK\1\2", bytes.find("PK\1\2") + 1);
            bytes[local + 22] = static_cast<char>(bytes[local + 22] + 5);
            bytes[central + 24] = static_cast<char>(bytes[central + 24] + 5);
        } else {
            bytes.resize(bytes.size() / 2);
        }
        WriteFile(file, bytes);
        auto form = Run();
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_NE(Errors[0].find("Package.ZIP"), std::string::npos) << Errors[0];
        EXPECT_TRUE(form->Visible());
        EXPECT_TRUE(Tree(Work).empty());
    }
}

TEST_F(Unbaler, APackageThatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A pipe nobody writes to would hold an open without end; a device would be read without end.
    const fs::path pipe = Program / "Package.__P";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto form = Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Package.ZIP\". It is no regular file"), std::string::npos) << Errors[0];
    EXPECT_TRUE(Tree(Work).empty());
}

TEST_F(Unbaler, NothingIsReplacedUnlessEveryFileCanTakeItsName) {
    // A good first entry that would replace a file, then one that cannot be put in place.
    const struct {
        const char* What;
        std::string Entry;
        std::string Error;
    } cases[] = {{"a name over 255 bytes", std::string(300, 'n') + ".txt", "File name too long"},
                 {"a folder of that name", "sub/in_the_way", "Is a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto& e : fs::directory_iterator(Work)) fs::remove_all(e.path());
        fs::create_directories(Work / "in_the_way");
        WriteFile(Work / "first.txt", "the older first");
        Errors.clear();
        MakeArchive(Program / "Package.ZIP", {{"first.txt", "the new first"}, {c.Entry, "second"}});
        auto form = Run();
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_NE(Errors[0].find(c.Error), std::string::npos) << Errors[0];
        EXPECT_TRUE(form->Visible());
        EXPECT_EQ(Tree(Work), (std::set<std::string>{"first.txt", "in_the_way"}));
        EXPECT_EQ(ReadFile(Work / "first.txt"), "the older first");
    }
}

TEST_F(Unbaler, AnArchiveWithTwoEntriesOfOneNameIsRefusedSayingSo) {
    MakeArchive(Program / "Package.ZIP", {{"twin.txt", "one"}, {"twix.txt", "two"}});
    std::string bytes = ReadFile(Program / "Package.ZIP");
    for (size_t at = bytes.find("twix.txt"); at != std::string::npos; at = bytes.find("twix.txt", at)) bytes[at + 3] = 'n';
    WriteFile(Program / "Package.ZIP", bytes);
    auto form = Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("two entries are named \"twin.txt\""), std::string::npos) << Errors[0];
    EXPECT_TRUE(Tree(Work).empty());
}

// Entries are placed by their final names, so two entries in different folders of one name are two
// entries of one name.
TEST_F(Unbaler, TwoEntriesOfOneFinalNameAreRefusedSayingSo) {
    WriteFile(Work / "a.txt", "earlier");
    MakeArchive(Program / "Package.ZIP", {{"first.txt", "1"}, {"x/a.txt", "one"}, {"y/a.txt", "two"}});
    auto form = Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("two entries are named \"a.txt\" (\"x/a.txt\" and \"y/a.txt\")"), std::string::npos)
        << Errors[0];
    EXPECT_EQ(Tree(Work), std::set<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(Work / "a.txt"), "earlier");
}

TEST_F(Unbaler, ADeletedWorkingFolderIsRefusedNotTheRoot) {
    const std::string probe = "unbaler_root_probe_" + std::to_string(::getpid()) + ".txt";
    MakeArchive(Program / "Package.ZIP", {{probe, "never in the root"}});
    fs::create_directories(Work / "gone");
    SetCurrentDir((Work / "gone").string());
    fs::remove(Work / "gone");
    ASSERT_EQ(GetCurrentDir(), "");
    auto form = Run();
    SetCurrentDir(OldDir);
    const bool inRoot = fs::exists(fs::path("/") / probe);
    fs::remove(fs::path("/") / probe);
    EXPECT_FALSE(inRoot);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("there is no folder to extract into"), std::string::npos) << Errors[0];
    EXPECT_TRUE(form->Visible());
}

TEST_F(Unbaler, TheProgramEndsAfterItsWorkAndAfterAnError) {
    const fs::path program = Program / "unbaler";
    fs::copy_file(QV_UNBALER_PROGRAM, program);
    const std::string run = "cd '" + Work.string() + "' && '" + program.string() + "' 2>'" +
                            (Root / "errors").string() + "'";
    EXPECT_NE(std::system(run.c_str()), 0);  // no package yet
    EXPECT_NE(ReadFile(Root / "errors").find("Package.ZIP"), std::string::npos);
    EXPECT_NE(ReadFile(Root / "errors").find("(nor is there a Package.__P beside the program to rename to it)\n"),
              std::string::npos)
        << ReadFile(Root / "errors");
    EXPECT_TRUE(Tree(Work).empty());

    MakeArchive(Program / "Package.__P", {{"data/values.csv", "1;2;3\n", true}});
    EXPECT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(ReadFile(Work / "values.csv"), "1;2;3\n");

    // Started in a folder that is deleted before it works: an error and exit code 1.
    fs::create_directories(Work / "gone");
    const std::string gone = "cd '" + (Work / "gone").string() + "' && rmdir '" + (Work / "gone").string() + "' && '" +
                             program.string() + "' 2>'" + (Root / "errors").string() + "'";
    const int status = std::system(gone.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(Root / "errors").find("there is no folder to extract into"), std::string::npos);

    // Beyond the file-size limit (512-byte blocks) the program says why and ends with 1; the earlier
    // file stays and nothing is left beside it.
    MakeArchive(Program / "Package.ZIP", {{"small.txt", "fits"}, {"values.csv", std::string(64 * 1024, 'v')}});
    const std::string limited = "cd '" + Work.string() + "' && ulimit -f 16 && '" + program.string() + "' 2>'" +
                                (Root / "errors").string() + "'";
    const int limitedStatus = std::system(limited.c_str());
    ASSERT_TRUE(WIFEXITED(limitedStatus));
    EXPECT_EQ(WEXITSTATUS(limitedStatus), 1);
    EXPECT_EQ(ReadFile(Root / "errors"),
              "unbaler: Cannot write \"" + (Work / "values.csv").string() + "\": File too large\n");
    EXPECT_EQ(Tree(Work), std::set<std::string>{"values.csv"});
    EXPECT_EQ(ReadFile(Work / "values.csv"), "1;2;3\n");
}

// --help prints the usage on the standard output and unpacks nothing; any other argument is wrong
// usage, named first, with exit code 2, and unpacks nothing either.
TEST_F(Unbaler, HelpPrintsTheUsageAndAnArgumentIsWrongUsage) {
    const fs::path program = Program / "unbaler";
    fs::copy_file(QV_UNBALER_PROGRAM, program);
    MakeArchive(Program / "Package.__P", {{"values.csv", "1;2;3\n"}});
    const auto run = [&](const std::string& arguments) {
        const int status = std::system(("cd '" + Work.string() + "' && '" + program.string() + "' " + arguments + " >'" +
                                        (Root / "out").string() + "' 2>'" + (Root / "errors").string() + "'")
                                           .c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(ReadFile(Root / "out").rfind("usage: unbaler ", 0), 0u) << ReadFile(Root / "out");
    EXPECT_EQ(ReadFile(Root / "errors"), "");
    const std::pair<const char*, const char*> wrong[] = {{"--bogus", "unbaler: --bogus: no such option\nusage: unbaler "},
                                                         {"x.zip", "unbaler: x.zip: unbaler takes no argument\nusage: unbaler "}};
    for (const auto& [arguments, told] : wrong) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_EQ(ReadFile(Root / "errors").rfind(told, 0), 0u) << ReadFile(Root / "errors");
        EXPECT_EQ(ReadFile(Root / "out"), "");
    }
    EXPECT_TRUE(Tree(Work).empty());
    EXPECT_TRUE(fs::exists(Program / "Package.__P"));
}

// A package of thousands of files unpacks whole under a low limit of open files.
TEST_F(Unbaler, ThousandsOfFilesUnpackUnderALowLimitOfOpenFiles) {
    const fs::path program = Program / "unbaler";
    fs::copy_file(QV_UNBALER_PROGRAM, program);
    constexpr int CFiles = 2000;
    std::vector<TEntry> entries;
    for (int i = 0; i < CFiles; ++i) entries.push_back({"dir/f" + std::to_string(i) + ".txt", std::to_string(i)});
    MakeArchive(Program / "Package.__P", entries);
    const std::string run = "cd '" + Work.string() + "' && ulimit -n 256 && '" + program.string() + "'";
    EXPECT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(Tree(Work).size(), static_cast<size_t>(CFiles));
    EXPECT_EQ(ReadFile(Work / "f1999.txt"), "1999");
}
