#pragma once
// What guards the files of a project being run: the files the program runs on (the open project, the
// board file, the plug-ins), which a question about replacing one names, and the files a headless run
// writes, which no file a panel saves may replace. The program that runs the project gives the rules
// for as long as it runs it; without them no file has a role and a panel may write any.
#include <functional>
#include <string>

struct TQvOutputRules {
    // What the file is to the program ("the open project"), empty for none of its files.
    std::function<std::string(const std::string& FileName)> Role;
    // Why a panel may not save the file now (it would replace what the run runs on, another of its
    // outputs or a file it wrote), naming that file; empty when it may.
    std::function<std::string(const std::string& FileName)> Refusal;
};

// While it lives, its rules are in force; the rules before it are again after it.
class TQvOutputRulesScope {
public:
    explicit TQvOutputRulesScope(TQvOutputRules Rules);
    ~TQvOutputRulesScope();
    TQvOutputRulesScope(const TQvOutputRulesScope&) = delete;
    TQvOutputRulesScope& operator=(const TQvOutputRulesScope&) = delete;

private:
    TQvOutputRules FPrevious;
};

// The rules in force, asked of a file name.
std::string OutputFileRole(const std::string& FileName);
std::string OutputRefusal(const std::string& FileName);
