#pragma once
// Running a loaded project on the command line: property assignments by panel and property name
// and clicks on the host's menu bar, before or during a timed run of the message loop that counts
// what the data sources send (and when) and what the oscilloscopes show, and the listing of a
// panel's registered properties.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/QvHost.h"  // TQvPanelMessage

// Something done At seconds into the run: an assignment "PANEL.PROPERTY=VALUE", or a click on the
// item of the host's menu bar named by its captions from the bar down, joined by "|"
// ("Measurement|Acquisition|Start"; an "&" in a caption does not count).
struct TQvRunAction {
    enum TKind { Set, Click };
    double At = 0.0;
    TKind Kind = Set;
    std::string Text;
};

struct TQvRunOptions {
    double Seconds = 1.0;
    // "PANEL.PROPERTY=VALUE": Sets are applied before the run, Finally after it, each in order.
    std::vector<std::string> Sets;
    std::vector<std::string> Finally;
    // Done in the order of their times (those of one time in list order), within the run.
    std::vector<TQvRunAction> During;
    std::string Snapshot;  // PNG of the worksheet page; empty for none
};

struct TQvSourceCount {
    std::string Panel;
    uint64_t Blocks = 0;
    uint64_t Samples = 0;  // values of every channel buffer, time channels left out
    // When the first and the last block came, in seconds into the run (with at least one block).
    double FirstBlock = 0.0;
    double LastBlock = 0.0;
};

// An action of the run and when it was done, in seconds into the run.
struct TQvRunDone {
    double At = 0.0;
    std::string Text;  // "set PANEL.PROPERTY=VALUE" or "click CAPTION|..."
};

struct TQvScopeCount {
    std::string Panel;
    uint64_t Captures = 0;
};

// A stop of a data source that none of the run's assignments or clicks asked for: when it came, in
// seconds into the run, and the reason the source gave ("buffer overrun", "queue done", or the text
// of an error it reported).
struct TQvSourceStop {
    std::string Panel;
    double At = 0.0;
    std::string Reason;
};

// A message box that a panel showed during the run.
using TQvRunMessage = TQvPanelMessage;

struct TQvRunSummary {
    double Seconds = 0.0;
    std::vector<TQvRunDone> Done;
    std::vector<TQvSourceCount> Sources;
    std::vector<TQvSourceStop> Stops;
    std::vector<TQvScopeCount> Scopes;
    std::vector<TQvRunMessage> Messages;
    std::string Snapshot;
};

// Exit codes of a run that went to its end, beside 1 (an error ended the program) and 2 (usage).
constexpr int RunExitOk = 0;
constexpr int RunExitUnaskedStop = 3;  // a data source stopped unasked
constexpr int RunExitPanelMessage = 4;  // a panel told of a failure in a message box (a failed save)
// The exit code of the run: that of the first kind of trouble the summary holds, in the order above.
int RunExitCode(const TQvRunSummary& Summary);

// Runs the host's project: every panel and page to run mode, the Sets, the message loop for
// Options.Seconds (ended early when the application terminates) with the During actions at their
// times, the Finally assignments, the screenshot. Every assignment (panel, property, value) and
// every click (a menu item of those captions) is checked first, and so is every time (within the
// run), so a wrong one raises EQvHostError before anything runs; so does a Set that its property
// refuses when it is written. During the run a refused assignment, or a click on an item that is
// gone, hidden or disabled, raises EQvHostError. A data source that stops while none of these is
// being done, telling of an overrun, of its queue done or of an error, is a stop in the summary; a
// panel's message box is one of its messages.
// Progress, when given, gets a progress line that is rewritten in place.
TQvRunSummary RunProject(TFormMain* Host, const TQvRunOptions& Options, std::FILE* Progress);

// The summary as printed, one line each.
std::vector<std::string> SummaryLines(const TQvRunSummary& Summary);
// What went wrong in the run, for the error output, one line each: the unasked stops (errors a data
// source reported among them) and the panels' messages.
std::vector<std::string> TroubleLines(const TQvRunSummary& Summary);

// The registered properties of a panel of the host's project, one line each: name, type, unit and
// current value, separated by tabs. An unknown panel raises EQvHostError.
std::vector<std::string> PanelPropertyLines(TFormMain* Host, const std::string& Panel);
