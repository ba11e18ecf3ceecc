#include "host/QvRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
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
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "host/QvAnswers.h"
#include "host/QvHost.h"
#include "host/QvPageWindow.h"
#include "host/QvRunOutputs.h"
#include "platform/core/classes.h"
#include "platform/core/fileaside.h"
#include "platform/core/fileutils.h"
#include "platform/core/interrupt.h"
#include "platform/core/sysutils.h"
#include "platform/gfx/color.h"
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
const char* const RefusedBlockEventName = "ChannelDataInconsistent";
// The events by which a data source tells of a stop, with the reason named for each; an error event
// names its own text.
const std::pair<const char*, const char*> StopEvents[] = {{"ADBufferOverrun", "buffer overrun"},
                                                          {"ADQueueDone", "queue done"}};
// An initialize panel fires this event after its action, which the write of this property and value does.
const char* const InitialEventName = "InitialAction";
const char* const InitialAction = ".Actions=DoInitialize";

TQvMSSink* FindPanel(TFormMain* Host, const std::string& Name) {
    for (TQvMSSink* panel : PanelsOf(Host->Worksheet())) {
        if (SameText(panel->Name(), Name)) return panel;
    }
    throw EQvHostError("no panel \"" + Name + "\" in the project");
}

const char* TypeName(uint16_t VarType) {
    switch (VarType) {
        case xqvtInteger: return "integer";
        case xqvtSingle: return "single";
        case xqvtDouble: return "double";
        case xqvtBoolean: return "boolean";
        case xqvtString: return "string";
        case xqvtEnumeration: return "enumeration";
        default: return "other";
    }
}

std::vector<std::string> ItemTexts(const TXqPropertyItem& Item) {
    return VarIsArray(Item.Items) ? VarArrayTexts(Item.Items) : std::vector<std::string>{};
}

// Texts in double quotes, joined by ", ".
std::string QuotedList(const std::vector<std::string>& Texts) {
    std::string list;
    for (const std::string& t : Texts) list += (list.empty() ? "" : ", ") + ("\"" + t + "\"");
    return list;
}

// A value of the property as it is shown: an enumeration's index with its item's text.
std::string ValueText(const TXqPropertyItem& Item, const Variant& Value) {
    std::string text = VarIsArray(Value) ? "<array>" : VarToStr(Value);
    if (Item.VarType == xqvtEnumeration && VarIsInteger(Value)) {
        const std::vector<std::string> items = ItemTexts(Item);
        const int64_t n = Value.AsInt64();
        if (n >= 0 && static_cast<uint64_t>(n) < items.size()) text = "\"" + items[n] + "\" (" + text + ")";
    }
    return text;
}

// One assignment, checked before anything runs: its panel, the name of its property and its value's
// text. It is written through the property of that name as the panel has it when it is written: a
// panel may register its properties anew (the oscilloscope does for its curves and bands).
struct TAssignment {
    std::string Text;
    TQvMSSink* Panel = nullptr;
    std::string Property;
    std::string Value;
};

// Why Text is no UTF-8, naming its first malformed byte; empty when it is.
std::string Utf8Fault(const std::string& Text) {
    for (size_t i = 0; i < Text.size();) {
        const size_t at = i;
        if (!NextUtf8Char(Text, i).Malformed) continue;
        const int byte = static_cast<unsigned char>(Text[at]);
        return "it is not UTF-8: the byte 0x" + IntToHex(byte, 2) + " at " + std::to_string(at + 1) +
               " is no part of a character";
    }
    return "";
}

// The value text as the property's type; raises EQvHostError for one the property refuses.
Variant ConvertValue(const TXqPropertyItem& Item, const std::string& Text) {
    const auto refuse = [&](const std::string& why) -> Variant {
        throw EQvHostError("\"" + Text + "\" is no value of " + Item.Name + ": " + why);
    };
    const TFormatSettings point = [] {
        TFormatSettings s = FormatSettings;
        s.DecimalSeparator = '.';
        return s;
    }();
    // A text that is no UTF-8 would be stored as another text, whatever the property.
    if (const std::string fault = Utf8Fault(Text); !fault.empty())
        throw EQvHostError("\"" + ValidUtf8(Text) + "\" is no value of " + Item.Name + ": " + fault);
    // A number the type cannot hold is refused with the type's range, never stored as another.
    const auto beyondType = [&](const std::string& Type, const std::string& Low, const std::string& High) {
        return refuse("outside the " + Type + " range " + Low + " .. " + High);
    };
    Variant value;
    switch (Item.VarType) {
        case xqvtInteger: {
            // A colour takes its identifier, as the project file writes it ("clRed").
            TColor color = 0;
            if (Item.UnitText == "TColor" && IdentToColor(Text, color)) {
                value = static_cast<int>(color);
                break;
            }
            int n = 0;
            int64_t wide = 0;
            if (!TryStrToInt(Text, n)) {
                if (!TryStrToInt64(Text, wide)) return refuse("not an integer");
                return beyondType("integer", IntToStr(std::numeric_limits<int32_t>::min()),
                                  IntToStr(std::numeric_limits<int32_t>::max()));
            }
            value = n;
            break;
        }
        case xqvtSingle:
        case xqvtDouble: {
            double d = 0.0;
            if (!TryStrToFloat(Text, d, point) || !std::isfinite(d)) return refuse("not a number");
            const double top = std::numeric_limits<float>::max();
            if (Item.VarType == xqvtSingle && std::fabs(d) > top)
                return beyondType("single-precision", FloatToStr(-top, point), FloatToStr(top, point));
            value = Item.VarType == xqvtSingle ? Variant(static_cast<float>(d)) : Variant(d);
            break;
        }
        case xqvtBoolean:
            if (SameText(Text, "True") || Text == "1") value = true;
            else if (SameText(Text, "False") || Text == "0") value = false;
            else return refuse("not True or False");
            break;
        case xqvtEnumeration: {
            const std::vector<std::string> items = ItemTexts(Item);
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i] == Text) return Variant(static_cast<int>(i));
            }
            // Where the items are numbers (rates, ranges), a number is one of them or none: taken as an
            // index it would mean another item than it says.
            const bool numbers = !items.empty() && std::all_of(items.begin(), items.end(), [&](const std::string& t) {
                double d = 0.0;
                return TryStrToFloat(t, d, point);
            });
            int n = 0;
            if (numbers || !TryStrToInt(Text, n) || n < 0 || static_cast<size_t>(n) >= items.size())
                return refuse("not one of its items (" + QuotedList(items) + ")");
            return Variant(n);
        }
        default: return Variant(Text);
    }
    if (Item.HasRange && Item.VarType != xqvtBoolean) {
        const double d = value.AsDouble();
        if (d < Item.Min || d > Item.Max)
            return refuse("outside " + FloatToStr(Item.Min, point) + " .. " + FloatToStr(Item.Max, point));
    }
    return value;
}

// The panel's property of that name as it is now, or nullptr.
TXqPropertyItem* CurrentProperty(TQvMSSink* Panel, const std::string& Name) {
    TXqPropertyHandle handle = 0;
    return Panel->GetPropertyHandle(Name, handle) ? Panel->FindProperty(handle) : nullptr;
}

// The property the assignment writes, as the panel has it now; raises for none, or one that is only read.
TXqPropertyItem& WrittenProperty(const TAssignment& a) {
    TXqPropertyItem* item = CurrentProperty(a.Panel, a.Property);
    if (!item) throw EQvHostError("panel \"" + a.Panel->Name() + "\" has no property \"" + a.Property + "\"");
    if (item->ReadOnly) throw EQvHostError("\"" + a.Text + "\" cannot be written: " + a.Property + " is read only");
    return *item;
}

TAssignment Resolve(TFormMain* Host, const std::string& Text) {
    const size_t dot = Text.find('.');
    const size_t equals = Text.find('=');
    if (dot == std::string::npos || equals == std::string::npos || dot > equals || dot == 0 || equals == dot + 1)
        throw EQvHostError("\"" + Text + "\" is not PANEL.PROPERTY=VALUE");
    TAssignment a{Text, FindPanel(Host, Text.substr(0, dot)), Text.substr(dot + 1, equals - dot - 1),
                  Text.substr(equals + 1)};
    ConvertValue(WrittenProperty(a), a.Value);
    return a;
}

// Whether a value read back is the one written; one that cannot be compared (none, an array) is.
bool ReadsAsWritten(const Variant& Written, const Variant& Read) {
    if (VarIsNull(Read) || VarIsEmpty(Read) || VarIsArray(Read)) return true;
    try {
        return VarCompareValue(Written, Read) == vrEqual;
    } catch (const Exception&) {
        return VarToStr(Written) == VarToStr(Read);
    }
}

// Writes the assignment; a refusal gives the reasons the panel told of meanwhile as errors. A value
// that the panel took without a word but does not read back is a warning naming both.
void Apply(const TAssignment& a, std::vector<std::string>& Warnings) {
    const Variant value = ConvertValue(WrittenProperty(a), a.Value);
    std::string reasons;
    TXqEventLink told(nullptr);
    told.OnEvent = [&reasons](TObject*, uint32_t, TXqEventClass eventClass, const std::string& text) {
        if (eventClass <= xqecErrorCriticalLevel && !text.empty()) reasons += (reasons.empty() ? ": " : "; ") + text;
    };
    told.SetEventSource(a.Panel);
    if (!a.Panel->SetPropertyValue(nullptr, WrittenProperty(a).Handle, value))
        throw EQvHostError("\"" + a.Text + "\" was refused" + reasons);
    // What the panel told of (a start that failed, an action a disabled panel ignores) says what became
    // of the value; a data source's watcher tells it, another panel's is told here.
    if (!reasons.empty()) {
        if (!dynamic_cast<TXqMeasureSourceEx*>(a.Panel)) Warnings.push_back("\"" + a.Text + "\" was taken" + reasons);
        return;
    }
    // The write may have registered the property anew. One that only sets something off reads the
    // same whatever was written, so its value read back is no sign of a write ignored.
    const TXqPropertyItem* item = CurrentProperty(a.Panel, a.Property);
    if (!item || item->ActionOnly) return;
    Variant read;
    try {
        if (!a.Panel->GetPropertyValue(item->Handle, read) || ReadsAsWritten(value, read)) return;
    } catch (const Exception&) {
        return;
    }
    Warnings.push_back("\"" + a.Text + "\" was taken, but " + a.Property + " reads " + ValueText(*item, read) +
                       " after " + ValueText(*item, value) + " was written");
}

using Clock = std::chrono::steady_clock;

std::string SecondsText(double At) { return FormatFloat("0.00", At) + " s"; }

void CheckMenuItem(TFormMain* Host, const std::string& Path) {
    if (!Host->FindMenuItem(Path)) throw EQvHostError("no menu item \"" + Path + "\" in the host's menu bar");
}

// A press of a panel's button, "PANEL|BUTTON": the panel and the button, or an error.
TControl* PanelButton(TFormMain* Host, const std::string& Text) {
    const size_t bar = Text.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 == Text.size())
        throw EQvHostError("\"" + Text + "\" is not PANEL|BUTTON");
    TQvMSSink* panel = FindPanel(Host, Text.substr(0, bar));
    TControl* button = FindPanelButton(panel, Text.substr(bar + 1));
    if (!button) {
        const std::vector<std::string> names = PanelButtonNames(panel);
        throw EQvHostError("panel \"" + panel->Name() + "\" has no button \"" + Text.substr(bar + 1) + "\"" +
                           (names.empty() ? std::string(": it has none") : "; its buttons: " + QuotedList(names)));
    }
    return button;
}

TQvMSSink* PanelOfPress(TFormMain* Host, const std::string& Text) { return FindPanel(Host, Text.substr(0, Text.find('|'))); }

// The moment the run's time began, and the seconds since.
class TRunClock {
public:
    void Restart() { FStart = Clock::now(); }
    double Seconds() const { return SecondsAt(Clock::now()); }
    Clock::time_point Start() const { return FStart; }
    double SecondsAt(Clock::time_point At) const { return std::chrono::duration<double>(At - FStart).count(); }

private:
    Clock::time_point FStart = Clock::now();
};

// Watches one data source through links of its own and keeps its row of the summary: counts its
// blocks and samples and when they came, and notes each stop it tells of unasked, each error it
// reports and each warning it tells (those during the run's own assignments or clicks wait in
// Pending). One stop may be told by several events: those after the first belong to it until the
// source delivers again or the run does its next assignment or click.
class TSourceWatch {
public:
    TSourceWatch(TXqMeasureSourceEx* Source, std::vector<TQvSourceStop>& Stops, std::vector<std::string>& Warnings,
                 std::vector<std::string>& Lost, const TRunClock& Time, const bool& Acting)
        : FData(nullptr), FEvents(nullptr) {
        FCount.Panel = Source->Name();
        FData.OnNewData = [this, &Time](TObject*, const TRkShortdefs&, const TRkDataDoubleArray& data,
                                        const TRkDataDoubleArray&, double) {
            FCount.LastBlock = Time.Seconds();
            if (FCount.Blocks == 0) FCount.FirstBlock = FCount.LastBlock;
            ++FCount.Blocks;
            for (const TRkDataDouble& d : data) FCount.Samples += d.Count > 0 ? static_cast<uint64_t>(d.Count) : 0;
            FStopped = false;
        };
        FData.SetXqMeasureSourceEx(Source);
        std::vector<std::pair<uint32_t, std::string>> stopEvents;
        for (const auto& [name, reason] : StopEvents) {
            uint32_t handle = 0;
            TXqEventClass eventClass = xqecUserEvent;
            if (Source->EventNameToHandle(name, handle, eventClass) && eventClass == xqecUserEvent)
                stopEvents.emplace_back(handle, reason);
        }
        FEvents.OnEvent = [this, Source, stopEvents, &Stops, &Warnings, &Lost, &Time, &Acting](
                              TObject*, uint32_t handle, TXqEventClass eventClass, const std::string& text) {
            // A warning tells of something the source did not take (a refused setting, which the
            // assignment that asked for it tells) or did not deliver (blocks skipped after a stall, data
            // lost whoever acts), and stops nothing.
            if (eventClass == xqecErrorWarningLevel) {
                if (text.empty()) return;
                const std::string line = FCount.Panel + ": at " + SecondsText(Time.Seconds()) + ": " + text;
                (QvIsSkippedBlocksWarning(text) ? Lost : Acting ? FPending : Warnings).push_back(line);
                return;
            }
            if (FStopped) return;
            const bool error = eventClass == xqecErrorSeriousLevel || eventClass == xqecErrorCriticalLevel;
            std::string reason;
            if (error) reason = text.empty() ? "error" : text;
            // A stop event's text, where the source gives one, says why (the buffering an overrun had).
            for (const auto& [h, r] : stopEvents)
                if (eventClass == xqecUserEvent && handle == h) reason = r + (text.empty() ? "" : ": " + text);
            if (reason.empty()) return;
            FStopped = true;
            // A stop the run asked for is none, and what follows belongs to it; so is one that a write of
            // the source's properties did (a person's button or menu item, another panel's action). An
            // error is never asked for.
            if ((Acting || Source->BeingWritten()) && !error) return;
            Stops.push_back({FCount.Panel, Time.Seconds(), reason});
        };
        FEvents.SetEventSource(Source);
    }
    // Before one of the run's own assignments or clicks: what is told from now on belongs to it.
    void BeginAct() { FStopped = false; }
    // After it: the warnings told meanwhile were no refusal's reasons, since it was taken.
    void EndAct(std::vector<std::string>& Warnings) {
        Warnings.insert(Warnings.end(), FPending.begin(), FPending.end());
        FPending.clear();
    }
    // After one that was refused: what was told meanwhile is its refusal's reason.
    void DropAct() { FPending.clear(); }
    const TQvSourceCount& Row() const { return FCount; }

private:
    TQvSourceCount FCount;
    TXqMeasureLinkEx FData;
    TXqEventLink FEvents;
    bool FStopped = false;
    std::vector<std::string> FPending;
};

// Counts the shown buffers of one oscilloscope, and the blocks it refused for channels of unequal
// lengths, through an event link: its row of the summary.
class TScopeWatch {
public:
    TScopeWatch(TXqControlSource* Scope, uint32_t Event) : FLink(nullptr) {
        FCount.Panel = Scope->Name();
        uint32_t refused = 0;
        TXqEventClass refusedClass = xqecUserEvent;
        const bool refuses = Scope->EventNameToHandle(RefusedBlockEventName, refused, refusedClass) &&
                             refusedClass == xqecUserEvent;
        FLink.OnEvent = [this, Event, refuses, refused](TObject*, uint32_t handle, TXqEventClass eventClass,
                                                        const std::string&) {
            if (eventClass != xqecUserEvent) return;
            if (handle == Event) ++FCount.Captures;
            else if (refuses && handle == refused) ++FCount.Refused;
        };
        FLink.SetEventSource(Scope);
    }
    const TQvScopeCount& Row() const { return FCount; }

private:
    TQvScopeCount FCount;
    TXqEventLink FLink;
};

// Keeps what a panel tells of a failure by its event (a data folder it could not make) as its message.
class TFailureWatch {
public:
    TFailureWatch(TXqControlSource* Panel, uint32_t Event, std::vector<TQvRunMessage>& Messages) : FLink(nullptr) {
        FLink.OnEvent = [Event, panel = Panel->Name(), &Messages](TObject*, uint32_t handle, TXqEventClass eventClass,
                                                                  const std::string& text) {
            if (eventClass == xqecUserEvent && handle == Event) Messages.push_back({panel, text});
        };
        FLink.SetEventSource(Panel);
    }

private:
    TXqEventLink FLink;
};

// The handle of a panel's user event of that name.
bool UserEvent(TXqControlSource* Panel, const char* Name, uint32_t& Handle) {
    TXqEventClass eventClass = xqecUserEvent;
    return Panel->EventNameToHandle(Name, Handle, eventClass) && eventClass == xqecUserEvent;
}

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
        for (const TAssignment& a : FSets) Act(a.Panel, [&] { Apply(a, FSummary.Warnings); });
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
