#pragma once
// For the tests of the example worksheets: their files, reading a file whole, where the files they
// write go, and running a program.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/tests/scratchfile.h"  // ScratchFile: the files the tests write and read back

namespace examples {

inline std::string ReadFile(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The committed example worksheets.
inline const std::string MainExample = std::string(QV_EXAMPLES) + "/main.qvx";
inline const std::string MenuExample = std::string(QV_EXAMPLES) + "/menu.qvx";
inline const std::string CollectorExample = std::string(QV_EXAMPLES) + "/collector.qvx";
inline const std::string OperatorExample = std::string(QV_EXAMPLES) + "/operator.qvx";

// PICTURES/examples/Name, the folder made when it is missing: for what a person looks at after a run.
inline std::string TempFile(const std::string& Name) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_PICTURES) / "examples";
    std::filesystem::create_directories(dir);
    return (dir / Name).string();
}

// Runs a command with its output into Out; answers its exit status.
inline int Shell(const std::string& Command, std::string& Out) {
    const std::string out = ScratchFile("shell.out");
    const int status = std::system((Command + " >'" + out + "' 2>&1").c_str());
    Out = ReadFile(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace examples
