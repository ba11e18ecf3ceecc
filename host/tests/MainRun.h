#pragma once
// The main worksheet run by the host program over the built plug-ins, in a folder of the test's own, and
// the host program as a child of the tests.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "drivers/acqdrv/acqsim.h"
#include "platform/core/tests/scratchfile.h"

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
        Path = ScratchFile("main_run");
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
        std::ofstream(File(Name), std::ios::binary) << ReadText(Project);
    }
    ~TRunFolder() { std::filesystem::remove_all(Path); }
    std::string File(const std::string& Name) const { return (Path / Name).string(); }
};

// A folder of the test's own with a copy of an example as "project.qvx".
struct TShowFolder : TRunFolder {
    explicit TShowFolder(const std::string& Example)
        : TRunFolder(std::string(QV_EXAMPLES) + "/" + Example, "project.qvx") {}
};

// A board file of the test's own in the run's folder, which this process reads while the object lives
// and a program started with Setting() in its environment reads too.
class TBoardFileScope {
public:
    TBoardFileScope(const TRunFolder& Dir, const std::string& Text) : FFile(Dir.File("boards.ini")) {
        std::ofstream(FFile, std::ios::binary) << Text;
        ::setenv(BoardFileVariable, FFile.c_str(), 1);
    }
    ~TBoardFileScope() { ::unsetenv(BoardFileVariable); }
    TBoardFileScope(const TBoardFileScope&) = delete;
    TBoardFileScope& operator=(const TBoardFileScope&) = delete;
    std::string Setting() const { return std::string(BoardFileVariable) + "=" + FFile; }

private:
    std::string FFile;
};

extern char** environ;

// The host program with Arguments (after the program's name) over the built plug-ins, on Display (none:
// no display at all), as a child whose standard and error output go to Out and Errors.
class THostChild {
public:
    // In WorkDir when one is given, else where the test runs; Environment ("NAME=value") replaces or adds
    // to what this process has.
    THostChild(const std::vector<std::string>& Arguments, const std::string& Display, const std::string& Out,
               const std::string& Errors, const std::string& WorkDir = "",
               const std::vector<std::string>& Environment = {})
        : FErrors(Errors) {
        std::vector<std::string> env;
        const auto replaced = [&](const char* e) {
            for (const std::string& own : Environment) {
                const size_t n = own.find('=') + 1;
                if (std::strncmp(e, own.c_str(), n) == 0) return true;
            }
            return false;
        };
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 && !replaced(*e))
                env.push_back(*e);
        }
        env.insert(env.end(), Environment.begin(), Environment.end());
        if (!Display.empty()) env.push_back("DISPLAY=" + Display);
        std::vector<std::string> args{QV_HOST_PROGRAM};
        args.insert(args.end(), Arguments.begin(), Arguments.end());
        args.insert(args.end(), {"--plugins", QV_PLUGIN_DIR});
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, Errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&files, WorkDir.c_str());
        const int failed = posix_spawn(&FPid, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (failed) throw std::runtime_error(std::string("cannot start the host program: ") + std::strerror(failed));
    }
    ~THostChild() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    THostChild(const THostChild&) = delete;
    THostChild& operator=(const THostChild&) = delete;

    pid_t Pid() const { return FPid; }
    // Its exit code once it ended within TimeoutMs (below 0: however long it takes); -1 while it runs
    // on, -2 for a signal.
    int Wait(int TimeoutMs) {
        if (FPid <= 0) return FCode;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            int status = 0;
            if (::wait4(FPid, &status, TimeoutMs < 0 ? 0 : WNOHANG, &FUsage) == FPid) {
                FPid = -1;
                FCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
                return FCode;
            }
            if (TimeoutMs >= 0 && std::chrono::steady_clock::now() >= end) return -1;
            if (TimeoutMs >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The processor time it used, once it ended.
    double CpuSeconds() const {
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(FUsage.ru_utime) + seconds(FUsage.ru_stime);
    }
    std::string Errors() const { return ReadText(FErrors); }

private:
    std::string FErrors;
    pid_t FPid = -1;
    int FCode = -1;
    rusage FUsage{};
};

// The words of an argument text as the callers write them: blanks part them, and a part in single
// quotes is taken as it stands, blanks and backslashes included.
inline std::vector<std::string> ArgumentWords(const std::string& Text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : Text) {
        if (quoted) {
            if (c == '\'') quoted = false;
            else word += c;
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// The exit code of the host program running the folder's worksheet with these arguments over the
// built plug-ins, in the folder (-1 for a signal); its standard output in Out and its error output in
// Errors.
inline int RunMain(const TRunFolder& Dir, const std::string& Arguments, std::string& Out, std::string& Errors) {
    std::vector<std::string> words{"run", "main.qvx"};
    for (std::string& w : ArgumentWords(Arguments)) words.push_back(std::move(w));
    THostChild host(words, "", Dir.File("out.txt"), Dir.File("errors.txt"), Dir.Path.string());
    const int code = host.Wait(-1);
    Out = ReadText(Dir.File("out.txt"));
    Errors = ReadText(Dir.File("errors.txt"));
    return code == -2 ? -1 : code;
}

inline bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// How often Part stands in Text.
inline size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
}
