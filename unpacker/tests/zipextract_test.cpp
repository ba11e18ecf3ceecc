/*
 * Drives TZipExtractor against small archives written to disk and checks which files appear in the
 * target folder or which error text is raised. The fixture gives a test an emptied folder holding
 * the path of an archive and an existing folder to extract into. A test writes the archive with
 * MakeArchive, opens it, extracts by mask and compares Extracted() with the expected names.
 * Failures are compared as text, which ZipError takes from the exception.
 */
#include "unpacker/zipextract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <set>

#include "platform/core/tests/scratchfile.h"
#include "platform/core/tests/tempfolder.h"
#include "unpacker/testing/ziparchive.h"

namespace fs = std::filesystem;

namespace {

// An archive and a folder to extract it into, both fresh for each test.
class ZipExtractor : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Root = ScratchFile("zipextract_" + name);
        // A run that was killed skips TearDown, so its leftovers are cleared before the folders
        // are made.
        fs::remove_all(Root);
        Target = Root / "target";
        fs::create_directories(Target);
        Archive = (Root / "package.zip").string();
    }
    void TearDown() override { fs::remove_all(Root); }

    // Looks at the top level only and lists folders as well as files, so an entry extracted under
    // its stored path would show up as the name of its first folder.
    std::set<std::string> Extracted() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Target)) names.insert(e.path().filename().string());
        return names;
    }

    // Archive lies beside Target and not inside it, so it never counts as an extracted file. SetUp
    // only forms its path; the test must create the file.
    fs::path Root, Target;
    std::string Archive;
};

// The message of what Action raised as EZipError, or "" when it raised nothing.
template <typename F>
std::string ZipError(F&& Action) {
    // Only EZipError is turned into text; an exception of an unrelated type leaves this helper and
    // fails the test.
    try {
        Action();
    } catch (const EZipError& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

TEST(ZipEntryNames, OnlyTheFinalNameCounts) {
    const struct {
        const char* Entry;
        const char* File;
    } cases[] = {{"a.txt", "a.txt"},   {"sub/dir/a.txt", "a.txt"}, {"sub\\a.txt", "a.txt"}, {"../../a", "a"},
                 {"C:\\x\\a.b", "a.b"}, {"dir/", ""},               {"dir\\", ""},           {".", ""},
                 {"..", ""},            {"a/..", ""},               {"", ""},                {"a/.b", ".b"}};
    // The name is what follows the last slash or backslash: "sub/dir/a.txt" gives "a.txt", and
    // "dir/" leaves nothing. A remaining "." or ".." also becomes "", while ".b" is an ordinary
    // name.
    for (const auto& c : cases) EXPECT_EQ(TZipExtractor::EntryFileName(c.Entry), c.File) << c.Entry;
}

TEST_F(ZipExtractor, WhatIsNoArchiveIsRefusedOnOpen) {
    WriteFile(Root / "text.zip", "PK but no archive");
    const struct {
        const char* What;
        std::string File;
        // A part the message must contain, not the whole of it, since the reason that follows
        // comes from elsewhere.
        std::string Error;
    } cases[] = {{"a missing file", (Root / "missing.zip").string(), "missing.zip"},
                 {"a file of other bytes", (Root / "text.zip").string(), "Cannot open archive \"" +
                                                                             (Root / "text.zip").string() + "\": "},
                 {"a folder", Target.string(), "target"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TZipExtractor zip;
        const std::string error = ZipError([&] { zip.Open(c.File); });
        // If nothing was raised, error is "" and the search fails, so a wrongly accepted file is
        // caught too.
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
}

TEST_F(ZipExtractor, NothingIsExtractedWithoutAnOpenArchive) {
    ASSERT_EQ(MakeArchive(Archive, {{"a.txt", "a"}}), "");
    TZipExtractor zip;
    EXPECT_EQ(ZipError([&] { zip.ExtractFiles("*.*", Target.string()); }), "No archive is open");
    // Closing must bring back the state of an extractor that was never opened, so the same message
    // is expected again.
    zip.Open(Archive);
    zip.Close();
    EXPECT_EQ(ZipError([&] { zip.ExtractFiles("*.*", Target.string()); }), "No archive is open");
    EXPECT_TRUE(Extracted().empty());
}

TEST_F(ZipExtractor, OnlyEntriesMatchingTheMaskAreExtracted) {
    ASSERT_EQ(MakeArchive(Archive, {{"a.txt", "a"}, {"sub/b.txt", "b", true}, {"c.ini", "c"}}), "");
    TZipExtractor zip;
    zip.Open(Archive);
    zip.ExtractFiles("*.txt", Target.string());
    // The mask is matched against the final name, so "sub/b.txt" is taken by "*.txt" and lands as
    // "b.txt" with no "sub" folder.
    EXPECT_EQ(Extracted(), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadFile((Target / "b.txt").string()), "b");
    // The archive stays open for another mask.
    zip.ExtractFiles("c.*", Target.string());
    EXPECT_EQ(Extracted(), (std::set<std::string>{"a.txt", "b.txt", "c.ini"}));
}

// Folders and links are marked by the system that made the entry: in the high half of the attributes
// on Unix, by the low attribute bits on DOS and Windows; other systems' entries are files.
TEST_F(ZipExtractor, FoldersAndLinksOfEverySystemAreSkipped) {
    const struct {
        const char* Name;
        int System;
        // For Unix the mode is shifted up 16 bits: a folder of mode 040755 is stored as
        // 0x41ED0000. The value 0x10 marks a folder for DOS and NTFS but means nothing for the
        // Amiga entry, which is extracted.
        zip_uint32_t Attributes;
        bool Extracted;
    } cases[] = {{"unix_file", ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16, true},
                 {"unix_folder", ZIP_OPSYS_UNIX, (S_IFDIR | 0755u) << 16, false},
                 {"unix_link", ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16, false},
                 {"dos_file", ZIP_OPSYS_DOS, 0x20, true},
                 {"dos_folder", ZIP_OPSYS_DOS, 0x10, false},
                 {"ntfs_folder", ZIP_OPSYS_WINDOWS_NTFS, 0x10, false},
                 {"ntfs_reparse_point", ZIP_OPSYS_WINDOWS_NTFS, 0x400, false},
                 {"ntfs_file", ZIP_OPSYS_WINDOWS_NTFS, 0x20, true},
                 {"amiga_file", ZIP_OPSYS_AMIGA, 0x10, true}};
    std::vector<TArchiveEntry> entries;
    std::set<std::string> expected;
    for (const auto& c : cases) {
        TArchiveEntry entry{c.Name, "data"};
        entry.System = c.System;
        entry.Attributes = c.Attributes;
        entries.push_back(entry);
        // Names in the table must differ, because two extracted entries of one final name make
        // ExtractFiles raise an error.
        if (c.Extracted) expected.insert(c.Name);
    }
    ASSERT_EQ(MakeArchive(Archive, entries), "");
    TZipExtractor zip;
    zip.Open(Archive);
    // These names have no dot, so this also relies on "*.*" matching everything.
    zip.ExtractFiles("*.*", Target.string());
    EXPECT_EQ(Extracted(), expected);
}
