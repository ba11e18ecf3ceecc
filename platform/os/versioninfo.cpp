#include "platform/os/versioninfo.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/core/exception.h"
#include "platform/core/filecontent.h"

// The platform library's own record.
QV_VERSION_RESOURCE(1, 0, 0, 0, 0, 0x0409, 1252,
                    QV_VERSION_STRING("CompanyName", "Morvath")
                    QV_VERSION_STRING("FileDescription", "Platform layer")
                    QV_VERSION_STRING("InternalName", "platform")
                    QV_VERSION_STRING("OriginalFilename", "libplatform.so")
                    QV_VERSION_STRING("ProductName", "Platform")
                    QV_VERSION_STRING("ProductVersion", "1.0"));

namespace {

// Note sections larger than this are not ours; the limit keeps a damaged header from asking for gigabytes.
constexpr uint64_t MaxNoteSection = 1 << 20;

struct TSection {
    uint32_t Type;
    uint64_t Offset;
    uint64_t Size;
    uint64_t Align;
};

template <class Ehdr, class Shdr>
bool ReadSections(const TRegularFile& file, std::vector<TSection>& sections) {
    Ehdr header;
    if (!file.ReadAt(0, &header, sizeof(header))) return false;
    if (header.e_shentsize != sizeof(Shdr)) return false;
    for (uint16_t i = 0; i < header.e_shnum; ++i) {
        Shdr sh;
        if (!file.ReadAt(header.e_shoff + static_cast<uint64_t>(i) * sizeof(Shdr), &sh, sizeof(sh))) return false;
        sections.push_back({sh.sh_type, sh.sh_offset, sh.sh_size, sh.sh_addralign});
    }
    return true;
}

uint32_t Word(const std::vector<unsigned char>& data, std::size_t at) {
    uint32_t value;
    std::memcpy(&value, data.data() + at, sizeof(value));
    return value;
}

std::size_t AlignUp(std::size_t value, std::size_t align) { return (value + align - 1) / align * align; }

bool ParseRecord(const unsigned char* desc, std::size_t size, TVersionResource& info) {
    const std::size_t fixedSize = sizeof(TVersionFixedInfo);
    if (size < fixedSize + 4) return false;
    std::memcpy(&info.Fixed, desc, fixedSize);
    if (info.Fixed.Signature != VS_FIXEDFILEINFO_SIGNATURE) return false;
    TVersionTranslation translation;
    std::memcpy(&translation.Language, desc + fixedSize, 2);
    std::memcpy(&translation.CodePage, desc + fixedSize + 2, 2);
    info.Translations.push_back(translation);

    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "\\StringFileInfo\\%04X%04X\\", translation.Language,
                  translation.CodePage);
    const char* p = reinterpret_cast<const char*>(desc) + fixedSize + 4;
    const char* end = reinterpret_cast<const char*>(desc) + size;
    // Name and value pairs, each ended by a zero byte; an empty name ends the table.
    auto next = [&](std::string& text) {
        const void* zero = std::memchr(p, 0, static_cast<std::size_t>(end - p));
        if (!zero) return false;
        text.assign(p, static_cast<const char*>(zero));
        p = static_cast<const char*>(zero) + 1;
        return true;
    };
    std::string name, value;
    while (p < end && next(name) && !name.empty() && next(value))
        info.Strings.emplace_back(prefix + name, value);
    return true;
}

bool FindRecord(const std::vector<unsigned char>& data, uint64_t align, TVersionResource& info) {
    const std::size_t step = align == 8 ? 8 : 4;
    std::size_t at = 0;
    while (data.size() - at >= 12) {
        const uint32_t nameSize = Word(data, at), descSize = Word(data, at + 4), type = Word(data, at + 8);
        const std::size_t nameAt = at + 12;
        if (nameSize > data.size() - nameAt) return false;
        const std::size_t descAt = nameAt + AlignUp(nameSize, step);
        if (descAt > data.size() || descSize > data.size() - descAt) return false;
        if (type == qv_detail::VersionNoteType && nameSize == sizeof(qv_detail::VersionNoteOwner) &&
            std::memcmp(data.data() + nameAt, qv_detail::VersionNoteOwner, nameSize) == 0)
            return ParseRecord(data.data() + descAt, descSize, info);
        const std::size_t following = descAt + AlignUp(descSize, step);
        if (following <= at) return false;
        at = following;
        if (at > data.size()) return false;
    }
    return false;
}

bool ReadVersionInfo(const TRegularFile& file, TVersionResource& Info) {
    unsigned char ident[EI_NIDENT];
    if (!file.ReadAt(0, ident, sizeof(ident)) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
    if (ident[EI_DATA] != ELFDATA2LSB) return false;
    std::vector<TSection> sections;
    const bool ok = ident[EI_CLASS] == ELFCLASS64   ? ReadSections<Elf64_Ehdr, Elf64_Shdr>(file, sections)
                    : ident[EI_CLASS] == ELFCLASS32 ? ReadSections<Elf32_Ehdr, Elf32_Shdr>(file, sections)
                                                    : false;
    if (!ok) return false;
    for (const TSection& section : sections) {
        if (section.Type != SHT_NOTE || section.Size > MaxNoteSection) continue;
        std::vector<unsigned char> data(section.Size);
        if (!file.ReadAt(section.Offset, data.data(), data.size())) continue;
        TVersionResource found;
        if (FindRecord(data, section.Align, found)) {
            Info = std::move(found);
            return true;
        }
    }
    return false;
}

}  // namespace

bool GetFileVersionInfo(const std::string& FileName, TVersionResource& Info) {
    Info = TVersionResource();
    try {
        // Only its headers and small note sections are read, where they are, so a library of any size
        // is read in bounded memory; a pipe or a device is no library.
        const TRegularFile file(FileName, std::numeric_limits<size_t>::max());
        return ReadVersionInfo(file, Info);
    } catch (const EFOpenError&) {
        return false;
    }
}

bool VerQueryString(const TVersionResource& Info, const std::string& SubBlock, std::string& Value) {
    for (const auto& [name, value] : Info.Strings) {
        if (name == SubBlock) {
            Value = value;
            return true;
        }
    }
    return false;
}
