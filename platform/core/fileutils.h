#pragma once
// Files, folders and paths. Every function accepts "\" and "/" as separators; paths it returns use "/".
// Failures answer false (or an empty result); nothing here raises.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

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
bool ForceDirectories(std::string_view dir);        // creates missing parents; true when it exists then
bool CreateDir(std::string_view dir);
bool RemoveDir(std::string_view dir);               // only an empty folder
bool DeleteFile(std::string_view fileName);
// Fails when newName already exists, as on the original platform, instead of replacing it.
bool RenameFile(std::string_view oldName, std::string_view newName);
bool CopyFile(std::string_view source, std::string_view dest, bool failIfExists);
// open(2) of fileName with flags, close-on-exec; mode is that of a file it creates. The descriptor, or -1
// with errno set.
int OpenFileHandle(std::string_view fileName, int flags, unsigned mode = 0666);

// The one writer of a user's file: the content goes to a temporary of its own in the target's folder
// and replaces the target whole at Commit, so a full disk, a file-size limit or a kill never leaves half
// a file under the name.
// - The temporary is an unnamed file (O_TMPFILE) linked in under a unique hidden name when complete and
//   renamed over the target; where the file system has none, a unique name created exclusively. Either
//   way no file the object did not create is written, followed or removed. A temporary a killed save
//   left (marked as the writer's own and no longer locked by it) goes at the next save of that file.
// - A symbolic link is saved through to its final target and stays a link. A target that exists and is
//   no regular file (a folder, a FIFO, a device) is refused before anything is created.
// - An existing file keeps its mode (and, where the process may, its owner and group); a new one gets
//   0666 less the umask. A replace splits a hard link: this name gets the new content, the others keep
//   the earlier one.
// - A writable target whose folder takes no new file is written in place, without the guarantee of a
//   whole file.
class TFileAside {
public:
    explicit TFileAside(std::string_view fileName);
    ~TFileAside();  // an uncommitted temporary is removed (only ever one this object created)
    TFileAside(const TFileAside&) = delete;
    TFileAside& operator=(const TFileAside&) = delete;
    bool Open();          // false with Error() set
    int Handle() const;   // the descriptor to write to (and read back, where the file may be read) after a
                          // successful Open, else -1
    bool Write(const void* data, size_t size);  // all of it, or false with Error()
    bool Write(std::string_view text);
    // Flushes the content to the disk: after it only the install is left; false with Error(), also
    // after any earlier failure of a write. Lets a caller with two files find a failure before the
    // first is replaced.
    bool Prepare();
    bool Commit();  // Prepare if not yet done, then installs under the target; false with Error()
    const std::string& FileName() const { return FFileName; }  // as given
    const std::string& Error() const { return FError; }        // the system's reason of a failure
    // For a writer that writes through Handle() itself: records the reason of its failure (errno), which
    // keeps the content from being installed.
    void SetError(int errorNumber);

private:
    enum class TKind { None, Unnamed, Named, InPlace };
    bool Fail(int errorNumber);
    bool CreateTemporary(bool existing);
    bool CreateNamed(unsigned createMode);
    bool OpenInPlace();
    bool KeepAttributes(const struct stat& earlier);
    bool LinkUnnamed();

    std::string FFileName;
    std::string FError;
    std::string FTarget;    // the file the save replaces: FFileName or the end of its links
    std::string FBaseName;  // FTarget's name in its folder
    std::string FTempName;  // the temporary's name in the folder while it has one
    int FDir = -1;
    int FFd = -1;
    TKind FKind = TKind::None;
    bool FWriteFailed = false;
    bool FPrepared = false;
    bool FCommitted = false;
};

// Writes fileName through write (which writes to the given object and answers whether it wrote all) and
// commits. error, when given, gets the reason of a failure (Open, write or Commit). An exception of
// write passes on, with the temporary removed.
bool WriteFileAside(std::string_view fileName, const std::function<bool(TFileAside&)>& write,
                    std::string* error = nullptr);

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
