#include "plugins/exchange/UQvDeviceExchangeFilter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "daq/xqTrellion.h"
#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stdctrls.h"
#include "plugins/exchange/UFormQvDeviceExchangeFilter.h"
#include "toolkit/UQvPropIniFile.h"

const char* const rsTopText =
    "The hardware device(s) of your data source(s) were not found !\r"
    "The application was probably designed with different hardware.";
const char* const rsDescriptionText =
    "Please choose one of the detected devices or cancel the project opening.\r"
    "The original file will be saved to \"*.old\".";
const char* const rsTopTextSamplesSource =
    "The application contains a sample data source that could be substituted\r"
    "by a real data source!";
const char* const rsDescriptionTextSamplesSource = rsDescriptionText;
const char* const rsMissingDevices =
    "The application could not run. Make sure the required hardware\r\n"
    "is present and the drivers are installed.\r\n"
    "The following hardware device could not be found:";

namespace {

// The data-source classes whose objects name a board, with the ini section and key of that name
// in their settings, in the order they are tried. Only the analog-input panel is a panel of this
// system; the others come from panel libraries that may be installed beside it.
struct TSourceClass {
    const char* Name;
    const char* Section;
    const char* Key;
};
constexpr TSourceClass SourceClasses[] = {
    {"TQvZmDataSourceRateOutput", "Device", "QvDeviceName"},
    {"TQvZmDataSourceCounter", "Device", "QvDeviceName"},
    {"TQvZmDataSourceFrequency", "Device", "QvDeviceName"},
    {"TQvZmDataSourcePeriod", "Device", "QvDeviceName"},
    {"TZmQvDAOutput", "Device", "QvDeviceName"},
    {"TQvZmDigInDataSource", "General", "DeviceName"},
    {"TZmDigitalOut", "QVDEVICESECTION", "DeviceName"},
    {"TQvRkMeasureSourceSingle", "QVDEVICESECTION", "QvDeviceName"},
    {"TQvRkMeasureSource", "QVDEVICESECTION", "QvDeviceName"},
    {"TQvRkADPanel", "QVDEVICESECTION", "QvDeviceName"},
};

bool IsSourceClass(const std::string& ClassName) {
    return std::any_of(std::begin(SourceClasses), std::end(SourceClasses),
                       [&](const TSourceClass& c) { return SameText(c.Name, ClassName); });
}

// The 1-based position of "object " when Line opens an object of class ClassName ("object Name:
// TClass", optionally with an order index), else 0.
int ObjectLinePos(const std::string& Line, const std::string& ClassName) {
    const size_t start = Line.find_first_not_of(' ');
    if (start == std::string::npos || Line.compare(start, 7, "object ") != 0) return 0;
    std::string rest = Line.substr(start + 7);
    const size_t colon = rest.find(": ");
    if (colon != std::string::npos) rest = rest.substr(colon + 2);
    rest = TrimRight(rest);
    if (!rest.empty() && rest.back() == ']') {
        const size_t bracket = rest.rfind(" [");
        if (bracket != std::string::npos) rest = TrimRight(rest.substr(0, bracket));
    }
    return rest == ClassName ? static_cast<int>(start) + 1 : 0;
}

// The "end" line of the object opened on line Index with "object " at position P: the first later
// line of P - 1 blanks and "end" (ends of nested objects are deeper); Text.Count() when none.
int ObjectEndLine(const TStrings& Text, int Index, int P) {
    const std::string end = StringOfChar(' ', P - 1) + "end";
    for (int j = Index + 1; j < Text.Count(); ++j) {
        if (Text[j] == end) return j;
    }
    return Text.Count();
}

// A data-source object found in a project text.
struct TFoundSource {
    std::string ClassName;
    std::string HeaderLine;
    std::string DeviceName;
    std::string Description;
};

// The object scan: each object of a source class, its settings read as one ini text.
std::vector<TFoundSource> ScanSources(const TStrings& Text) {
    std::vector<TFoundSource> found;
    for (int i = 0; i < Text.Count(); ++i) {
        // Taken out of the list once for all the classes it is compared with.
        std::string header = Text[i];
        for (const TSourceClass& cls : SourceClasses) {
            const int p = ObjectLinePos(header, cls.Name);
            if (p == 0) continue;
            const int end = ObjectEndLine(Text, i, p);
            TStringList lines;
            lines.Add("[ObjectData]");
            bool generalCleared = false;
            std::string description;
            for (int j = i; j < end; ++j) {
                std::string line = Trim(StringReplace(Trim(Text[j]), "'", " ", true));
                if (std::string(cls.Section) == "General" && !generalCleared && Pos("General", line) > 0) {
                    line.clear();
                    generalCleared = true;
                }
                if (Pos("ObjectDescription", line) > 0) {
                    const size_t eq = line.find('=');
                    description = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
                }
                lines.Add(line);
            }
            i = end;
            const TQvPropIniFile ini(&lines);
            found.push_back(TFoundSource{cls.Name, lines.Count() > 1 ? lines[1] : std::string(),
                                         ini.ReadString(cls.Section, cls.Key, ""), description});
            if (i >= Text.Count()) break;
            header = Text[i];
        }
    }
    return found;
}

bool Listed(const TStrings& Boards, const std::string& Name, bool IgnoreCase) {
    for (int b = 0; b < Boards.Count(); ++b) {
        if (IgnoreCase ? SameText(Boards[b], Name) : Boards[b] == Name) return true;
    }
    return false;
}

// The sources of the text that name a board: all of them with ListAll, else those whose board is not
// in Boards (compared with letter case, as the driver opens them).
std::vector<TFoundSource> NamingSources(const TStrings& Text, const TStrings& Boards, bool ListAll) {
    std::vector<TFoundSource> sources = ScanSources(Text);
    std::erase_if(sources, [&](const TFoundSource& s) {
        return s.DeviceName.empty() || (!ListAll && Listed(Boards, s.DeviceName, false));
    });
    return sources;
}

// With at least two boards the simulated one is no substitute worth offering first: it is taken
// out of the list. True when it was.
bool TakeOutSampleSource(TStringList& Boards) {
    if (Boards.Count() < 2) return false;
    for (int b = 0; b < Boards.Count(); ++b) {
        if (Boards[b] == rsSampleSource) {
            Boards.Delete(b);
            return true;
        }
    }
    return false;
}

// Renames Old to New on one board-name line: "DeviceName=" (and so "QvDeviceName=") + Old + "'",
// or else "Name=" + Old + "." (the channel names built from the board name). Only the name after
// the "=" changes, even when the board's name also occurs earlier in the line.
bool ReplaceDeviceInLine(std::string& Line, const std::string& Old, const std::string& New) {
    size_t at = Line.find("DeviceName=" + Old + "'");
    size_t prefix = 11;
    if (at == std::string::npos) {
        at = Line.find("Name=" + Old + ".");
        prefix = 5;
    }
    if (at == std::string::npos) return false;
    Line.replace(at + prefix, Old.size(), New);
    return true;
}

// The line range of an entry's object: from its header line to its "end" line; First is -1 when
// the header is not in the text.
struct TBlock {
    int First = -1;
    int End = -1;
};

TBlock EntryBlock(const TStrings& Text, const TDeviceListEntry& Entry) {
    for (int i = 0; i < Text.Count(); ++i) {
        if (Entry.HeaderLine.empty() || Pos(Entry.HeaderLine, Text[i]) == 0) continue;
        const int objectPos = Pos("object ", Text[i]);
        return TBlock{i, ObjectEndLine(Text, i, objectPos > 0 ? objectPos : 1)};
    }
    return {};
}

const TDeviceListEntry& EntryAt(const TObjectList& Entries, int Index) {
    return *static_cast<const TDeviceListEntry*>(Entries[Index]);
}

}  // namespace

bool TQvDeviceExchangeFilter::CheckQVXForMeasureSources(const TStringList& Text, const TStringList& Boards,
                                                        TObjectList& Entries, bool ListAll) {
    bool result = false;
    for (const TFoundSource& source : NamingSources(Text, Boards, ListAll)) {
        auto* entry = New<TDeviceListEntry>();
        entry->HeaderLine = source.HeaderLine;
        entry->OldDevice = source.DeviceName;
        entry->Description = source.Description;
        Entries.Add(entry);
        result = true;
    }
    return result;
}

void TQvDeviceExchangeFilter::ReplaceQVXDeviceName(TStringList& Text, const TDeviceListEntry& Entry) {
    const TBlock block = EntryBlock(Text, Entry);
    if (block.First < 0) return;
    for (int j = block.First + 1; j < block.End; ++j) {
        std::string line = Text[j];
        if (ReplaceDeviceInLine(line, Entry.OldDevice, Entry.NewDevice)) Text.SetStrings(j, line);
    }
}

void TQvDeviceExchangeFilter::ReplaceQVXDeviceNameBeyondEntries(TStringList& Text, const TObjectList& Entries) {
    std::vector<TBlock> blocks;
    for (int e = 0; e < Entries.Count(); ++e) blocks.push_back(EntryBlock(Text, EntryAt(Entries, e)));
    // One rule per old device that all its entries renamed alike, in entry order.
    struct TRule {
        std::string Old, New;
        int After;
    };
    std::vector<TRule> rules;
    for (int e = 0; e < Entries.Count(); ++e) {
        const TDeviceListEntry& entry = EntryAt(Entries, e);
        if (blocks[e].First < 0 || entry.NewDevice == entry.OldDevice) continue;
        if (std::any_of(rules.begin(), rules.end(), [&](const TRule& r) { return r.Old == entry.OldDevice; }))
            continue;
        bool unanimous = true;
        for (int o = 0; o < Entries.Count(); ++o) {
            const TDeviceListEntry& other = EntryAt(Entries, o);
            if (other.OldDevice == entry.OldDevice && other.NewDevice != entry.NewDevice) unanimous = false;
        }
        if (unanimous) rules.push_back(TRule{entry.OldDevice, entry.NewDevice, blocks[e].First});
    }
    for (int j = 0; j < Text.Count(); ++j) {
        if (std::any_of(blocks.begin(), blocks.end(), [j](const TBlock& b) { return j >= b.First && j < b.End; }))
            continue;
        std::string line = Text[j];
        // One renaming a line, so a board renamed to another renamed board is not renamed twice.
        for (const TRule& rule : rules) {
            if (j > rule.After && ReplaceDeviceInLine(line, rule.Old, rule.New)) {
                Text.SetStrings(j, line);
                break;
            }
        }
    }
}

bool TQvDeviceExchangeFilter::FilterSource(TStringList* Text, bool& Handled, TQvDeviceExchangeMethod Method) {
    if (!Text) return false;
    TStringList installed, drivers;
    GetBoards(installed, drivers);
    TStringList boards;
    boards.Assign(installed);
    const bool sampleTakenOut = Method == sfmExchangeIfPossible && TakeOutSampleSource(boards);
    TObjectList entries;
    if (Method == sfmNeverExchange) {
        if (CheckQVXForMeasureSources(*Text, boards, entries, false)) {
            std::string message = rsMissingDevices;
            for (int e = 0; e < entries.Count(); ++e) message += EntryAt(entries, e).OldDevice + "\r\n";
            MessageDlg(message, mtError, TMsgDlgButtons{mbAbort}, 0);
            Handled = true;
        } else {
            Handled = false;
        }
        return false;
    }
    if (!CheckQVXForMeasureSources(*Text, boards, entries, Method == sfmAlwaysEchange)) return false;

    std::unique_ptr<TFormQvDeviceExchangeFilter> dialog(New<TFormQvDeviceExchangeFilter>(nullptr));
    bool sampleEntry = false;
    for (int e = 0; e < entries.Count(); ++e) sampleEntry = sampleEntry || EntryAt(entries, e).OldDevice == rsSampleSource;
    const bool sampleTexts = sampleTakenOut && sampleEntry;
    dialog->LTopText->SetCaption(sampleTexts ? rsTopTextSamplesSource : rsTopText);
    dialog->LDescriptionText->SetCaption(sampleTexts ? rsDescriptionTextSamplesSource : rsDescriptionText);
    if (Method == sfmExchangeIfPossible && sampleTakenOut) boards.Add(rsSampleSource);
    dialog->Entries = &entries;
    dialog->Boards.Assign(boards);
    Application->ProcessMessages();
    if (dialog->ShowModal() != mrOk) {
        // Cancelled, a project opens as it is where it can: when every board it names is there, as
        // the sample source always is, whatever was offered instead.
        Handled = false;
        for (int e = 0; e < entries.Count(); ++e)
            Handled = Handled || !Listed(installed, EntryAt(entries, e).OldDevice, false);
        return false;
    }
    bool changed = false;
    for (int e = 0; e < entries.Count(); ++e) {
        const TDeviceListEntry& entry = EntryAt(entries, e);
        ReplaceQVXDeviceName(*Text, entry);
        changed = changed || entry.NewDevice != entry.OldDevice;
    }
    ReplaceQVXDeviceNameBeyondEntries(*Text, entries);
    return changed;
}

bool TQvDeviceExchangeFilter::RTCheckSources(TObjectList* Sources, TQvDeviceExchangeMethod Method) {
    TStringList boards, drivers;
    GetBoards(boards, drivers);
    if (Method == sfmExchangeIfPossible) TakeOutSampleSource(boards);
    if (Method == sfmAlwaysEchange) return true;
    if (!Sources) return false;
    for (int s = 0; s < Sources->Count(); ++s) {
        const auto* source = dynamic_cast<const TQvSourceTriples*>((*Sources)[s]);
        if (!source || !IsSourceClass(source->SourceClass)) continue;
        if (!Listed(boards, source->DeviceName, true)) return true;
    }
    return false;
}

void TQvDeviceExchangeFilter::GetContainedMeasureSources(TStringList* Text, TObjectList* Sources) {
    if (!Text || !Sources) return;
    for (const TFoundSource& source : NamingSources(*Text, TStringList(), true))
        Sources->Add(New<TQvSourceTriples>(source.ClassName, source.DeviceName));
}

void TQvDeviceExchangeFilter::GetMissingMeasureSources(TStringList* Text, TObjectList* Sources) {
    if (!Text || !Sources) return;
    TStringList boards, drivers;
    GetBoards(boards, drivers);
    for (const TFoundSource& source : NamingSources(*Text, boards, false))
        Sources->Add(New<TQvSourceTriples>(source.ClassName, source.DeviceName));
}

namespace {
// The plug-in's start-up: the registry owns the filter from now on.
const bool registered = [] {
    if (SourceFilters) SourceFilters->RegisterFilter(New<TQvDeviceExchangeFilter>());
    return true;
}();
}  // namespace
