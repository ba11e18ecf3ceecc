#pragma once
// The removal of what killed saves left in a folder: the temporaries of single files, the private
// folders of sets of files and the scratch files of unnamedfile.h where they had to have a name. Only
// what is of this user, is locked by no writer any more and is proven the writer's own (its mark, or a
// set's list) is touched, and of a set only the files that the list proves its own are removed.
#include <cstdint>
#include <string>
#include <vector>

namespace aside_detail {
// Removes what killed saves left in the folder dir, once per folder in a process.
void RemoveLeftoversOnce(int dir);

// The list in a set's private folder: its head alone from the start (which proves the folder the
// writer's own where no mark can be set), then, once every file is on the disk and about to be put in
// place, each file's name with the inode, change time, size and content hash of its staged file; once
// every file is in place, it is renamed to the set's end (what stays in the folder then is what the
// files replaced).
inline constexpr const char* SetListName = "list";
struct TSetListed {
    std::string Name;
    uint64_t Inode = 0;
    int64_t ChangedSeconds = 0;
    int64_t ChangedNanoseconds = 0;
    uint64_t Size = 0;
    uint64_t Hash = 0;
};
// Puts the list (nullptr: the head alone) under its name in the private folder, whole and on the disk;
// an errno value, 0 when done.
int WriteSetList(int privateFd, const std::vector<TSetListed>* files);
// Marks the set complete: every file is in place. An errno value, 0 when done.
int EndSetList(int privateFd);
// Removes what the private folder dir/name of a set whose placing never began, or was completed, holds
// (only what is no folder; its list last) and the folder.
void RemovePrivateContent(int dir, const char* name, int privateFd);
// Resolves the private folder dir/name (held as privateFd, locked) of a set whose placing began and
// did not complete, acting only on what its list proves: the files still staged go, each earlier
// file is given back its name where the save itself left that empty, else kept under a visible name
// beside it. Where one cannot be given a name, it stays with the list, which a later save reads
// again, and the person is told. Whether all was resolved (the folder is gone then).
bool ResolveBegunSet(int dir, const char* name, int privateFd, const std::vector<TSetListed>& files);
}  // namespace aside_detail
