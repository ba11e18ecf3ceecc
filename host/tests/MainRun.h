#pragma once
// The main worksheet run by the host program over the built plug-ins, in a folder of the test's own.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of the test's own holding a copy of a worksheet (the main one by default) as Name, its data
// files to go beside it.
struct TRunFolder {
    std::filesystem::path Path;
    explicit TRunFolder(const std::string& Project = QV_MAIN_PROJECT, const std::string& Name = "main.qvx") {
        Path = std::filesystem::temp_directory_path() / ("qvmainrun_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
        std::ofstream(File(Name), std::ios::binary) << ReadText(Project);
    }
    ~TRunFolder() { std::filesystem::remove_all(Path); }
    std::string File(const std::string& Name) const { return (Path / Name).string(); }
};

// The exit code of the host program running the folder's worksheet with these arguments over the
// built plug-ins, in the folder; its standard output in Out and its error output in Errors.
inline int RunMain(const TRunFolder& Dir, const std::string& Arguments, std::string& Out, std::string& Errors) {
    const int status = std::system(("cd '" + Dir.Path.string() + "' && '" + QV_HOST_PROGRAM + "' run main.qvx " +
                                    Arguments + " --plugins '" + QV_PLUGIN_DIR + "' >out.txt 2>errors.txt")
                                       .c_str());
    Out = ReadText(Dir.File("out.txt"));
    Errors = ReadText(Dir.File("errors.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }
