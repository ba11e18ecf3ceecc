#pragma once
// A test's scratch folder (TScratchFolder), and whole-file reads and writes by name.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/tests/scratchfile.h"

inline void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

inline std::string ReadFile(const std::string& name) {
    std::ifstream in(name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
