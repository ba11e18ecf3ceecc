#pragma once
// Running a loaded project on the command line: property assignments by panel and property name,
// clicks on the host's menu bar and presses of the panels' buttons, before or during a timed run of
// the message loop that counts what the data sources send (and when) and what the oscilloscopes show,
// answers the panels' dialogs and tells every file it wrote; and the listing of a panel's registered
// properties. What the actions name is checked and done by QvRunActions, what the run watches is
// QvRunWatches, the files it keeps apart QvRunOutputs.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/QvAnswers.h"  // TQvDialogAnswers
#include "host/QvHost.h"     // TQvPanelMessage

// Something done At seconds into the run: an assignment "PANEL.PROPERTY=VALUE", a click on the
// item of the host's menu bar named by its captions from the bar down, joined by "|"
// ("Measurement|Acquisition|Start"; an "&" in a caption does not count), or a press of a panel's
// button named by the panel and the button's caption or hint, joined by "|" ("Scope|Print").
struct TQvRunAction {
    enum TKind { Set, Click, Press };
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
    TQvDialogAnswers Answers;
    std::string SaveProject;  // where the project is saved after the run, with what it changed; empty for none
    // Shown to a person: the run lasts until the application ends (its main form closed, the quit panel)
    // instead of Seconds, the loop waits for what comes, and the panels' dialogs are the person's to
    // answer instead of Answers'.
    bool Shown = false;
    // The panels and pages are put in design mode instead of run mode.
    bool Design = false;
    // Called once the project's own start (the initialize panels' actions) is done, before the Sets.
    std::function<void()> OnProjectStarted;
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
    std::string Text;  // "set PANEL.PROPERTY=VALUE", "click CAPTION|...", "press PANEL|BUTTON" or a dialog's answer
};

struct TQvScopeCount {
    std::string Panel;
    uint64_t Captures = 0;
    uint64_t Refused = 0;  // blocks it did not show, their channels of unequal lengths
};

// A stop of a data source that none of the run's assignments or clicks asked for: when it came, in
// seconds into the run, and the reason the source gave ("buffer overrun", "queue done", or the text
// of an error it reported).
struct TQvSourceStop {
    std::string Panel;
    double At = 0.0;
    std::string Reason;
};

// A failure a panel told of during the run: a message box it showed, an event that tells of one (the
// oscilloscope's "CantWrite"), or one of its dialogs that the run left unanswered or that did not take
// its answer.
using TQvRunMessage = TQvPanelMessage;

struct TQvRunSummary {
    double Seconds = 0.0;
    std::vector<TQvRunDone> Done;
    std::vector<TQvSourceCount> Sources;
    std::vector<TQvSourceStop> Stops;
    std::vector<TQvScopeCount> Scopes;
    std::vector<TQvRunMessage> Messages;
    // What the run goes on after: a data source's warning (a setting refused), a write that its panel
    // took but ignored, a step of the run that was not done because the run ended before its time.
    std::vector<std::string> Warnings;
    // Data a source did not deliver (blocks it skipped after a stall), with when it told of it.
    std::vector<std::string> Lost;
    // What cut the run short: an error during the run (an assignment refused, a click on what is gone)
    // or while it was finished (a screenshot that could not be written); what was left of the run was
    // finished as at its end.
    std::vector<std::string> Errors;
    // The SIGINT, SIGTERM or SIGHUP that ended the run before its time, and when it came, in seconds
    // into the run; 0 for none. It came before the run began (while the project loaded), during the
    // run, or while the run was finished (its Finally assignments, the screenshot, the save).
    int Signal = 0;
    double SignalAt = 0.0;
    enum TSignalMoment { BeforeRun, DuringRun, WhileFinishing };
    TSignalMoment SignalMoment = DuringRun;
    // The run was shown to a person, until the window closed.
    bool Shown = false;
    // Every file the run wrote, by its absolute name, in the order they were put in place.
    std::vector<std::string> Written;
};

// Exit codes of a run, beside 2 (usage).
constexpr int RunExitOk = 0;
constexpr int RunExitError = 1;  // an error cut the run short, or ended the program before it ran
constexpr int RunExitSignal = 128;  // plus the signal that ended the run before its time (129, 130, 143)
constexpr int RunExitUnaskedStop = 3;  // a data source stopped unasked
constexpr int RunExitPanelMessage = 4;  // a panel told of a failure (a failed save), a dialog went unanswered, or an answer was not used
constexpr int RunExitLostData = 5;  // a data source skipped blocks
// The exit code of the run: that of the first kind of trouble the summary holds, in the order above.
int RunExitCode(const TQvRunSummary& Summary);

// Runs the host's project: every panel and page to run mode (design mode with Options.Design), the
// Sets, the message loop for Options.Seconds (ended early when the application terminates, on a SIGINT,
// SIGTERM or SIGHUP while a TInterruptScope lives, or on an error; shown, until it terminates or such a
// signal) with the During
// actions at their times, the Finally assignments, the screenshot, the project saved. Every assignment
// (panel, a property it may write, value), every click (a menu item of those captions) and every press
// (a button of that panel) is checked first, and so is every time (within the run) and the folder of
// every file the host itself writes (the screenshot, the prints, the project), so a wrong one raises
// EQvHostError before anything runs; so does a Set that its property refuses when it is written. An
// assignment is written through the property of its name as the panel has it then; one that the
// panel takes but does not keep (the value read back right after differs) is a warning, unless the
// property only sets something off (ShowPropertypage, which always reads "Unknown"). During the
// run a refused assignment, or a click or press on what is gone, hidden or disabled, is an error that
// ends the loop; the run is then finished as at its end, and so it is after an error of a Finally
// assignment, the screenshot or the save: the summary holds each error. A step the end of the loop cut
// off is a warning. A data source that stops while none of these is being done, telling of an overrun,
// of its queue done or of an error, is a stop in the summary; a panel's message box is one of its
// messages. The panels' dialogs are answered from Options.Answers; each answer no dialog asked for is
// a message.
// Progress, when given, gets a progress line that is rewritten in place.
TQvRunSummary RunProject(TFormMain* Host, const TQvRunOptions& Options, std::FILE* Progress);

// The summary as printed, one line each.
std::vector<std::string> SummaryLines(const TQvRunSummary& Summary);
// What went wrong in the run, or needs a look, for the error output, one line each: the errors, the
// signal, the unasked stops (errors a data source reported among them), the panels' failures, the
// data lost and the warnings.
std::vector<std::string> TroubleLines(const TQvRunSummary& Summary);

// The registered properties of a panel of the host's project, one line each: name, type, unit and
// current value, separated by tabs, and "read only" after another tab for a property that cannot be
// written; an enumeration's is followed by one of its items, after a tab and "items: ". An unknown
// panel raises EQvHostError.
std::vector<std::string> PanelPropertyLines(TFormMain* Host, const std::string& Panel);
// The panels of the host's project, after a line of column names: name, class and caption, separated
// by tabs.
std::vector<std::string> PanelLines(TFormMain* Host);
