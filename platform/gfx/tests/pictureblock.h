#pragma once
// A picture's stored block as tests of its readers make it: the length of the graphic's class name, the
// name, then the graphic's data.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Made at its size and filled in place: appended to a vector of the length alone, the release build's
// compiler took the vector's growth for a copy beyond its bounds.
inline std::vector<uint8_t> PictureBlock(const std::string& Name, const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> b(1 + Name.size() + Data.size());
    b[0] = static_cast<uint8_t>(Name.size());
    std::copy(Data.begin(), Data.end(), std::copy(Name.begin(), Name.end(), b.begin() + 1));
    return b;
}
