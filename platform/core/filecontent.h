#pragma once
// Reading a file that comes from outside (settings, projects, pictures, descriptions, board files):
// only a regular file of a bounded size is read, so a pipe, a device or a file without end cannot hang
// its reader or fill the memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Ini-like files stay far below this; a bigger one is not one of them.
constexpr size_t MaxSettingsFileSize = 16u * 1024u * 1024u;
// Texts read whole: a project (the text form of a worksheet) of some hundred MB is still a project, as
// a string list of that size is still one; a bigger file is neither.
constexpr size_t MaxTextFileSize = size_t{1} << 30;

// A regular file opened for reading, for readers that take it in parts. Opening never waits for a
// writer; a file that is there but is no regular file (a folder, a pipe, a device), is larger than
// maxSize or cannot be opened raises EFOpenError naming it and saying why. Opened() is false when there
// is no such file.
class TRegularFile {
public:
    TRegularFile(std::string_view fileName, size_t maxSize);
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    bool Opened() const { return FFd >= 0; }
    const std::string& FileName() const { return FName; }
    // The descriptor, for a reader that takes the file through a library of its own; -1 when not opened.
    int Handle() const { return FFd; }
    // The size when it was opened.
    uint64_t Size() const { return FSize; }
    // The count bytes at offset; false when they are not all there or cannot be read.
    bool ReadAt(uint64_t offset, void* buffer, size_t count) const;
    // Everything from the current position on; a file that has grown beyond maxSize meanwhile, or a
    // failed read, raises EFOpenError naming it.
    std::string ReadToEnd() const;

private:
    std::string FName;
    size_t FMaxSize;
    int FFd = -1;
    uint64_t FSize = 0;
};

// The content of fileName, read whole: false when there is no such file; refusals as TRegularFile's.
// The read waits for a save in place of the file (fileaside.h) to end, so it is never half of one; of
// one killed, it reads the earlier content where the save's mark proves it, and refuses a file that the
// mark cannot prove (the tail half written), saying how to get the earlier content back.
bool ReadFileContent(std::string_view fileName, std::string& content, size_t maxSize = MaxSettingsFileSize);
// Why fileName is not there to be read ("No such file or directory"): the system's reason and, for a
// symbolic link that names no file, where it points.
std::string MissingFileReason(std::string_view fileName);
// The content of fileName, read whole, for a reader to which a missing file is a refusal too: it
// raises EFOpenError naming fileName as given, with MissingFileReason.
std::string ReadExistingFileContent(std::string_view fileName, size_t maxSize);
