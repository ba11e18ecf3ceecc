#pragma once
// The unzip component of the unpacker over libzip: it opens a ZIP archive and extracts its files
// without their stored paths. Entry names come from the archive, so only an entry's final name is
// used, and entries that name no file (folders, links, empty, "." or "..") are skipped. Sizes and
// checksums are checked; the files are saved together (TFileSetAside), so a damaged archive, a full
// disk or a kill leaves no partial file, and the folder ends with every new file or with what it held.
#include <string>

#include "platform/core/exception.h"

QV_EXCEPTION(EZipError, Exception)

struct zip;

class TZipExtractor {
public:
    TZipExtractor() = default;
    TZipExtractor(const TZipExtractor&) = delete;
    TZipExtractor& operator=(const TZipExtractor&) = delete;
    ~TZipExtractor();

    // Raises EZipError when the file is missing or is no readable archive (two entries of one name
    // included).
    void Open(const std::string& FileName);
    // Extracts every file entry whose final name matches Mask ("*.*" is everything) into DestDir,
    // replacing files of the same name; two such entries of one final name (x/a.txt and y/a.txt) are
    // refused, as two entries of one name are. Nothing is replaced unless every matching entry was read
    // whole and checked and every file can take its name. Raises EZipError, or
    // EInOutError when the files cannot be put in place; an empty DestDir names no folder and is
    // refused.
    void ExtractFiles(const std::string& Mask, const std::string& DestDir);
    void Close();

    // The file name of an entry in the destination folder, or "" for an entry that names no file.
    static std::string EntryFileName(const std::string& EntryName);

private:
    zip* FArchive = nullptr;
    std::string FFileName;
};
