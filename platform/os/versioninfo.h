#pragma once
// Version information of our own libraries and programs. Each file carries one record in an ELF note
// (owner "QvVersion", type 1); GetFileVersionInfo reads it back from the file on disk by parsing the
// ELF headers, without loading or running the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The fixed block, field for field as version resources lay it out.
struct TVersionFixedInfo {
    uint32_t Signature = 0;        // VS_FIXEDFILEINFO_SIGNATURE when valid
    uint32_t StrucVersion = 0;
    uint32_t FileVersionMS = 0;    // major << 16 | minor
    uint32_t FileVersionLS = 0;    // release << 16 | build
    uint32_t ProductVersionMS = 0;
    uint32_t ProductVersionLS = 0;
    uint32_t FileFlagsMask = 0;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 0;
    uint32_t FileSubtype = 0;
    uint32_t FileDateMS = 0;
    uint32_t FileDateLS = 0;
};

constexpr uint32_t VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD;
constexpr uint32_t VS_FF_DEBUG = 0x01;
constexpr uint32_t VS_FF_PRERELEASE = 0x02;
constexpr uint32_t VS_FF_PATCHED = 0x04;
constexpr uint32_t VS_FF_PRIVATEBUILD = 0x08;
constexpr uint32_t VS_FF_SPECIALBUILD = 0x20;

struct TVersionTranslation {
    uint16_t Language = 0;
    uint16_t CodePage = 0;
};

// A version record as read from a file.
struct TVersionResource {
    TVersionFixedInfo Fixed;
    std::vector<TVersionTranslation> Translations;
    // Named string entries under "\StringFileInfo\" + LLLLCCCC + "\" + name.
    std::vector<std::pair<std::string, std::string>> Strings;
};

// Reads the version record of FileName; false when the file cannot be read, is no regular file (a pipe or
// a device, which is not waited for) or carries none.
bool GetFileVersionInfo(const std::string& FileName, TVersionResource& Info);

// String entry lookup by its full address, e.g. "\StringFileInfo\040904E4\CompanyName".
bool VerQueryString(const TVersionResource& Info, const std::string& SubBlock, std::string& Value);

// ---- writing a record into a library or program -------------------------------------------------
//
// In one source file of the library or program:
//   QV_VERSION_RESOURCE(1, 0, 0, 0, /*flags*/ 0, 0x0409, 1252,
//                       QV_VERSION_STRING("CompanyName", "...") QV_VERSION_STRING("ProductName", "..."));
// The strings are name/value pairs; the record keeps them in that order.

#define QV_VERSION_STRING(name, value) name "\0" value "\0"

namespace qv_detail {
inline constexpr char VersionNoteOwner[] = "QvVersion";
inline constexpr uint32_t VersionNoteType = 1;

template <std::size_t N>
struct TVersionNote {
    uint32_t NameSize;
    uint32_t DescSize;
    uint32_t Type;
    char Name[12];
    TVersionFixedInfo Fixed;
    uint16_t Language;
    uint16_t CodePage;
    char Strings[(N + 3) / 4 * 4];
};

template <std::size_t N>
constexpr TVersionNote<N> MakeVersionNote(uint16_t major, uint16_t minor, uint16_t release, uint16_t build,
                                          uint32_t flags, uint16_t language, uint16_t codePage,
                                          const char (&strings)[N]) {
    TVersionNote<N> note{};
    note.NameSize = sizeof(VersionNoteOwner);
    note.DescSize = static_cast<uint32_t>(sizeof(note) - offsetof(TVersionNote<N>, Fixed));
    note.Type = VersionNoteType;
    for (std::size_t i = 0; i < sizeof(VersionNoteOwner); ++i) note.Name[i] = VersionNoteOwner[i];
    note.Fixed.Signature = VS_FIXEDFILEINFO_SIGNATURE;
    note.Fixed.StrucVersion = 0x00010000;
    note.Fixed.FileVersionMS = static_cast<uint32_t>(major) << 16 | minor;
    note.Fixed.FileVersionLS = static_cast<uint32_t>(release) << 16 | build;
    note.Fixed.ProductVersionMS = note.Fixed.FileVersionMS;
    note.Fixed.ProductVersionLS = note.Fixed.FileVersionLS;
    note.Fixed.FileFlagsMask = 0x3F;
    note.Fixed.FileFlags = flags;
    note.Language = language;
    note.CodePage = codePage;
    for (std::size_t i = 0; i < N; ++i) note.Strings[i] = strings[i];
    return note;
}
}  // namespace qv_detail

#define QV_VERSION_RESOURCE(major, minor, release, build, flags, language, codePage, strings)          \
    [[gnu::section(".note.qv.version"), gnu::used, gnu::aligned(4)]] static constexpr auto               \
        qv_version_resource = qv_detail::MakeVersionNote(major, minor, release, build, flags, language, \
                                                         codePage, strings "\0")
