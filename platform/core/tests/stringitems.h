#pragma once
// The lines of a string list, to compare with an expected list in one assertion.
#include <string>
#include <vector>

#include "platform/core/classes.h"

inline std::vector<std::string> Items(const TStrings& list) {
    std::vector<std::string> result;
    for (int i = 0; i < list.Count(); ++i) result.push_back(list[i]);
    return result;
}
