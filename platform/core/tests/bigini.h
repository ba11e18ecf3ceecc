#pragma once
// A big ini text for the tests of the ini classes: one section "Many" of Keys keys "Key<i>=<i>", then
// Sections sections "S<i>" with the one key "v=<i>".
#include <string>
#include <vector>

#include "platform/core/inifiles.h"

inline std::vector<std::string> BigIniLines(int Keys, int Sections) {
    std::vector<std::string> lines{"[Many]"};
    for (int i = 0; i < Keys; ++i) lines.push_back("Key" + std::to_string(i) + "=" + std::to_string(i));
    for (int i = 0; i < Sections; ++i) {
        lines.push_back("[S" + std::to_string(i) + "]");
        lines.push_back("v=" + std::to_string(i));
    }
    return lines;
}

// How many of the big text's values the ini object finds, asked for in other letter cases.
inline int FoundInBigIni(const TCustomIniFile& Ini, int Keys, int Sections) {
    int found = 0;
    for (int i = 0; i < Keys; ++i)
        found += Ini.ValueExists("many", std::string("KEY").append(std::to_string(i))) &&
                 Ini.ReadInteger("Many", std::string("key").append(std::to_string(i)), -1) == i;
    for (int i = 0; i < Sections; ++i)
        found += Ini.ReadInteger(std::string("s").append(std::to_string(i)), "V", -1) == i;
    return found;
}
