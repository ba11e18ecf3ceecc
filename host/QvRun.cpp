#include "host/QvRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/UQvRkModule.h"
#include "framework/UZmBaseTools.h"
#include "framework/XqControlSource.h"
#include "framework/XqHostConnection.h"
#include "framework/XqMeasureSourceEx.h"
#include "host/QvAnswers.h"
#include "host/QvHost.h"
#include "host/QvPageWindow.h"
#include "host/QvRunActions.h"
#include "host/QvRunOutputs.h"
#include "host/QvRunWatches.h"
#include "platform/core/classes.h"
#include "platform/core/fileaside.h"
#include "platform/core/fileutils.h"
#include "platform/core/interrupt.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/UQvPageControl.h"

namespace {

// The name of the event that an oscilloscope fires after each shown buffer, and of the one by which
// it tells that it could not make a data folder, with the folder.
const char* const CaptureEventName = "BufferDisplayed";
const char* const CantWriteEventName = "CantWrite";
// An initialize panel fires this event after its action, which the write of this property and value does.
const char* const InitialEventName = "InitialAction";
const char* const InitialAction = ".Actions=DoInitialize";

const char* SignalName(int Signal) {
    return Signal == SIGINT ? "SIGINT" : Signal == SIGTERM ? "SIGTERM" : Signal == SIGHUP ? "SIGHUP" : "a signal";
}

std::string SignalLine(const TQvRunSummary& Summary) {
    const std::string name = SignalName(Summary.Signal);
    if (Summary.SignalMoment == TQvRunSummary::WhileFinishing)
        return name + " at " + SecondsText(Summary.SignalAt) + ", while the run was finished: its finish went on to its end";
    const std::string when =
        Summary.SignalMoment == TQvRunSummary::BeforeRun ? " before the run began" : " at " + SecondsText(Summary.SignalAt);
    return name + when +
           (Summary.Shown ? ": the program ended as at a close of its window"
                          : ": the run ended before its time, and was finished as at its end");
}

std::string StopLine(const TQvSourceStop& Stop) {
    return Stop.Panel + ": stopped unasked at " + SecondsText(Stop.At) + ": " + Stop.Reason;
}

// One run of the host's project, phase by phase: Check what the options name, Watch the panels,
// Begin (modes, the window, the answers, the Sets), Loop for the run's time with the During actions,
// Finish (the Finally assignments, the screenshot, the project saved) and Report. An error of the loop
// or of a step of Finish ends that phase or step, and the run goes on to finish as at its end.
class TRun {
public:
    TRun(TFormMain* Host, const TQvRunOptions& Options, std::FILE* Progress)
        : FHost(Host), FOptions(Options), FProgress(Progress) {}

    TQvRunSummary Run() {
        FSummary.Shown = FOptions.Shown;
        Check();
        const TFilesWrittenScope written([this](const std::string& FileName) { NoteWritten(FileName); });
        const TQvOutputRulesScope rules(OutputRules());
        Watch();
        Begin();
        Guarded([this] { Loop(); });
        EndLoop();
        FFinishing = Clock::now();
        Finish();
        // A signal while the run was finished let it go on to its end; it is told all the same.
        Interrupted();
        return Report();
    }

private:
    // Every assignment, click, press and time, and the folder of every file the host itself writes,
    // so that a wrong one raises before anything runs.
    void Check() {
        if (!FHost->Worksheet()) throw EQvHostError("no project is open");
        if (!(FOptions.Seconds >= 0.0) || !std::isfinite(FOptions.Seconds))
            throw EQvHostError("the run time must be a number of seconds, at least 0");
        // What the project does at its start comes first: the action of each enabled initialize panel,
        // whose page promises it "whenever a project is started in runtime"; then the run's own settings.
        for (TQvMSSink* panel : PanelsOf(FHost->Worksheet())) {
            uint32_t event = 0;
            if (panel->PanelEnabled() && UserEvent(panel, InitialEventName, event))
                FSets.push_back(Resolve(FHost, panel->Name() + InitialAction));
        }
        FInitialSets = FSets.size();
        for (const std::string& s : FOptions.Sets) FSets.push_back(Resolve(FHost, s));
        for (const std::string& s : FOptions.Finally) FFinals.push_back(Resolve(FHost, s));
        FDuring = FOptions.During;
        std::stable_sort(FDuring.begin(), FDuring.end(),
                         [](const TQvRunAction& a, const TQvRunAction& b) { return a.At < b.At; });
        for (const TQvRunAction& a : FDuring) {
            if (!(a.At >= 0.0) || a.At > FOptions.Seconds)
                throw EQvHostError("\"" + a.Text + "\" is to be done at " + FloatToStr(a.At) + " s, outside the run of " +
                                   FloatToStr(FOptions.Seconds) + " s");
            if (a.Kind == TQvRunAction::Set) FDuringSets.push_back(Resolve(FHost, a.Text));
            else if (a.Kind == TQvRunAction::Click) CheckMenuItem(FHost, a.Text);
            else PanelButton(FHost, a.Text);
        }
        if (!FOptions.Snapshot.empty()) CheckWritable(FOptions.Snapshot, "cannot write the screenshot ");
        for (const std::string& pdf : FOptions.Answers.Prints) CheckWritable(pdf, "cannot print to ");
        if (!FOptions.SaveProject.empty()) CheckWritable(FOptions.SaveProject, "Cannot write project ");
        // No output of the run replaces what it runs, nor another output.
        if (!FOptions.Snapshot.empty()) FOutputs.push_back({"the screenshot", FOptions.Snapshot});
        for (const std::string& pdf : FOptions.Answers.Prints) FOutputs.push_back({"the print", pdf});
        if (!FOptions.SaveProject.empty()) FOutputs.push_back({"the saved project", FOptions.SaveProject});
        CheckOutputsApart(FOutputs, KeptRunFiles());
    }

    // The files the panels save under names of their own, as the Sets left them, kept apart from the
    // run's other outputs and what it runs on before the run; a name decided later is checked as it is.
    void CheckPanelOutputs() {
        std::vector<TRunFile> outputs = PanelSavedFiles(FHost);
        outputs.insert(outputs.end(), FOutputs.begin(), FOutputs.end());
        CheckOutputsApart(outputs, KeptRunFiles());
    }

    // The rules by which the panels' saves keep off what the run runs on and writes; a person at the
    // screen decides for themselves, told by the questions what a file is.
    TQvOutputRules OutputRules() {
        return RunOutputRules(FOutputs, [this] {
            const std::lock_guard<std::mutex> lock(FWrittenLock);
            return FSummary.Written;
        }, !FOptions.Shown);
    }

    // Every file the run writes, whoever writes it; a writer may be on another thread.
    void NoteWritten(const std::string& FileName) {
        const std::lock_guard<std::mutex> lock(FWrittenLock);
        std::vector<std::string>& written = FSummary.Written;
        if (std::find(written.begin(), written.end(), FileName) == written.end()) written.push_back(FileName);
    }

    // A watcher for each data source, each oscilloscope and each panel that tells of failures by an event.
    void Watch() {
        for (TQvMSSink* panel : PanelsOf(FHost->Worksheet())) {
            if (auto* s = dynamic_cast<TXqMeasureSourceEx*>(panel))
                FSources.push_back(std::make_unique<TSourceWatch>(s, FSummary.Stops, FSummary.Warnings, FSummary.Lost,
                                                                  FTime, FActing));
            uint32_t event = 0;
            if (UserEvent(panel, CaptureEventName, event)) FScopes.push_back(std::make_unique<TScopeWatch>(panel, event));
            if (UserEvent(panel, CantWriteEventName, event))
                FFailures.push_back(std::make_unique<TFailureWatch>(panel, event, FSummary.Messages));
        }
    }

    void Begin() {
        FHost->SetDesignMode(FOptions.Design);
        // A quit from here on, even before the loop (an assignment, what the first messages do), ends the run.
        Application->ResetTerminated();
        // The panels' dialogs get the run's answers; their message boxes, and what nobody answered, are
        // kept for the summary. Shown, they are the person's to answer.
        if (!FOptions.Shown) FAnswers.emplace(FOptions.Answers, FSummary.Messages, FAnswered);
        FTime.Restart();
        // Before the form shows, so that a person sees the project as set from its first picture on.
        const auto apply = [&](size_t From, size_t To) {
            for (size_t i = From; i < To; ++i) Act(FSets[i].Panel, [&] { Apply(FSets[i], FSummary.Warnings); });
        };
        // What the start-up actions write is the run's, not the project's: its saves store the project
        // as it was before them, with what changed since.
        const std::string before = FInitialSets > 0 ? ProjectText(FHost) : std::string();
        apply(0, FInitialSets);
        if (FInitialSets > 0) FHost->StartUpWrites.Take(before, ProjectText(FHost));
        if (FOptions.OnProjectStarted) FOptions.OnProjectStarted();
        apply(FInitialSets, FSets.size());
        CheckPanelOutputs();
        FHost->Show();
        Application->ProcessMessages();
    }

    // The message loop for the run's time (shown, until the application ends), with the During
    // actions at their times. A SIGINT or SIGTERM ends it as the end of its time does; so does an error.
    void Loop() {
        Clock::time_point shown = Clock::now();
        for (;;) {
            // Shown, the loop sleeps until something comes; headless, it looks every millisecond, on time
            // for the run's actions.
            if (FOptions.Shown) {
                ShowStops();
                Application->HandleMessage();
            } else {
                Application->ProcessMessages();
            }
            NoteAnswers();
            if (Interrupted()) break;
            DoDue();
            const Clock::time_point now = Clock::now();
            const double elapsed = FTime.Seconds();
            if ((!FOptions.Shown && elapsed >= FOptions.Seconds) || Application->Terminated() || Interrupted()) break;
            if (FProgress && now - shown >= std::chrono::milliseconds(200)) {
                std::fprintf(FProgress, "\r%s", ProgressLine(elapsed).c_str());
                std::fflush(FProgress);
                shown = now;
            }
            if (!FOptions.Shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Shown, each stop that nobody asked for is told on the screen as it comes, in a message box with
    // the line the error output gets.
    void ShowStops() {
        while (FStopsShown < FSummary.Stops.size())
            MessageDlg(StopLine(FSummary.Stops[FStopsShown++]), mtError, TMsgDlgButtons{mbOK}, 0);
    }

    // Whether a SIGINT, SIGTERM or SIGHUP came, noted with when it came: before the run's time began,
    // after the run's loop, or into the run.
    bool Interrupted() {
        if (FSummary.Signal == 0 && InterruptSignal() != 0) {
            FSummary.Signal = InterruptSignal();
            const Clock::time_point at = InterruptTime();
            FSummary.SignalAt = std::max(0.0, FTime.SecondsAt(at));
            FSummary.SignalMoment = at < FTime.Start()                    ? TQvRunSummary::BeforeRun
                                    : FFinishing && at >= *FFinishing     ? TQvRunSummary::WhileFinishing
                                                                          : TQvRunSummary::DuringRun;
        }
        return FSummary.Signal != 0;
    }

    // However the loop ended: its time, the last progress, and the steps it cut off.
    void EndLoop() {
        FSummary.Seconds = FTime.Seconds();
        if (FProgress) {
            std::fprintf(FProgress, "\r%s\n", ProgressLine(FSummary.Seconds).c_str());
            std::fflush(FProgress);
        }
        if (FNext >= FDuring.size()) return;
        const std::string why = !FSummary.Errors.empty() ? "an error ended the run"
                                : FSummary.Signal       ? std::string(SignalName(FSummary.Signal)) + " ended the run"
                                                        : "the application quit";
        for (size_t i = FNext; i < FDuring.size(); ++i)
            FSummary.Warnings.push_back("\"" + std::string(Verbs[FDuring[i].Kind]) + FDuring[i].Text + "\" at " +
                                        SecondsText(FDuring[i].At) + " was not done: " + why + " at " +
                                        SecondsText(FSummary.Seconds));
    }

    // The During actions whose time has come, unless the application ended.
    void DoDue() {
        while (FNext < FDuring.size() && FDuring[FNext].At <= FTime.Seconds() && !Application->Terminated()) {
            const TQvRunAction& a = FDuring[FNext++];
            const size_t done = FSummary.Done.size();
            FSummary.Done.push_back({FTime.Seconds(), Verbs[a.Kind] + a.Text});
            try {
                switch (a.Kind) {
                    case TQvRunAction::Set: {
                        const TAssignment& set = FDuringSets[FNextSet++];
                        Act(set.Panel, [&] { Apply(set, FSummary.Warnings); });
                        break;
                    }
                    case TQvRunAction::Click: Act(nullptr, [&] { FHost->ClickMenuItem(a.Text); }); break;
                    case TQvRunAction::Press:
                        Act(PanelOfPress(FHost, a.Text), [&] { PressButton(PanelButton(FHost, a.Text), a.Text); });
                        break;
                }
            } catch (...) {
                // A step refused was not done: its error tells it.
                FSummary.Done.erase(FSummary.Done.begin() + static_cast<std::ptrdiff_t>(done));
                throw;
            }
        }
    }

    // Each step on its own: one that fails does not keep the others from being done.
    void Finish() {
        for (const TAssignment& a : FFinals) Guarded([&] { Act(a.Panel, [&] { Apply(a, FSummary.Warnings); }); });
        Application->ProcessMessages();
        NoteAnswers();
        if (FAnswers) {
            for (const TQvRunMessage& m : FAnswers->Unused()) FSummary.Messages.push_back(m);
        }
        // What the watchers counted is the run's: the screenshot and the save are none of it.
        for (const auto& s : FSources) FSummary.Sources.push_back(s->Row());
        for (const auto& s : FScopes) FSummary.Scopes.push_back(s->Row());
        FFailures.clear();
        FScopes.clear();
        FSources.clear();
        if (!FOptions.Snapshot.empty()) Guarded([this] {
            TControl* page = FHost->Worksheet()->ActivePage();
            std::string why;
            if (!TakeScreenshot(page ? page : static_cast<TControl*>(FHost), FOptions.Snapshot, &why))
                throw EQvHostError("cannot write the screenshot " + FOptions.Snapshot + ": " + why);
        });
        if (!FOptions.SaveProject.empty()) Guarded([this] {
            const std::vector<TAssigned> assigned = AssignedValues();
            SaveProject(FHost, FOptions.SaveProject);
            TellUnsaved(assigned);
        });
    }

    // A phase or step that an error ends: the error is the summary's, and the run goes on.
    void Guarded(const std::function<void()>& Step) {
        try {
            Step();
        } catch (const Exception& e) {
            FSummary.Errors.push_back(e.Message());
        }
    }

    // A property as the run's assignments left it: the last of them of each property.
    struct TAssigned {
        std::string Text;
        std::string Panel;
        std::string Property;
        Variant Value;
    };

    // What the assignments done left in their properties, read as the run ends. An action is done, not
    // kept ("Actions", and a write that only sets something off), so it is none of them.
    std::vector<TAssigned> AssignedValues() const {
        std::vector<const TAssignment*> done;
        for (const TAssignment& a : FSets) done.push_back(&a);
        for (size_t i = 0; i < FNextSet; ++i) done.push_back(&FDuringSets[i]);
        for (const TAssignment& a : FFinals) done.push_back(&a);
        std::vector<TAssigned> values;
        for (const TAssignment* a : done) {
            const TXqPropertyItem* item = CurrentProperty(a->Panel, a->Property);
            if (!item || item->ActionOnly || a->Property == "Actions") continue;
            Variant value;
            try {
                if (!a->Panel->GetPropertyValue(item->Handle, value)) continue;
            } catch (const Exception&) {
                continue;
            }
            const std::string panel = a->Panel->Name();
            std::erase_if(values, [&](const TAssigned& v) { return v.Panel == panel && v.Property == a->Property; });
            values.push_back({a->Text, panel, a->Property, value});
        }
        return values;
    }

    // The saved project read back in place of the run's (whose panels let go of their boards first):
    // each assigned property that does not read there as it did in the run is a warning that names the
    // assignment, as it is a kind the project does not store.
    void TellUnsaved(const std::vector<TAssigned>& Assigned) {
        if (Assigned.empty()) return;
        const std::string& file = FOptions.SaveProject;
        const std::vector<TQvPanelMessage> told = FHost->LoadMessages();
        FHost->SetWorksheet(nullptr);
        try {
            // The check's own load: its message boxes are answered as at the project's load, not by the
            // run's answers, and are none of the run's messages.
            const TModalResponderScope asLoaded(nullptr);
            LoadProject(FHost, file);
        } catch (const Exception& e) {
            FSummary.Warnings.push_back("the saved project " + file + " does not load again: " + e.Message());
            return;
        }
        // What the project's load told already is not told again; what only the saved one tells is news.
        for (const TQvPanelMessage& m : FHost->LoadMessages()) {
            if (std::none_of(told.begin(), told.end(), [&](const TQvPanelMessage& t) { return t.Line() == m.Line(); }))
                FSummary.Warnings.push_back("the saved project " + file + " tells as it loads: " + m.Line());
        }
        for (const TAssigned& a : Assigned) {
            std::string there;
            try {
                TQvMSSink* panel = FindPanel(FHost, a.Panel);
                const TXqPropertyItem* item = CurrentProperty(panel, a.Property);
                Variant read;
                if (!item) there = "it has no " + a.Property;
                else if (!panel->GetPropertyValue(item->Handle, read)) there = a.Property + " cannot be read";
                else if (!ReadsAsWritten(a.Value, read)) there = a.Property + " reads " + ValueText(*item, read);
            } catch (const Exception& e) {
                there = e.Message();
            }
            if (!there.empty())
                FSummary.Warnings.push_back("\"" + a.Text + "\" is not held by the saved project " + file + ": " + there +
                                            " there");
        }
    }

    TQvRunSummary Report() {
        const std::lock_guard<std::mutex> lock(FWrittenLock);
        return FSummary;
    }

    // One of the run's own assignments or clicks: what the sources tell of meanwhile is its doing.
    void Act(TQvMSSink* Panel, const std::function<void()>& Do) {
        for (const auto& s : FSources) s->BeginAct();
        const size_t stops = FSummary.Stops.size();
        try {
            const TQvFlagScope asked(FActing);
            if (FAnswers) FAnswers->SetActing(Panel);
            Do();
            if (FAnswers) FAnswers->SetActing(nullptr);
        } catch (...) {
            // What the sources told meanwhile (an error of a start refused) is the refusal's reason.
            if (FAnswers) FAnswers->SetActing(nullptr);
            FSummary.Stops.resize(stops);
            for (const auto& s : FSources) s->DropAct();
            throw;
        }
        for (const auto& s : FSources) s->EndAct(FSummary.Warnings);
        NoteAnswers();
        if (!FOptions.Shown) CancelOpenPage(Panel);
    }

    // Headless nobody answers a property page that a write opened (ShowPropertypage): it counts as a
    // dialog left unanswered and is cancelled, so that the next one can open.
    void CancelOpenPage(TQvMSSink* Panel) {
        TQvPageWindow* window = FHost->PageWindow();
        if (!window) return;
        FSummary.Messages.push_back({Panel ? Panel->Name() : std::string("qvhost"),
                                     "\"" + window->Caption() + "\" was not answered and counts as cancelled; " +
                                         "headless, a page is answered by --set of the properties it sets"});
        window->CancelButton->Click();
        Application->ProcessMessages();
    }

    // The dialogs answered so far, as done when they were noticed.
    void NoteAnswers() {
        for (const std::string& a : FAnswered) FSummary.Done.push_back({FTime.Seconds(), a});
        FAnswered.clear();
    }

    std::string ProgressLine(double Elapsed) const {
        std::string line = FormatFloat("0.0", Elapsed) + " s";
        for (const auto& s : FSources)
            line += "  " + s->Row().Panel + ": " + std::to_string(s->Row().Blocks) + " blocks";
        return line;
    }

    static constexpr const char* Verbs[] = {"set ", "click ", "press "};

    TFormMain* FHost;
    const TQvRunOptions& FOptions;
    std::FILE* FProgress;
    std::vector<TAssignment> FSets, FFinals, FDuringSets;
    // The host's own outputs: the screenshot, the prints, the saved project.
    std::vector<TRunFile> FOutputs;
    size_t FInitialSets = 0;  // the first of FSets are the initialize panels' actions
    std::vector<TQvRunAction> FDuring;
    size_t FNext = 0, FNextSet = 0;
    size_t FStopsShown = 0;
    TQvRunSummary FSummary;
    std::mutex FWrittenLock;
    TRunClock FTime;
    // Set while the run does one of its own assignments or clicks: a stop told of meanwhile was asked for.
    bool FActing = false;
    // When the run began to be finished, once it did.
    std::optional<Clock::time_point> FFinishing;
    std::vector<std::unique_ptr<TSourceWatch>> FSources;
    std::vector<std::unique_ptr<TScopeWatch>> FScopes;
    std::vector<std::unique_ptr<TFailureWatch>> FFailures;
    std::vector<std::string> FAnswered;
    std::optional<TQvDialogAnswerer> FAnswers;
};

}  // namespace

TQvRunSummary RunProject(TFormMain* Host, const TQvRunOptions& Options, std::FILE* Progress) {
    return TRun(Host, Options, Progress).Run();
}

std::vector<std::string> SummaryLines(const TQvRunSummary& Summary) {
    std::vector<std::string> lines{"ran " + FormatFloat("0.0", Summary.Seconds) + " s"};
    for (const TQvRunDone& d : Summary.Done) lines.push_back(SecondsText(d.At) + ": " + d.Text);
    for (const TQvSourceCount& s : Summary.Sources) {
        std::string line = s.Panel + ": " + std::to_string(s.Blocks) + " blocks, " + std::to_string(s.Samples) + " samples";
        if (s.Blocks > 0) line += ", from " + SecondsText(s.FirstBlock) + " to " + SecondsText(s.LastBlock);
        lines.push_back(line);
    }
    for (const TQvSourceStop& s : Summary.Stops) lines.push_back(StopLine(s));
    for (const TQvScopeCount& s : Summary.Scopes)
        lines.push_back(s.Panel + ": " + std::to_string(s.Captures) + " captures" +
                        (s.Refused ? ", " + std::to_string(s.Refused) + " blocks refused for channels of unequal lengths"
                                   : std::string()));
    for (const std::string& l : Summary.Lost) lines.push_back("lost data: " + l);
    for (const std::string& w : Summary.Warnings) lines.push_back("warning: " + w);
    if (Summary.Signal) lines.push_back(SignalLine(Summary));
    for (const std::string& e : Summary.Errors) lines.push_back("error: " + e);
    for (const std::string& file : Summary.Written) lines.push_back("wrote " + file);
    return lines;
}

std::vector<std::string> TroubleLines(const TQvRunSummary& Summary) {
    std::vector<std::string> lines = Summary.Errors;
    if (Summary.Signal) lines.push_back(SignalLine(Summary));
    for (const TQvSourceStop& s : Summary.Stops) lines.push_back(StopLine(s));
    for (const TQvRunMessage& m : Summary.Messages) lines.push_back(m.Line());
    for (const std::string& l : Summary.Lost) lines.push_back("lost data: " + l);
    for (const std::string& w : Summary.Warnings) lines.push_back("warning: " + w);
    return lines;
}

int RunExitCode(const TQvRunSummary& Summary) {
    if (!Summary.Errors.empty()) return RunExitError;
    if (Summary.Signal) return RunExitSignal + Summary.Signal;
    if (!Summary.Stops.empty()) return RunExitUnaskedStop;
    if (!Summary.Messages.empty()) return RunExitPanelMessage;
    if (!Summary.Lost.empty()) return RunExitLostData;
    return RunExitOk;
}

std::vector<std::string> PanelPropertyLines(TFormMain* Host, const std::string& Panel) {
    if (!Host->Worksheet()) throw EQvHostError("no project is open");
    TQvMSSink* panel = FindPanel(Host, Panel);
    std::vector<std::string> lines;
    for (int i = 0; i < panel->PropertyCount(); ++i) {
        const TXqPropertyItem* item = panel->PropertyAt(i);
        Variant value;
        std::string text = "?";
        try {
            if (panel->GetPropertyValue(item->Handle, value)) text = ValueText(*item, value);
        } catch (const Exception&) {
            text = "?";
        }
        lines.push_back(item->Name + "\t" + TypeName(item->VarType) + "\t" + item->UnitText + "\t" + text +
                        (item->ReadOnly || !item->GetSet ? "\tread only" : ""));
        if (item->VarType == xqvtEnumeration) lines.push_back("\titems: " + QuotedList(ItemTexts(*item)));
    }
    return lines;
}

std::vector<std::string> PanelLines(TFormMain* Host) {
    if (!Host->Worksheet()) throw EQvHostError("no project is open");
    std::vector<std::string> lines{"panel\tclass\tcaption"};
    for (TQvMSSink* panel : PanelsOf(Host->Worksheet()))
        lines.push_back(panel->Name() + "\t" + panel->ClassName() + "\t" + panel->Caption());
    return lines;
}
