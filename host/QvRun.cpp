#include "host/QvRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "framework/UQvMSSink.h"
#include "framework/UZmBaseTools.h"
#include "framework/XqControlSource.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "host/QvHost.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/UQvPageControl.h"

namespace {

// The name of the event that an oscilloscope fires after each shown buffer.
const char* const CaptureEventName = "BufferDisplayed";
// The events by which a data source tells of a stop, with the reason named for each; an error event
// names its own text.
const std::pair<const char*, const char*> StopEvents[] = {{"ADBufferOverrun", "buffer overrun"},
                                                          {"ADQueueDone", "queue done"}};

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

// One assignment, resolved and converted before anything runs.
struct TAssignment {
    std::string Text;
    TQvMSSink* Panel = nullptr;
    TXqPropertyHandle Handle = 0;
    Variant Value;
};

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
    Variant value;
    switch (Item.VarType) {
        case xqvtInteger: {
            int n = 0;
            if (!TryStrToInt(Text, n)) return refuse("not an integer");
            value = n;
            break;
        }
        case xqvtSingle:
        case xqvtDouble: {
            double d = 0.0;
            if (!TryStrToFloat(Text, d, point) || !std::isfinite(d)) return refuse("not a number");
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
            int n = 0;
            if (!TryStrToInt(Text, n) || n < 0 || static_cast<size_t>(n) >= items.size()) {
                std::string list;
                for (const std::string& item : items) list += (list.empty() ? "" : ", ") + ("\"" + item + "\"");
                return refuse("not one of its items (" + list + ")");
            }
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

TAssignment Resolve(TFormMain* Host, const std::string& Text) {
    const size_t dot = Text.find('.');
    const size_t equals = Text.find('=');
    if (dot == std::string::npos || equals == std::string::npos || dot > equals || dot == 0 || equals == dot + 1)
        throw EQvHostError("\"" + Text + "\" is not PANEL.PROPERTY=VALUE");
    TAssignment a;
    a.Text = Text;
    a.Panel = FindPanel(Host, Text.substr(0, dot));
    const std::string property = Text.substr(dot + 1, equals - dot - 1);
    if (!a.Panel->GetPropertyHandle(property, a.Handle))
        throw EQvHostError("panel \"" + a.Panel->Name() + "\" has no property \"" + property + "\"");
    a.Value = ConvertValue(*a.Panel->FindProperty(a.Handle), Text.substr(equals + 1));
    return a;
}

// Writes the assignment; a refusal gives the reasons the panel told of meanwhile as errors.
void Apply(const TAssignment& a) {
    std::string reasons;
    TXqEventLink told(nullptr);
    told.OnEvent = [&reasons](TObject*, uint32_t, TXqEventClass eventClass, const std::string& text) {
        if (eventClass <= xqecErrorCriticalLevel && !text.empty()) reasons += (reasons.empty() ? ": " : "; ") + text;
    };
    told.SetEventSource(a.Panel);
    if (!a.Panel->SetPropertyValue(nullptr, a.Handle, a.Value))
        throw EQvHostError("\"" + a.Text + "\" was refused" + reasons);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// The item of the host's menu bar with these captions from the bar down, or nullptr. Menu items
// are rebuilt by their panels, so an item is looked up each time it is needed.
TMenuItem* FindMenuItem(TFormMain* Host, const std::string& Path) {
    for (TMainMenu* branch : Host->MenuBranches()) {
        TMenuItem* item = branch->Items();
        for (size_t from = 0;;) {
            const size_t bar = Path.find('|', from);
            item = item->Find(Path.substr(from, bar == std::string::npos ? bar : bar - from));
            if (!item || bar == std::string::npos) break;
            from = bar + 1;
        }
        if (item) return item;
    }
    return nullptr;
}

void CheckMenuItem(TFormMain* Host, const std::string& Path) {
    if (!FindMenuItem(Host, Path)) throw EQvHostError("no menu item \"" + Path + "\" in the host's menu bar");
}

// Clicks the item as a user can: only when it and every item above it are shown and enabled.
void ClickMenuItem(TFormMain* Host, const std::string& Path) {
    TMenuItem* item = FindMenuItem(Host, Path);
    if (!item) throw EQvHostError("menu item \"" + Path + "\" is gone");
    for (TMenuItem* i = item; i && i->Parent(); i = i->Parent()) {
        if (!i->Visible()) throw EQvHostError("menu item \"" + Path + "\" cannot be clicked: it is hidden");
        if (!i->Enabled()) throw EQvHostError("menu item \"" + Path + "\" cannot be clicked: it is disabled");
    }
    item->Click();
}

// Watches one data source through links of its own: counts its blocks and samples and when they
// came, and notes each stop it tells of unasked and each error it reports. One stop may be told by
// several events: those after the first belong to it until the source delivers again or the run
// does its next assignment or click.
struct TSourceWatch {
    TSourceWatch(TXqMeasureSourceEx* Source, TQvSourceCount& Count, std::vector<TQvSourceStop>& Stops,
                 const Clock::time_point& Start, const bool& Acting)
        : Data(nullptr), Events(nullptr) {
        Data.OnNewData = [this, &Count, &Start](TObject*, const TRkShortdefs&, const TRkDataDoubleArray& data,
                                                const TRkDataDoubleArray&, double) {
            Count.LastBlock = SecondsSince(Start);
            if (Count.Blocks == 0) Count.FirstBlock = Count.LastBlock;
            ++Count.Blocks;
            for (const TRkDataDouble& d : data) Count.Samples += d.Count > 0 ? static_cast<uint64_t>(d.Count) : 0;
            Stopped = false;
        };
        Data.SetXqMeasureSourceEx(Source);
        std::vector<std::pair<uint32_t, std::string>> stopEvents;
        for (const auto& [name, reason] : StopEvents) {
            uint32_t handle = 0;
            TXqEventClass eventClass = xqecUserEvent;
            if (Source->EventNameToHandle(name, handle, eventClass) && eventClass == xqecUserEvent)
                stopEvents.emplace_back(handle, reason);
        }
        Events.OnEvent = [this, stopEvents, panel = Source->Name(), &Stops, &Start, &Acting](
                             TObject*, uint32_t handle, TXqEventClass eventClass, const std::string& text) {
            if (Stopped) return;
            // A warning tells of something the source did not take, such as a refused setting, and
            // stops nothing.
            const bool error = eventClass == xqecErrorSeriousLevel || eventClass == xqecErrorCriticalLevel;
            std::string reason;
            if (error) reason = text.empty() ? "error" : text;
            for (const auto& [h, r] : stopEvents)
                if (eventClass == xqecUserEvent && handle == h) reason = r;
            if (reason.empty()) return;
            Stopped = true;
            // A stop the run asked for is none, and what follows belongs to it; an error is never asked for.
            if (Acting && !error) return;
            Stops.push_back({panel, SecondsSince(Start), reason});
        };
        Events.SetEventSource(Source);
    }
    TXqMeasureLinkEx Data;
    TXqEventLink Events;
    bool Stopped = false;
};

// Counts the shown buffers of one oscilloscope through an event link.
struct TScopeCounter {
    TScopeCounter(TXqControlSource* Scope, uint32_t Event, TQvScopeCount& Count) : Link(nullptr) {
        Link.OnEvent = [Event, &Count](TObject*, uint32_t handle, TXqEventClass eventClass, const std::string&) {
            if (eventClass == xqecUserEvent && handle == Event) ++Count.Captures;
        };
        Link.SetEventSource(Scope);
    }
    TXqEventLink Link;
};

std::string SecondsText(double At) { return FormatFloat("0.00", At) + " s"; }

std::string StopLine(const TQvSourceStop& Stop) {
    return Stop.Panel + ": stopped unasked at " + SecondsText(Stop.At) + ": " + Stop.Reason;
}

std::string ProgressLine(double Elapsed, const std::vector<TQvSourceCount>& Sources) {
    std::string line = FormatFloat("0.0", Elapsed) + " s";
    for (const TQvSourceCount& s : Sources) line += "  " + s.Panel + ": " + std::to_string(s.Blocks) + " blocks";
    return line;
}

}  // namespace

TQvRunSummary RunProject(TFormMain* Host, const TQvRunOptions& Options, std::FILE* Progress) {
    if (!Host->Worksheet()) throw EQvHostError("no project is open");
    if (!(Options.Seconds >= 0.0) || !std::isfinite(Options.Seconds))
        throw EQvHostError("the run time must be a number of seconds, at least 0");
    std::vector<TAssignment> sets;
    std::vector<TAssignment> finals;
    for (const std::string& s : Options.Sets) sets.push_back(Resolve(Host, s));
    for (const std::string& s : Options.Finally) finals.push_back(Resolve(Host, s));
    std::vector<TQvRunAction> during = Options.During;
    std::stable_sort(during.begin(), during.end(),
                     [](const TQvRunAction& a, const TQvRunAction& b) { return a.At < b.At; });
    std::vector<TAssignment> duringSets;
    for (const TQvRunAction& a : during) {
        if (!(a.At >= 0.0) || a.At > Options.Seconds)
            throw EQvHostError("\"" + a.Text + "\" is to be done at " + FloatToStr(a.At) + " s, outside the run of " +
                               FloatToStr(Options.Seconds) + " s");
        if (a.Kind == TQvRunAction::Set) duringSets.push_back(Resolve(Host, a.Text));
        else CheckMenuItem(Host, a.Text);
    }

    TQvRunSummary summary;
    const std::vector<TQvMSSink*> panels = PanelsOf(Host->Worksheet());
    for (TQvMSSink* panel : panels) {
        if (dynamic_cast<TXqMeasureSourceEx*>(panel)) summary.Sources.push_back({panel->Name()});
        uint32_t event = 0;
        TXqEventClass eventClass = xqecUserEvent;
        if (panel->EventNameToHandle(CaptureEventName, event, eventClass)) summary.Scopes.push_back({panel->Name()});
    }
    Clock::time_point start = Clock::now();
    // Set while the run does one of its own assignments or clicks: a stop told of meanwhile was asked for.
    bool acting = false;
    std::vector<std::unique_ptr<TSourceWatch>> sourceWatches;
    std::vector<std::unique_ptr<TScopeCounter>> scopeCounters;
    size_t source = 0;
    size_t scope = 0;
    for (TQvMSSink* panel : panels) {
        panel->SetDesignMode(false);
        if (auto* s = dynamic_cast<TXqMeasureSourceEx*>(panel))
            sourceWatches.push_back(
                std::make_unique<TSourceWatch>(s, summary.Sources[source++], summary.Stops, start, acting));
        uint32_t event = 0;
        TXqEventClass eventClass = xqecUserEvent;
        if (panel->EventNameToHandle(CaptureEventName, event, eventClass))
            scopeCounters.push_back(std::make_unique<TScopeCounter>(panel, event, summary.Scopes[scope++]));
    }
    // The pages take their run-time look too: their run colour, no design grid.
    for (int i = 0; i < Host->Worksheet()->PageCount(); ++i) {
        if (auto* page = dynamic_cast<TQvPanelTabPage*>(Host->Worksheet()->Pages(i))) page->SetIsDesigning(false);
    }
    Host->Show();
    Application->ProcessMessages();
    // A panel's message box is kept for the summary; it and every other modal form is answered as
    // before the run.
    const TQvPanelMessageKeeper messages(summary.Messages);
    start = Clock::now();
    // One of the run's own assignments or clicks: what the sources tell of meanwhile is its doing.
    const auto act = [&sourceWatches, &acting](const std::function<void()>& Do) {
        for (const auto& watch : sourceWatches) watch->Stopped = false;
        const TQvFlagScope asked(acting);
        Do();
    };
    for (const TAssignment& a : sets) act([&a] { Apply(a); });

    Clock::time_point shown = start;
    size_t next = 0;
    size_t nextSet = 0;
    Application->ResetTerminated();
    for (;;) {
        Application->ProcessMessages();
        for (; next < during.size() && during[next].At <= SecondsSince(start) && !Application->Terminated(); ++next) {
            const TQvRunAction& a = during[next];
            summary.Done.push_back(
                {SecondsSince(start), (a.Kind == TQvRunAction::Set ? "set " : "click ") + a.Text});
            act([&] {
                if (a.Kind == TQvRunAction::Set) Apply(duringSets[nextSet++]);
                else ClickMenuItem(Host, a.Text);
            });
        }
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if (elapsed >= Options.Seconds || Application->Terminated()) {
            summary.Seconds = elapsed;
            break;
        }
        if (Progress && now - shown >= std::chrono::milliseconds(200)) {
            std::fprintf(Progress, "\r%s", ProgressLine(elapsed, summary.Sources).c_str());
            std::fflush(Progress);
            shown = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (Progress) {
        std::fprintf(Progress, "\r%s\n", ProgressLine(summary.Seconds, summary.Sources).c_str());
        std::fflush(Progress);
    }
    for (const TAssignment& a : finals) act([&a] { Apply(a); });
    Application->ProcessMessages();
    scopeCounters.clear();
    sourceWatches.clear();
    if (!Options.Snapshot.empty()) {
        TControl* page = Host->Worksheet()->ActivePage();
        std::string why;
        if (!TakeScreenshot(page ? page : static_cast<TControl*>(Host), Options.Snapshot, &why))
            throw EQvHostError("cannot write the screenshot " + Options.Snapshot + ": " + why);
        summary.Snapshot = Options.Snapshot;
    }
    return summary;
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
        lines.push_back(s.Panel + ": " + std::to_string(s.Captures) + " captures");
    if (!Summary.Snapshot.empty()) lines.push_back("screenshot: " + Summary.Snapshot);
    return lines;
}

std::vector<std::string> TroubleLines(const TQvRunSummary& Summary) {
    std::vector<std::string> lines;
    for (const TQvSourceStop& s : Summary.Stops) lines.push_back(StopLine(s));
    for (const TQvRunMessage& m : Summary.Messages) lines.push_back(m.Line());
    return lines;
}

int RunExitCode(const TQvRunSummary& Summary) {
    if (!Summary.Stops.empty()) return RunExitUnaskedStop;
    if (!Summary.Messages.empty()) return RunExitPanelMessage;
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
            if (panel->GetPropertyValue(item->Handle, value)) {
                text = VarIsArray(value) ? "<array>" : VarToStr(value);
                if (item->VarType == xqvtEnumeration && VarIsInteger(value)) {
                    const std::vector<std::string> items = ItemTexts(*item);
                    const int64_t n = value.AsInt64();
                    if (n >= 0 && static_cast<uint64_t>(n) < items.size()) text = "\"" + items[n] + "\" (" + text + ")";
                }
            }
        } catch (const Exception&) {
            text = "?";
        }
        lines.push_back(item->Name + "\t" + TypeName(item->VarType) + "\t" + item->UnitText + "\t" + text);
    }
    return lines;
}
