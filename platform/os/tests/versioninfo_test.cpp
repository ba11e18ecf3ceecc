#include "platform/os/versioninfo.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/tests/notregularfiles.h"
#include "platform/core/tests/scratchfile.h"

namespace {

namespace fs = std::filesystem;

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = ScratchFile("qv_versioninfo");
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        const fs::path path = FDir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path FDir;
};

// Value's bytes at At of out, which holds them. The files are made at their size and filled in place:
// appended to a vector, the release build's compiler took the vector's growth for an overflow.
template <class T>
void Put(std::vector<unsigned char>& out, size_t At, const T& value) {
    std::memcpy(out.data() + At, &value, sizeof(T));
}

// A minimal ELF64 file: header, the given note section contents, then the section header table
// (a null section and the note section).
std::vector<unsigned char> ElfWithNotes(const std::vector<unsigned char>& notes) {
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 2;
    header.e_shoff = sizeof(Elf64_Ehdr) + (notes.size() + 7) / 8 * 8;
    std::vector<unsigned char> out(header.e_shoff + 2 * sizeof(Elf64_Shdr), 0);
    Put(out, 0, header);
    std::copy(notes.begin(), notes.end(), out.begin() + sizeof(Elf64_Ehdr));
    Elf64_Shdr note{};
    note.sh_type = SHT_NOTE;
    note.sh_offset = sizeof(Elf64_Ehdr);
    note.sh_size = notes.size();
    note.sh_addralign = 4;
    Put(out, header.e_shoff + sizeof(Elf64_Shdr), note);
    return out;
}

template <class Note>
std::vector<unsigned char> Bytes(const Note& note) {
    std::vector<unsigned char> out(sizeof(Note));
    Put(out, 0, note);
    return out;
}

constexpr auto SampleNote =
    qv_detail::MakeVersionNote(3, 14, 15, 926, VS_FF_DEBUG | VS_FF_SPECIALBUILD, 0x0407, 1252,
                               QV_VERSION_STRING("CompanyName", "Sample Works")
                               QV_VERSION_STRING("ProductVersion", "3.14") "\0");

}  // namespace

TEST_F(VersionInfoTest, ReadsFixedBlockAndStringsFromTheFileOnDisk) {
    // A foreign note ahead of ours must be skipped.
    std::vector<unsigned char> notes = {4, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 'G', 'N', 'U', 0, 0xAA, 0xBB, 0, 0};
    const auto ours = Bytes(SampleNote);
    notes.insert(notes.end(), ours.begin(), ours.end());
    TVersionResource info;
    ASSERT_TRUE(GetFileVersionInfo(Write("sample.so", ElfWithNotes(notes)), info));
    EXPECT_EQ(info.Fixed.FileVersionMS, (3u << 16) | 14u);
    EXPECT_EQ(info.Fixed.FileVersionLS, (15u << 16) | 926u);
    EXPECT_EQ(info.Fixed.FileFlags, VS_FF_DEBUG | VS_FF_SPECIALBUILD);
    ASSERT_EQ(info.Translations.size(), 1u);
    EXPECT_EQ(info.Translations[0].Language, 0x0407);
    EXPECT_EQ(info.Translations[0].CodePage, 1252);
    std::string value;
    EXPECT_TRUE(VerQueryString(info, "\\StringFileInfo\\040704E4\\CompanyName", value));
    EXPECT_EQ(value, "Sample Works");
    EXPECT_TRUE(VerQueryString(info, "\\StringFileInfo\\040704E4\\ProductVersion", value));
    EXPECT_EQ(value, "3.14");
    EXPECT_FALSE(VerQueryString(info, "\\StringFileInfo\\040704E4\\Comments", value));
}

TEST_F(VersionInfoTest, OurOwnBinaryCarriesTheRecord) {
    TVersionResource info;
    ASSERT_TRUE(GetFileVersionInfo(fs::read_symlink("/proc/self/exe").string(), info));
    EXPECT_EQ(info.Fixed.Signature, VS_FIXEDFILEINFO_SIGNATURE);
    std::string value;
    EXPECT_TRUE(VerQueryString(info, "\\StringFileInfo\\040904E4\\InternalName", value));
}

TEST_F(VersionInfoTest, FilesWithoutARecordOrDamagedHeadersGiveNothing) {
    auto truncatedNote = Bytes(SampleNote);
    truncatedNote.resize(40);
    auto badTable = ElfWithNotes(Bytes(SampleNote));
    reinterpret_cast<Elf64_Ehdr*>(badTable.data())->e_shoff = 0x7FFFFFFFFFFFFFF0ull;
    auto hugeNote = ElfWithNotes(Bytes(SampleNote));
    Elf64_Shdr* note = reinterpret_cast<Elf64_Shdr*>(hugeNote.data() + hugeNote.size() - sizeof(Elf64_Shdr));
    note->sh_size = 0xFFFFFFFFFFull;
    const std::vector<std::pair<std::string, std::vector<unsigned char>>> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"no-record", ElfWithNotes({4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'G', 'N', 'U', 0})},
        {"truncated-note", ElfWithNotes(truncatedNote)},
        {"bad-table", badTable},
        {"huge-note", hugeNote},
    };
    for (const auto& [name, bytes] : cases) {
        TVersionResource info;
        EXPECT_FALSE(GetFileVersionInfo(Write(name, bytes), info)) << name;
        EXPECT_TRUE(info.Strings.empty()) << name;
    }
    TVersionResource info;
    EXPECT_FALSE(GetFileVersionInfo((FDir / "missing").string(), info));
}

// A pipe without writer is not waited for, and a device is not read: neither is a library.
TEST_F(VersionInfoTest, APipeOrADeviceGivesNothing) {
    for (const std::string& name : {MakePipe((FDir / "pipe.so").string()), MakeDeviceLink((FDir / "zero.so").string())}) {
        ASSERT_FALSE(name.empty());
        TVersionResource info;
        EXPECT_FALSE(GetFileVersionInfo(name, info)) << name;
    }
}
