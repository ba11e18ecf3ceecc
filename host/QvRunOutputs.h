#pragma once
// The files of a run kept apart: those it runs on (the project, the plug-ins, the board file) and
// those it writes (the screenshot, the prints, the saved project, and what the panels save under names
// they give themselves), checked against each other before the run; and the rules by which a name a
// panel decides during the run (a dialog's answer, a created name) is checked when it is decided.
#include <functional>
#include <string>
#include <vector>

#include "toolkit/UQvOutputGuard.h"

class TFormMain;

// A file the run names: what it is to the run ("the screenshot", "the open project") and its name.
struct TRunFile {
    std::string What;
    std::string Name;
};

// A file the host itself writes for the run: its folder must be there and take a new file (or hold the
// file already, writable, which the writer then saves in place), and the name must be free for a file,
// before anything runs; else raises EQvHostError with What and the reason.
void CheckWritable(const std::string& FileName, const std::string& What);

// Raises EQvHostError when an output is one of Kept or an output before it: the same file by device and
// inode, links followed, or the same name in the same folder for a file not there yet.
void CheckOutputsApart(const std::vector<TRunFile>& Outputs, const std::vector<TRunFile>& Kept);

// What the run runs on, as it stands now: the open project, each plug-in of the plug-in folder and the
// board file.
std::vector<TRunFile> KeptRunFiles();

// The files each panel of the host's project saves under names it gives them itself, as the panel
// stands now (its save method and file name), each named as the panel's ("Scope's save").
std::vector<TRunFile> PanelSavedFiles(TFormMain* Host);

// The rules of a run: a file's role is what it is among KeptRunFiles(). With Refuse, a panel may save
// no file that is one of those, one of Outputs (the host's own: the screenshot, the prints, the saved
// project) or one of Written() (every file the run wrote so far).
TQvOutputRules RunOutputRules(std::vector<TRunFile> Outputs, std::function<std::vector<std::string>()> Written,
                              bool Refuse);
