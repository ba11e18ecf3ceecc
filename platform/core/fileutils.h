#pragma once
// Files, folders and paths. Every function accepts "\" and "/" as separators; paths it returns use "/".
// Failures answer false (or an empty result); nothing here raises.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The writers of a user's files live beside the other file functions.
#include "platform/core/fileaside.h"

constexpr char PathDelim = '/';

bool IsPathDelimiter(char c);                       // "\" or "/"
std::string NormalizePathDelimiters(std::string_view path);

// "dir/name.ext" splits into "dir/" (path), "dir" (dir), "name.ext" (name) and ".ext" (ext).
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileDir(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);
// Replaces the extension (with its dot) or appends one; "" removes it.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);  // the root "/" stays
// Absolute, against the current folder, with "." and ".." resolved by the text alone.
std::string ExpandFileName(std::string_view fileName);

bool FileExists(std::string_view fileName);         // an existing file that is no folder
bool DirectoryExists(std::string_view dir);
// Creates dir with its missing parents; true when it exists then, else false with the system's reason
// in why ("File exists" where a file stands in its way, "Permission denied") when why is given.
bool ForceDirectories(std::string_view dir, std::string* why = nullptr);
bool CreateDir(std::string_view dir);
bool RemoveDir(std::string_view dir);               // only an empty folder
bool DeleteFile(std::string_view fileName);
// Fails when newName already exists, as on the original platform, instead of replacing it; a failure
// gives the system's reason in why ("Permission denied", "File exists") when why is given.
bool RenameFile(std::string_view oldName, std::string_view newName, std::string* why = nullptr);
bool CopyFile(std::string_view source, std::string_view dest, bool failIfExists);
// open(2) of fileName with flags, close-on-exec; mode is that of a file it creates. The descriptor, or -1
// with errno set.
int OpenFileHandle(std::string_view fileName, int flags, unsigned mode = 0666);

// Windows-style wildcard: "*" any run, "?" one character, letter case ignored; "*.*" is everything.
bool MatchesMask(std::string_view name, std::string_view mask);
// Names (not paths) of the files in `dir` matching `mask`, sorted; folders are left out.
std::vector<std::string> FindFiles(std::string_view dir, std::string_view mask);

std::string GetCurrentDir();
bool SetCurrentDir(std::string_view dir);
std::string ExecutablePath();                       // the running program's file
std::string ExecutableDir();                        // its folder, with the trailing "/"
std::string GetTempDir();                           // $TMPDIR or /tmp, with the trailing "/"
// The program's command line: 0 is the executable, 1.. the arguments; "" beyond ParamCount().
std::string ParamStr(int index);
int ParamCount();
