#pragma once
// The removal of what killed saves left in a folder: the temporaries of single files, the private
// folders of sets of files and the scratch files of unnamedfile.h where they had to have a name. Only
// what carries the writer's mark, is of this user and is locked by no writer any more is touched.

namespace aside_detail {
// Removes what killed saves left in the folder dir, once per folder in a process.
void RemoveLeftoversOnce(int dir);
// Removes what the private folder dir/name of a set holds (only what is no folder) and the folder.
void RemovePrivateContent(int dir, const char* name, int privateFd);
// Resolves the placing a kill cut short in the private folder dir/name (locked, as privateFd): given by
// the set writer, whose list of files it reads.
void ResolveLeftoverSet(int dir, const char* name, int privateFd);
}  // namespace aside_detail
