#pragma once
// Files written in full aside (TFileAside, opened, so their names were found able to take a file, and
// prepared) put in place as one: the earlier content of each name a new file replaces is kept in an
// unnamed copy until all are in place, and a commit that still fails puts back what the earlier ones
// replaced. Nothing is named but the files themselves, so a kill leaves no temporary behind.
#include <memory>
#include <vector>

#include "platform/core/fileutils.h"

using TPendingFiles = std::vector<std::unique_ptr<TFileAside>>;

// Commits each file under its name, in order (a later file of the same name replaces an earlier one).
// Raises EInOutError naming the file that could not be put in place, with the system's reason; every
// final name then holds what it held before. The files that were not committed stay the caller's.
void PlaceFiles(const TPendingFiles& Files);
