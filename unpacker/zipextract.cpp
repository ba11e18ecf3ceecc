#include "unpacker/zipextract.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/filecontent.h"
#include "platform/core/fileutils.h"

namespace {

// Windows marks folders and links in the low attribute bits.
constexpr zip_uint32_t DosDirectory = 0x10;
constexpr zip_uint32_t DosReparsePoint = 0x400;

// Folders and links carry no file of their own.
bool IsFolderOrLink(zip* Archive, zip_uint64_t Index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(Archive, Index, 0, &system, &attributes) != 0) return false;
    if (system == ZIP_OPSYS_UNIX) {
        const mode_t mode = static_cast<mode_t>(attributes >> 16);
        return S_ISLNK(mode) || S_ISDIR(mode);
    }
    if (system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_WINDOWS_NTFS)
        return (attributes & (DosDirectory | DosReparsePoint)) != 0;
    return false;
}

// An archive is read in parts, so its size needs no bound; it must be a regular file, so that a pipe
// or a device in its place is refused instead of waited on or read without end.
constexpr size_t ArchiveSizeUnbounded = static_cast<size_t>(-1);

// The archive of the open File (a regular one), or nullptr with error set as zip_open sets it.
zip* OpenArchive(const TRegularFile& File, int Flags, int& Error) {
    const int fd = ::dup(File.Handle());
    if (fd < 0) {
        Error = ZIP_ER_OPEN;
        return nullptr;
    }
    zip* archive = zip_fdopen(fd, Flags, &Error);
    if (!archive) ::close(fd);
    return archive;
}

// The first name that two entries of the archive share (which the consistency check refuses with a
// text that names none of them), or "".
std::string SharedEntryName(const TRegularFile& File) {
    int error = 0;
    zip* archive = OpenArchive(File, 0, error);
    if (!archive) return "";
    std::set<std::string> seen;
    std::string shared;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && shared.empty(); ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name && !seen.insert(name).second) shared = name;
    }
    zip_discard(archive);
    return shared;
}

// Reads entry Index whole into the file Files has just begun for it and checks its size and checksum.
void ExtractEntry(zip* Archive, const std::string& ArchiveName, zip_uint64_t Index, const std::string& EntryName,
                  TFileSetAside& Files) {
    const std::string where = "\"" + EntryName + "\" of \"" + ArchiveName + "\"";
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(Archive, Index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_CRC))
        throw EZipError("Cannot read " + where + ": " + zip_strerror(Archive));
    zip_file_t* file = zip_fopen_index(Archive, Index, 0);
    if (!file) throw EZipError("Cannot read " + where + ": " + zip_strerror(Archive));

    std::string failure;
    zip_uint64_t total = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            failure = "Cannot read " + where + ": " + zip_file_strerror(file);
            break;
        }
        if (n == 0) break;
        total += static_cast<zip_uint64_t>(n);
        if (total > st.size) {
            failure = "Cannot read " + where + ": the entry is longer than the archive says";
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
        if (!Files.Write(buffer.data(), static_cast<size_t>(n))) {
            failure = "Cannot write \"" + Files.FailedName() + "\": " + Files.Error();
            break;
        }
    }
    zip_fclose(file);
    if (failure.empty() && total != st.size)
        failure = "Cannot read " + where + ": the entry is shorter than the archive says";
    if (failure.empty() && crc != st.crc) failure = "Cannot read " + where + ": CRC error";
    if (!failure.empty()) throw EZipError(failure);
}

[[noreturn]] void CannotWrite(const TFileSetAside& Files) {
    throw EInOutError("Cannot write \"" + Files.FailedName() + "\": " + Files.Error());
}

}  // namespace

TZipExtractor::~TZipExtractor() { Close(); }

void TZipExtractor::Open(const std::string& FileName) {
    Close();
    const std::string name = NormalizePathDelimiters(FileName);
    std::unique_ptr<TRegularFile> file;
    try {
        file = std::make_unique<TRegularFile>(name, ArchiveSizeUnbounded);
    } catch (const EFOpenError& e) {
        throw EZipError(e.Message());
    }
    int error = file->Opened() ? 0 : ZIP_ER_NOENT;
    zip* archive = file->Opened() ? OpenArchive(*file, ZIP_CHECKCONS, error) : nullptr;
    if (!archive) {
        if (error == ZIP_ER_EXISTS)
            throw EZipError("Cannot open archive \"" + FileName + "\": two entries are named \"" + SharedEntryName(*file) + "\"");
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const std::string text = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw EZipError("Cannot open archive \"" + FileName + "\": " + text);
    }
    FArchive = archive;
    FFileName = FileName;
}

void TZipExtractor::Close() {
    if (FArchive) zip_discard(FArchive);
    FArchive = nullptr;
    FFileName.clear();
}

std::string TZipExtractor::EntryFileName(const std::string& EntryName) {
    const size_t last = EntryName.find_last_of("/\\");
    const std::string name = last == std::string::npos ? EntryName : EntryName.substr(last + 1);
    return name == "." || name == ".." ? std::string() : name;
}

void TZipExtractor::ExtractFiles(const std::string& Mask, const std::string& DestDir) {
    if (!FArchive) throw EZipError("No archive is open");
    // An empty folder name (the working folder of a program whose folder was deleted) is no folder:
    // it must not become the root.
    if (DestDir.empty()) throw EZipError("Cannot extract \"" + FFileName + "\": there is no folder to extract into");
    // The entries taken so far by final name, with their names in the archive.
    std::map<std::string, std::string> entries;
    TFileSetAside files(DestDir);
    if (!files.Open()) CannotWrite(files);
    const zip_int64_t count = zip_get_num_entries(FArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(FArchive, index, ZIP_FL_ENC_GUESS);
        if (!raw) throw EZipError("Cannot read \"" + FFileName + "\": " + zip_strerror(FArchive));
        const std::string entryName = raw;
        const std::string name = EntryFileName(entryName);
        if (name.empty() || IsFolderOrLink(FArchive, index) || !MatchesMask(name, Mask)) continue;
        const auto [first, isNew] = entries.emplace(name, entryName);
        if (!isNew)
            throw EZipError("Cannot extract \"" + FFileName + "\": two entries are named \"" + name + "\" (\"" +
                            first->second + "\" and \"" + entryName + "\")");
        if (!files.Add(name)) CannotWrite(files);
        ExtractEntry(FArchive, FFileName, index, entryName, files);
    }
    if (!files.Commit()) CannotWrite(files);
}
