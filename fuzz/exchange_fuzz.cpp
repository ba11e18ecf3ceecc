// The device exchange filter over a project text: it finds the data-source objects and their boards
// in any text, renames boards without breaking a text that was a readable project (nor changing its
// lines), and filters a project against the installed boards (a dialog nobody answers cancels).
#include <cstdlib>
#include <memory>

#include "daq/xqTrellion.h"
#include "drivers/acqdrv/acqsim.h"
#include "fuzz/fuzzing.h"
#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/stream/textform.h"
#include "plugins/exchange/UQvDeviceExchangeFilter.h"

namespace {

bool Readable(const TStringList& Text) {
    try {
        ParseTextObject(Text.Text());
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void Rename(const TStringList& Text) {
    TStringList boards;
    boards.Add("A");
    boards.Add(rsSampleSource);
    TObjectList entries;
    TQvDeviceExchangeFilter::CheckQVXForMeasureSources(Text, boards, entries, true);
    TStringList renamed;
    renamed.Assign(Text);
    const bool readable = Readable(Text);
    for (int i = 0; i < entries.Count(); ++i) {
        auto* entry = static_cast<TDeviceListEntry*>(entries[i]);
        entry->NewDevice = i % 2 ? "A" : "New board";
        TQvDeviceExchangeFilter::ReplaceQVXDeviceName(renamed, *entry);
    }
    TQvDeviceExchangeFilter::ReplaceQVXDeviceNameBeyondEntries(renamed, entries);
    FuzzCheck(renamed.Count() == Text.Count(), "renaming a board adds or removes lines");
    FuzzCheck(!readable || Readable(renamed), "renaming a board breaks the project text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv(BoardFileVariable, FuzzWriteFile("boards.ini", "[Board:A]\nDriver=DRVA\nAD=1\n").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TStringList text;
    text.SetText(FuzzText(data, size));
    Rename(text);
    TQvDeviceExchangeFilter filter;
    TObjectList sources;
    filter.GetContainedMeasureSources(&text, &sources);
    filter.RTCheckSources(&sources, sfmNeverExchange);
    for (TQvDeviceExchangeMethod method : {sfmNeverExchange, sfmExchangeIfPossible}) {
        TStringList project;
        project.Assign(text);
        bool handled = false;
        try {
            filter.FilterSource(&project, handled, method);
        } catch (const Exception& e) {
            FuzzRefused(e);
        }
    }
    return 0;
}
