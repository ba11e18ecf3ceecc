#pragma once
// The one writer of a user's files. Whatever a save writes, a failure short of a kill or a power loss
// (a full disk, a file-size limit, a refused permission, a failed write) leaves every earlier file byte
// for byte as it was, and no file of the writer's own behind.
//
// What a save does with what stands at its name, whichever writer it goes through:
// - A target that exists and is no regular file (a folder, a FIFO, a device) is refused before anything
//   is made. So is a regular file the saver may not write (its owner made it read-only).
// - An existing file keeps its mode (and, where the process may, its owner and group), its access ACL
//   and the extended attributes a user set (where the new file cannot take them, a single file is
//   written in place, and a set says so); a new one gets
//   0666 less the umask. A replace splits a hard link: this name gets the new content, the others keep
//   the earlier one. A file written in place keeps its links together: they all get the new content.
// - Temporaries are the writer's own: unnamed where the file system allows, else created exclusively
//   under a hidden name and marked as the writer's. The first save into a folder in a process removes
//   what killed saves left there (marked, of this user, and no longer locked by a writer); nothing
//   else is ever written, followed or removed.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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
    int Handle() const;   // the descriptor to write to and read back from after a successful Open, -1 before it and once installed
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
    // Where the save is. Its only order is Closed -> Open -> Prepared -> Installed -> Committed; a failed
    // write, Prepare or Install goes from Open or Prepared to Failed, which ends it (a failure of Open
    // stays Closed). In place, the save holds room in the target while Prepared, and only then.
    enum class TPhase { Closed, Open, Prepared, Installed, Committed, Failed };
    bool OpenTarget();
    bool HoldsRoom() const;
    bool PutInPlace();
    bool Fail(int errorNumber);
    bool CreateTemporary(bool existing);
    bool OpenInPlace();
    bool OpenTargetInPlace();
    bool LockTarget();
    bool MoveStaging(int to);
    bool StageInMemory(off_t at);
    bool StageAwayFromTarget();
    void CutBackAKilledSave();
    void DropTemporary();
    bool MakeRoomInPlace();
    int MakeRoom();
    int FillHoles();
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
    off_t FStagedSize = 0;   // in place, from Prepare: the content's size
    off_t FCopyEnd = 0;      // how much of it Install copies (the rest was written to make its room)
    off_t FEarlierSize = 0;  // in place, from Prepare: the target's size before the save
    // In place, from Prepare: the holes of the target within what the content overwrites, which the
    // room is made in too.
    std::vector<std::pair<off_t, off_t>> FHoles;
    // In place, from Prepare: the blocks the file had past its earlier end before the save (its own
    // preallocation), which giving the room back keeps.
    std::vector<std::pair<off_t, off_t>> FAllocatedPastEnd;
    bool FToldNoLocks = false;
    TKind FKind = TKind::None;
    TPhase FPhase = TPhase::Closed;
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

// While it lives, what a writer of this process has to tell the person (an earlier file kept under a
// name of its own, a wait for another holder of a file, a file system without locks, an attribute a
// new file could not keep) is told to Told, one line without its end; the scope before it gets them
// again after it. Told may be called on any thread that writes, one call at a time. Programs print it
// (RunProgram); it also goes to the debug output.
class TFileNoticesScope {
public:
    using TTold = std::function<void(const std::string& Text)>;
    explicit TFileNoticesScope(TTold Told);
    ~TFileNoticesScope();
    TFileNoticesScope(const TFileNoticesScope&) = delete;
    TFileNoticesScope& operator=(const TFileNoticesScope&) = delete;

private:
    TTold FPrevious;
};

// Writes fileName through write (which writes to the given object and answers whether it wrote all) and
// commits. error, when given, gets the reason of a failure (Open, write or Commit). An exception of
// write passes on, with the temporary removed.
bool WriteFileAside(std::string_view fileName, const std::function<bool(TFileAside&)>& write,
                    std::string* error = nullptr);

// The writers of several files saved together and of scratch files without a name are reached through
// this header too.
#include "platform/core/filesetaside.h"
#include "platform/core/unnamedfile.h"
