#pragma once
// The steps that the writers of a user's files (fileaside.h, filesetaside.h, unnamedfile.h) and the
// removal of what killed saves left (asideleftovers.h) share: the names and the mark of the writer's own
// files, the checks of what stands at a name, and writes and renames that say why they failed.
#include <sys/types.h>

#include <cstddef>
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
bool IsPrivateName(std::string_view name);
std::string RandomText();
std::string NewAsideName(std::string_view baseName);

std::string SystemReason(int errorNumber);
void CloseHandle(int& fd);
bool LockHandle(int fd);  // an exclusive lock, waited for; false with errno set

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

// The folder dir ("" is the working folder) opened for its entries or, where it may not be read, as a
// path, which still takes and replaces files; -1 with errno set.
int OpenFolder(const std::string& dir);
int OpenFolderOf(const std::string& fileName);
bool TakesNoNewFile(int error);       // a folder refused a new file
bool UnnamedNotSupported(int error);  // the file system has no unnamed files
// A file of the writer's own under a fresh hidden name for baseName in dir, created exclusively, never
// through a link; -1 with errno set.
int CreateNamed(int dir, std::string_view baseName, unsigned createMode, std::string& name);

bool IsRoomError(int error);    // a disk or a quota that has no more room for a write
std::string ProcName(int fd);   // the descriptor's entry under /proc, through which it can be linked in
int WriteAll(int fd, const void* data, size_t size);  // an errno value, 0 when all is written
// Copies the bytes from begin to end of from to the same place in to; an errno value, 0 when done.
int CopyRange(int from, int to, off_t begin, off_t end);
// Swaps what two names stand for (in three renames where the file system cannot swap); false with errno.
bool Swap(int fromDir, const char* from, int toDir, const char* to);
// Puts from under the new name to, which nothing may stand for; false with errno set.
bool RenameNew(int fromDir, const char* from, int toDir, const char* to);

// Tells the scope of TFilesWrittenScope of a file put in place (beside that class, in fileaside.cpp).
void TellWritten(const std::string& fileName);
}  // namespace aside_detail
