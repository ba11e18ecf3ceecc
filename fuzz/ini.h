#pragma once
// What the harnesses of ini texts share: every section, key and value an ini object shows, each
// value read as text and as every typed value.
#include <string>
#include <vector>

class TCustomIniFile;

struct TFuzzIniValue {
    std::string Section;
    std::string Key;
    std::string Value;
};

std::vector<TFuzzIniValue> FuzzReadIni(const TCustomIniFile& Ini);
