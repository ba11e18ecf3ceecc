#pragma once
// The one writer of a user's files. Whatever a save writes, a failure short of a kill or a power loss
// (a full disk, a file-size limit, a refused permission, a failed write) leaves every earlier file byte
// for byte as it was, and no file of the writer's own behind.
//
// What a save does with what stands at its name, whichever writer it goes through:
// - A target that exists and is no regular file (a folder, a FIFO, a device) is refused before anything
//   is made. So is a regular file the saver may not write (its owner made it read-only).
// - An existing file keeps its mode (and, where the process may, its owner and group); a new one gets
//   0666 less the umask. A replace splits a hard link: this name gets the new content, the others keep
//   the earlier one. A file written in place keeps its links together: they all get the new content.
// - Temporaries are the writer's own: unnamed where the file system allows, else created exclusively
//   under a hidden name and marked as the writer's. The first save into a folder in a process removes
//   what killed saves left there (marked, of this user, and no longer locked by a writer); nothing
//   else is ever written, followed or removed.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct stat;

// Whether a save may write its file in place where the file cannot be replaced whole: its folder takes
// no new file, or a sticky folder keeps the saver from replacing another user's file there (in one open
// to everyone, only a file of the folder's owner is written at all).
enum class TInPlace {
    Allowed,  // a single file: written in place once the new content is complete and has its room
    Refused,  // one of several files that are saved together: refused, so that none of them changes
};

// A single file written aside: the content goes to a temporary of its own in the target's folder and
// replaces the target whole at Commit, so a failure or a kill never leaves half a file under the name.
// - The temporary is an unnamed file (O_TMPFILE) linked in under a unique hidden name when complete
//   and renamed over the target; where the file system has none, a unique name created exclusively.
// - A symbolic link is saved through to its final target and stays a link. In a sticky, world-writable
//   folder (such as /tmp) a link is followed, and a file written, only where the kernel's guards would
//   (whatever the system's settings): when its owner is the saver or the folder's owner; another
//   user's file there is refused with "Permission denied".
// - Written in place (TInPlace::Allowed), the content is staged in an unnamed file first (in the
//   temporary folder, or in memory where that has no room). Prepare then locks the target, so that a
//   second save in place of it waits until this one's copy-in is flushed, and makes the room real:
//   reserved where the file system reserves, else the part past the earlier end written and flushed.
//   The earlier content stays whole until Install copies the rest in; a failure, or an object prepared
//   but never installed, cuts the file back to its earlier size. A kill once the room is made can tear
//   the file.
class TFileAside {
public:
    explicit TFileAside(std::string_view fileName, TInPlace inPlace = TInPlace::Allowed);
    ~TFileAside();  // an uninstalled temporary is removed (only ever one this object created)
    TFileAside(const TFileAside&) = delete;
    TFileAside& operator=(const TFileAside&) = delete;
    bool Open();          // false with Error() set
    int Handle() const;   // the descriptor to write to and read back from after a successful Open, else -1
    bool Write(const void* data, size_t size);  // all of it, or false with Error()
    bool Write(std::string_view text);
    // Makes sure that the install cannot fail for want of room: the content is on the disk (or, in
    // place, its room made in the target); false with Error(), also after any earlier failure of a
    // write. Lets a caller with several files find a failure before the first is replaced.
    bool Prepare();
    // Prepare if not yet done, then puts the content under the target; the folder's entry is flushed
    // only by Commit, so that files installed one after the other share one flush of their folder.
    bool Install();
    bool Commit();  // Install, then flushes the folder so that the install lasts; false with Error()
    const std::string& FileName() const { return FFileName; }  // as given
    const std::string& Error() const { return FError; }        // the system's reason of a failure
    // For a writer that writes through Handle() itself: records the reason of its failure (errno), which
    // keeps the content from being installed.
    void SetError(int errorNumber);

private:
    enum class TKind { None, Unnamed, Named, InPlace };
    bool Fail(int errorNumber);
    bool CreateTemporary(bool existing);
    bool OpenInPlace();
    bool StageInMemory(off_t at);
    bool MakeRoomInPlace();
    void GiveBackRoom();
    bool CopyInPlace();
    bool LinkUnnamed();

    std::string FFileName;
    TInPlace FInPlace;
    std::string FError;
    std::string FTarget;    // the file the save replaces: FFileName or the end of its links
    std::string FBaseName;  // FTarget's name in its folder
    std::string FTempName;  // the temporary's name in the folder while it has one
    int FDir = -1;
    int FFd = -1;           // the temporary (in place: the staged content)
    int FTargetFd = -1;     // in place: the target, locked from Prepare until its copy-in is flushed
    bool FStagedInMemory = false;
    off_t FStagedSize = 0;  // in place, from Prepare: the content's size
    off_t FCopyEnd = 0;     // how much of it Install copies (the rest was written to make its room)
    off_t FHeldFrom = -1;   // the target's earlier size while the save may hold room beyond it, else -1
    TKind FKind = TKind::None;
    bool FWriteFailed = false;
    bool FPrepared = false;
    bool FInstalled = false;
    bool FCommitted = false;
};

// While it lives, every file that a writer of this process (TFileAside, TFileSetAside) puts in place is
// told to Told, by its name made absolute, in the order they are put in place; the scope before it
// gets them again after it. Told may be called on any thread that writes, one call at a time.
class TFilesWrittenScope {
public:
    using TTold = std::function<void(const std::string& FileName)>;
    explicit TFilesWrittenScope(TTold Told);
    ~TFilesWrittenScope();
    TFilesWrittenScope(const TFilesWrittenScope&) = delete;
    TFilesWrittenScope& operator=(const TFilesWrittenScope&) = delete;

private:
    TTold FPrevious;
};

// Writes fileName through write (which writes to the given object and answers whether it wrote all) and
// commits. error, when given, gets the reason of a failure (Open, write or Commit). An exception of
// write passes on, with the temporary removed.
bool WriteFileAside(std::string_view fileName, const std::function<bool(TFileAside&)>& write,
                    std::string* error = nullptr);

// Several files saved into one folder together, such as the files of a package: each is written in
// full into a private hidden folder beside them, and only once all are written and on the disk are
// they put in place, one after the other; should one fail, those already in place are put back, so the
// folder ends with all of the new files or with what it held before. A kill while they are put in place
// leaves the private folder with the list of them: the first save into the folder in a later process
// puts the rest in place, or, where one of them can no longer take its name, puts back what the others
// replaced. Whatever stands at a name (a file, a symbolic link) is itself replaced, never followed. A
// folder that takes no new file, and a name that cannot be replaced there, are refused before anything
// changes (in a sticky folder open to everyone, a name that neither the saver nor the folder's owner
// owns, as TFileAside has it: "Permission denied", root too); a folder that takes files but may not be
// listed takes them all the same. However many files it saves, it holds a few descriptors (three, and
// one for each of the few files it flushes at once), and it flushes its own files, never the whole disk.
class TFileSetAside {
public:
    explicit TFileSetAside(std::string_view dir);
    ~TFileSetAside();  // what was not committed goes, with the private folder
    TFileSetAside(const TFileSetAside&) = delete;
    TFileSetAside& operator=(const TFileSetAside&) = delete;
    bool Open();  // makes the private folder; false with Error()
    // Starts the next file, name (without a folder) in the folder, after what stands there has been
    // checked; the file before it is done. False with Error() and FailedName().
    bool Add(std::string_view name);
    int Handle() const;  // the file being written, -1 when there is none
    bool Write(const void* data, size_t size);
    // Puts every file in place, in the order added; false with Error() and FailedName(), every name then
    // holding what it held before.
    bool Commit();
    const std::string& Error() const { return FError; }
    // The file a failure is about, with the folder's name before it (the folder itself where it failed).
    const std::string& FailedName() const { return FFailedName; }

private:
    struct TEntry {
        std::string Name;       // in the folder
        std::string Staged;     // in the private folder: the new file, after its install the earlier one
        uint64_t Inode = 0;     // the new file's, by which a later process finds where it is
        bool Existed = false;   // something stood at the name when it was added
        bool Placed = false;    // the new file is under its name
    };
    std::string PathOf(const std::string& name) const;  // a file's name with the folder's before it
    // Records the failure about path (a file of the set, or the folder).
    bool Fail(const std::string& path, int errorNumber);
    bool Fail(const std::string& path, const std::string& reason);
    // Whether the entry's name may take its file; sets Existed, and earlier to what stands there.
    bool CheckName(TEntry& entry, struct stat& earlier);
    bool CloseCurrent();
    bool FlushFiles();  // every file on the disk
    // The list of the files, on the disk: it marks the placing as begun.
    bool WriteList();
    bool Place(const TEntry& entry, bool back);
    // Puts every file not yet in place under its name, in order; should one fail, puts back those in
    // place (PutBack) and answers false with Error().
    bool PlaceAll();
    void PutBack();
    // Of a private folder a kill left: its list of files, false where the kill came before it was whole
    // (EFOpenError where it cannot be read); then where each file is now (one gone since is left
    // alone), false where one still to be placed can no longer take its name.
    bool ReadList();
    bool Locate();
    friend void ResolveLeftoverSet(int dir, const char* name, int privateFd);

    std::string FDirName;
    std::string FError;
    std::string FFailedName;
    std::string FPrivateName;  // the private folder's name in the folder
    std::vector<TEntry> FEntries;
    std::set<std::string> FNames;
    int FDir = -1;
    int FPrivate = -1;  // the private folder, locked while this object lives
    int FFd = -1;       // the file being written
    bool FFailed = false;
    bool FCommitted = false;
};

// For tests of a kill while a set puts its files in place: called before each file is put in place, with
// its number from 0 (in a commit, how many are in place).
extern std::function<void(size_t file)> FileSetPlacingHook;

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
