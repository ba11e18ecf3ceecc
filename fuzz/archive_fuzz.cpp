// Well-formed package archives, a few of their bytes damaged: the input describes the entries of an
// archive that libzip writes, so that the unpacker gets past the archive's directory to its entries
// (random bytes seldom do), then names the bytes to change. The input, byte by byte:
//   count                  entries: count % 8
//   per entry:  flags      bit 0 deflated; bits 1-3 the system that made it (0: as libzip sets it,
//                          else one of Systems); bits 4-5 how its name is encoded (NameEncodings)
//               attributes 4 bytes, little-endian: the external attributes (with a system)
//               name       a length byte, then that many bytes
//               data       a two-byte little-endian length, then that many bytes
//   then damage: up to four times a two-byte little-endian offset (taken modulo the archive's size)
//   and a byte to add there.
// What is extracted is checked as in the package harness; besides, of an undamaged archive every file
// extracted holds the data of one of its entries.
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzzing.h"
#include "fuzz/unpacking.h"
#include "unpacker/testing/ziparchive.h"

namespace fs = std::filesystem;

namespace {

constexpr int Systems[] = {ZIP_OPSYS_UNIX,  ZIP_OPSYS_DOS,   ZIP_OPSYS_WINDOWS_NTFS, ZIP_OPSYS_VFAT,
                           ZIP_OPSYS_AMIGA, ZIP_OPSYS_MACINTOSH, ZIP_OPSYS_OS_2};
constexpr zip_flags_t NameEncodings[] = {ZIP_FL_ENC_UTF_8, ZIP_FL_ENC_GUESS, ZIP_FL_ENC_CP437};
constexpr size_t MaxDamage = 4;

// The input read from the front; past its end every read is zero.
class TInput {
public:
    TInput(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool AtEnd() const { return FAt >= FSize; }
    uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    uint32_t Little(int Bytes) {
        uint32_t value = 0;
        for (int i = 0; i < Bytes; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }
    std::string Text(size_t Length) {
        const size_t n = std::min(Length, FSize - std::min(FAt, FSize));
        std::string text(reinterpret_cast<const char*>(FData + FAt), n);
        FAt += n;
        return text;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

std::vector<TArchiveEntry> Entries(TInput& In) {
    std::vector<TArchiveEntry> entries(In.Byte() % 8);
    for (TArchiveEntry& e : entries) {
        const uint8_t flags = In.Byte();
        e.Deflate = (flags & 1) != 0;
        const size_t system = (flags >> 1) & 7;
        if (system > 0) e.System = Systems[(system - 1) % std::size(Systems)];
        e.NameEncoding = NameEncodings[((flags >> 4) & 3) % std::size(NameEncodings)];
        e.Attributes = In.Little(4);
        e.Name = In.Text(In.Byte());
        e.Data = In.Text(In.Little(2));
    }
    return entries;
}

std::string ReadBytes(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = fs::path(FuzzFolder()) / "archive";
    const fs::path target = root / "target";
    fs::remove_all(root);
    fs::create_directories(target);
    TInput in(data, size);
    const std::vector<TArchiveEntry> entries = Entries(in);
    const std::string archive = (root / "package.zip").string();
    // An archive libzip will not write (two entries of one name, say) tells nothing of the unpacker.
    if (!MakeArchive(archive, entries).empty()) return 0;
    std::string bytes = ReadBytes(archive);
    bool damaged = false;
    for (size_t i = 0; i < MaxDamage && !in.AtEnd() && !bytes.empty(); ++i) {
        const size_t at = in.Little(2) % bytes.size();
        const uint8_t add = in.Byte();
        bytes[at] = static_cast<char>(static_cast<uint8_t>(bytes[at]) + add);
        damaged = damaged || add != 0;
    }
    if (damaged) FuzzWriteFile("archive/package.zip", bytes);
    if (!FuzzUnpack(root, archive, target) || damaged) return 0;
    std::set<std::string> contents;
    for (const TArchiveEntry& e : entries) contents.insert(e.Data);
    for (const fs::directory_entry& entry : fs::directory_iterator(target))
        FuzzCheck(contents.count(ReadBytes(entry.path().string())) == 1,
                  "an extracted file holds what no entry of an undamaged archive holds");
    return 0;
}
