#pragma once
// Files written in full under temporary names beside their final names, put in place as one: every
// final name is checked before anything is replaced, each file a new one replaces is kept aside until
// all are in place, and a rename that still fails puts back what the earlier ones replaced.
#include <string>
#include <vector>

struct TPendingFile {
    std::string TempName;
    std::string FinalName;
};

// Moves each temporary to its final name, in order (a later file of the same final name replaces an
// earlier one). Raises EInOutError naming the file that could not be put in place; every final name
// then holds what it held before. The temporaries that were not moved stay the caller's.
void PlaceFiles(const std::vector<TPendingFile>& Files);
