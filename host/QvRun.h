#pragma once
// Running a loaded project on the command line: property assignments by panel and property name,
// a timed run of the message loop that counts what the data sources send and what the oscilloscopes
// show, and the listing of a panel's registered properties.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TFormMain;

struct TQvRunOptions {
    double Seconds = 1.0;
    // "PANEL.PROPERTY=VALUE": Sets are applied before the run, Finally after it, each in order.
    std::vector<std::string> Sets;
    std::vector<std::string> Finally;
    std::string Snapshot;  // PNG of the worksheet page; empty for none
};

struct TQvSourceCount {
    std::string Panel;
    uint64_t Blocks = 0;
    uint64_t Samples = 0;  // values of every channel buffer, time channels left out
};

struct TQvScopeCount {
    std::string Panel;
    uint64_t Captures = 0;
};

struct TQvRunSummary {
    double Seconds = 0.0;
    std::vector<TQvSourceCount> Sources;
    std::vector<TQvScopeCount> Scopes;
    std::string Snapshot;
};

// Runs the host's project: every panel to run mode, the Sets, the message loop for Options.Seconds
// (ended early when the application terminates), the Finally assignments, the screenshot. Every
// assignment is checked first (panel, property, value), so a wrong one raises EQvHostError before
// anything runs; so does a Set that its property refuses. Progress, when given, gets a progress line
// that is rewritten in place.
TQvRunSummary RunProject(TFormMain* Host, const TQvRunOptions& Options, std::FILE* Progress);

// The summary as printed, one line each.
std::vector<std::string> SummaryLines(const TQvRunSummary& Summary);

// The registered properties of a panel of the host's project, one line each: name, type, unit and
// current value, separated by tabs. An unknown panel raises EQvHostError.
std::vector<std::string> PanelPropertyLines(TFormMain* Host, const std::string& Panel);
