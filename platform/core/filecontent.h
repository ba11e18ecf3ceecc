#pragma once
// Reading a whole file that comes from outside (settings, descriptions, board files): only a regular
// file of a bounded size is read, so a pipe, a device or a file without end cannot hang its reader or
// fill the memory.
#include <cstddef>
#include <string>
#include <string_view>

// Ini-like files stay far below this; a bigger one is not one of them.
constexpr size_t MaxSettingsFileSize = 16u * 1024u * 1024u;

// The content of fileName, read whole: false when there is no such file. A file that is there but is no
// regular file (a folder, a pipe, a device), is larger than maxSize or cannot be read raises EFOpenError
// naming it and saying why. Opening never waits for a writer.
bool ReadFileContent(std::string_view fileName, std::string& content, size_t maxSize = MaxSettingsFileSize);
