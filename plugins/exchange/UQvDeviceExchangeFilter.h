#pragma once
// The project-load filter that finds the data-source objects of a project text whose board is not
// installed, and either reports the missing boards or lets the user assign installed ones; the
// chosen names are written back into the project text.
#include <string>

#include "framework/XqHostConnection.h"

class TObjectList;
class TStringList;

extern const char* const rsTopText;
extern const char* const rsDescriptionText;
extern const char* const rsTopTextSamplesSource;
extern const char* const rsDescriptionTextSamplesSource;
// The message of the refused project; the missing boards follow it, each ended by CR LF.
extern const char* const rsMissingDevices;

// A data-source object offered for another board.
class TDeviceListEntry : public TObject {
    QV_CLASS(TDeviceListEntry, TObject)
public:
    std::string HeaderLine;  // the object's first line, cleaned: "object AD1: TQvRkADPanel"
    std::string OldDevice;
    std::string NewDevice;  // empty until the dialog closes
    std::string Description;
};

class TQvDeviceExchangeFilter : public TQvSourceFilterBase {
    QV_CLASS(TQvDeviceExchangeFilter, TQvSourceFilterBase)
public:
    // True when a board name in Text was changed. Handled is set when the project cannot be used as
    // it is: a missing board under sfmNeverExchange, or Cancel in the dialog while one is missing.
    bool FilterSource(TStringList* Text, bool& Handled, TQvDeviceExchangeMethod Method) override;
    // True when an exchange would be needed for Sources (TQvSourceTriples).
    bool RTCheckSources(TObjectList* Sources, TQvDeviceExchangeMethod Method) override;
    // Appends one TQvSourceTriples per data-source object of Text that names a board.
    void GetContainedMeasureSources(TStringList* Text, TObjectList* Sources) override;
    // Appends one TQvSourceTriples per data-source object of Text whose board is not installed
    // ("SampleSource" always is), compared as FilterSource compares: the boards of a refused project.
    void GetMissingMeasureSources(TStringList* Text, TObjectList* Sources) override;

    // Appends to Entries (which owns them) an entry for each object whose board is not in Boards,
    // or for every object naming a board when ListAll; true when one was appended.
    static bool CheckQVXForMeasureSources(const TStringList& Text, const TStringList& Boards, TObjectList& Entries,
                                          bool ListAll);
    // Renames the entry's old device to its new one on the board-name lines of the entry's own
    // object (from its header line to its "end" line).
    static void ReplaceQVXDeviceName(TStringList& Text, const TDeviceListEntry& Entry);
    // Renames an old device on the board-name lines after its first entry's object that belong to
    // no entry's object, when every entry of that old device chose the same new one; another
    // object's settings are never given a board that only some of them chose.
    static void ReplaceQVXDeviceNameBeyondEntries(TStringList& Text, const TObjectList& Entries);
};
