#pragma once
// Scratch files of a writer that have no name until it gives them one.
#include <string_view>

// A scratch file without a name in the folder dir, for content a writer reads back itself (the channel
// files of a recording beside its data file baseName): a kill leaves nothing behind. Where the file
// system has no unnamed files, it has a hidden name of the writer's own, marked and locked as a
// temporary's is, until it is named or closed with CloseUnnamedFile; a kill leaves that name to the first
// save into the folder (where no mark can be set, the name goes at once and the file cannot be named).
// The descriptor (read and write), or -1 with errno set, as where the folder takes no new file.
int OpenUnnamedFile(std::string_view dir, std::string_view baseName);

// Gives a file of OpenUnnamedFile the name fileName, never in place of a file there (a hidden name it had
// goes): false with errno set (EEXIST for a taken name).
bool NameUnnamedFile(int fd, std::string_view fileName);

// Closes a file of OpenUnnamedFile; a hidden name it still has goes with it.
void CloseUnnamedFile(int fd);
