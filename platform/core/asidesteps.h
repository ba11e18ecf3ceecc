#pragma once
// The steps that the writers of a user's files (fileaside.h, filesetaside.h, unnamedfile.h) and the
// removal of what killed saves left (asideleftovers.h) share: the names and the mark of the writer's own
// files, the checks of what stands at a name, and writes and renames that say why they failed.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct stat;

namespace aside_detail {
// A temporary's name: hidden, the target's name, six random characters and a fixed ending, within the
// longest name a folder takes. The private folder of a set of files: a fixed start and six random
// characters.
inline constexpr std::string_view AsideEnd = ".aside";
inline constexpr std::string_view PrivateStart = ".aside.";
inline constexpr size_t RandomPart = 6;
inline constexpr size_t NameMax = 255;
// The mark of what this writer made: an extended attribute holding the target's name ("/", which names
// no file, on a private folder). Nothing without it (a user's file, or one on a file system without
// such attributes) is ever taken for a leftover.
inline constexpr const char* AsideMark = "user.fileaside.target";
inline constexpr std::string_view PrivateMark = "/";
inline constexpr int MaxAttempts = 100;
inline constexpr const char* NotRegular = "Not a regular file";

std::string AsidePrefix(std::string_view baseName);
bool IsAsideName(std::string_view name, std::string_view prefix);
bool IsAnyAsideName(std::string_view name);  // a temporary's name for any target
bool IsPrivateName(std::string_view name);
std::string RandomText();
std::string NewAsideName(std::string_view baseName);

std::string SystemReason(int errorNumber);
void CloseHandle(int& fd);
// A lock of fd (flock's operation), waited for; an errno value, 0 when held.
int LockHandle(int fd, int operation);
// A file system that has no locks at all (some network, 9p and FUSE mounts): the writers go on without
// them there, as a reader does, and tell so.
bool HasNoLocks(int error);
// Tells (TellNotice) that fileName cannot be locked, and why.
void TellNoLocks(const std::string& fileName, int error);

void Mark(int fd, std::string_view target);
bool CarriesMark(int fd, std::string_view target);  // whether fd carries the mark for target
std::string MarkOf(int fd);                         // the target a mark names, "" without a mark

// The kernel's guards of sticky folders that others may write (such as /tmp), kept at least at the
// kernel's default whatever the system's settings: a link in such a folder open to everyone is followed,
// and a file there written or replaced, only where the saver or the folder's owner owns it; at level 2
// of fs.protected_regular a file in such a folder open to its group is guarded too.
bool StickyGuardAllows(const struct stat& entry, const struct stat& folder);
// The system's level of fs.protected_regular, 1 where it cannot be read.
int ProtectedRegularLevel();
// Whether the process may put another file under target's name in folder (a sticky folder keeps
// everyone but the file's and the folder's owner, and the privileged, from doing so).
bool MayReplace(const struct stat& target, const struct stat& folder);
// Why an existing name may not be saved over ("" when it may): it is no regular file, or the saver
// may not write it.
std::string RefusalOf(int dir, const std::string& baseName, const struct stat& st);
// Gives the new file fd the earlier one's mode and, where the process may, its owner and group; an
// errno value, 0 when done.
int KeepAttributes(int fd, const struct stat& earlier);
// Gives the new file fd the extended attributes that a user sets (user.*, but the writer's own marks)
// and the access ACL of the file at path (not followed): "" when all are kept, else which could not
// be, and why.
std::string KeepExtendedAttributes(const std::string& path, int fd);
// The name of dir/name through the folder's descriptor.
std::string PathIn(int dir, const std::string& name);

// The folder dir ("" is the working folder) opened for its entries or, where it may not be read, as a
// path, which still takes and replaces files; -1 with errno set.
int OpenFolder(const std::string& dir);
int OpenFolderOf(const std::string& fileName);
bool TakesNoNewFile(int error);       // a folder refused a new file
bool UnnamedNotSupported(int error);  // the file system has no unnamed files
// A file of the writer's own under a fresh hidden name for baseName in dir, created exclusively, never
// through a link, then locked (lockError gets why not where the file system has no locks) and marked.
// A kill before the mark leaves it empty, which is how the removal of leftovers knows it; once marked,
// the name is checked to hold it still (such a removal by another process may have come between).
// -1 with errno set.
int CreateNamed(int dir, std::string_view baseName, unsigned createMode, std::string& name, int& lockError);
// Locks fd and marks it for target; lockError as for CreateNamed. False with errno set.
bool LockAndMark(int fd, std::string_view target, int& lockError);
// Flushes the folder dir's entries, through onSameDisk (any descriptor on the folder's file system)
// where the folder could only be opened as a path (the saver may not list it): a flush of that file
// system then. An errno value, 0 when done or where the file system flushes no folders.
int FlushFolder(int dir, int onSameDisk);
// Whether fd is on a copy-on-write file system, where an overwrite takes new room as a write past
// the end does.
bool IsCopyOnWrite(int fd);

bool IsRoomError(int error);    // a disk or a quota that has no more room for a write
std::string ProcName(int fd);   // the descriptor's entry under /proc, through which it can be linked in
int WriteAll(int fd, const void* data, size_t size);  // an errno value, 0 when all is written
// Copies the bytes from begin to end of from to the same place in to; an errno value, 0 when done.
int CopyRange(int from, int to, off_t begin, off_t end);
// Swaps what two names stand for; false with errno. Where the file system cannot swap, in three renames
// through from + "~"; a failed one is undone as far as it can be, and both files keep a name whatever
// fails (the earlier one under from + "~" at worst).
bool Swap(int fromDir, const char* from, int toDir, const char* to);
// Puts from under the new name to, which nothing may stand for; false with errno set.
bool RenameNew(int fromDir, const char* from, int toDir, const char* to);

// A hash of the whole content of fd (read from its start); an errno value, 0 when done.
int HashOf(int fd, uint64_t& hash);

// The mark of a file written in place while the save may hold room past its earlier end or have
// written its tail there ("user.fileaside.earlier-size"): the earlier size, and the size and time of
// the last change that the file had when it was marked, which prove the file unchanged since.
// MarkEarlierSize sets it (again) for the file as it is now; ProvenEarlierSize answers the earlier
// size where the file still is as marked, -1 where there is no mark or the file changed since (then it
// is the user's file, left as it is).
void MarkEarlierSize(int fd, off_t earlierSize);
off_t ProvenEarlierSize(int fd);
// The earlier size of a mark set before the save made its room (the file then of its earlier size),
// where the file has grown past it and the mark proves nothing: a save killed while it wrote its tail
// (the earlier content, then part of the new), or a file the user wrote anew since. -1 otherwise.
off_t UnprovenEarlierSize(int fd);
void RemoveEarlierSizeMark(int fd);

// Tells the scope of TFilesWrittenScope of a file put in place (beside that class, in fileaside.cpp).
void TellWritten(const std::string& fileName);
// Tells the person what a save found or could not do, through TFileNoticesScope (and on the debug
// output); text has no line end.
void TellNotice(const std::string& text);
}  // namespace aside_detail
