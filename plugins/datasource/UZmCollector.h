#pragma once
// The channel collector: a data source that re-publishes the channels of several other data sources
// of the worksheet as one. It keeps the newest block of each source and, once every source has one
// waiting, sends them joined (sources in list order) with a time channel of its own. The blocks are
// not aligned in time: whatever arrived last is joined.
// For a listed source that is not on the worksheet, or has no channels, the collector keeps the
// channels it last had of it (or had stored for it) in their place, so that what reads the collector
// keeps its choice; in a joined block they stand without values. They are saved as they were, and the
// source's own channels take their place once it is there again. The load names such sources.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/XqMeasureSourceEx.h"

class TBitmap;
class TFiler;
class TQvPropIniFile;
class TReader;
class TWriter;
class TXqMeasureLinkSelectEx;

extern const char* const rsChannelCollector;

// One copied block of one source; it owns the buffers it still points to.
class TQvQueueDataObject : public TObject {
    QV_CLASS(TQvQueueDataObject, TObject)
public:
    TQvQueueDataObject() = default;
    ~TQvQueueDataObject() override;

    TRkDataDoubleArray Data;
    TRkShortdefs Headers;
};

// One source of the collector: its selection link and the block waiting from it (never more than one).
class TQvQueueLink : public TObject {
    QV_CLASS(TQvQueueLink, TObject)
public:
    explicit TQvQueueLink(TObject* Collector);
    // Frees the link, which leaves its source, and the waiting block.
    ~TQvQueueLink() override;

    TXqMeasureLinkSelectEx* Link() const { return FLink.get(); }
    // The link's position in the collector's list when it was (last) linked.
    int Tag = 0;
    std::deque<std::unique_ptr<TQvQueueDataObject>> Queue;

private:
    std::unique_ptr<TXqMeasureLinkSelectEx> FLink;
};

enum TQvEventSynchonizer { evSyncStart, evSyncDone, evSyncStop, evSyncTimeout };

class TZmCollector : public TXqMeasureSourceEx {
    QV_CLASS(TZmCollector, TXqMeasureSourceEx)
public:
    explicit TZmCollector(TComponent* AOwner);
    ~TZmCollector() override;

    // Published.
    void IgnoreVersion(const std::string&) {}

    void DefineProperties(TFiler* Filer) override;
    void LoadFinished() override;
    void InitializeAfterPaste() override;
    void CallSetup() override;
    static std::string GetDescription(TClass Self);
    static bool GetClassIcon(TClass Self, TBitmap*& Bitmap);
    static std::string GetDependencies(TClass Self);

    // Registers the properties and events anew.
    void DoRegisterUpdate();
    // The "Actions" write: Start or Stop, as an item's index or text.
    void SetAction(const Variant& value);
    // The "SampleRate" write: the rate given overrides the sources'.
    void SetSampleRate(const Variant& Value);
    Variant GetActionEnumList() const { return FActionItems; }

    void DoOnStartSamplingAll();
    void DoStopSampling();
    void DoOnStarted();
    void DoOnStopped();
    void DoOnDone();

    // Links every source of the source list anew; a running collector stops and starts again. A source
    // that reads the collector's blocks is refused, with a message box naming the panels of the cycle,
    // and taken out of the list.
    void UpdateDataSourceList();
    TXqMeasureSourceEx* GetDataSourceByName(const std::string& Name) const;
    void DoItemsChanged();
    void UpdateChannelList();
    void RemoveDataSource(TXqMeasureSourceEx* Source);
    void ClearDataQueues();

    // The source list: only panel name and description of each entry are used. The collector owns
    // the entries.
    int SourceCount() const { return static_cast<int>(FSources.size()); }
    TQvControlSourcePropListItem* Source(int Index) const;
    // Appends an entry with that panel name and description.
    void AddSourceEntry(const std::string& PanelName, const std::string& Description);
    // Deletes the first entry of that panel name; false when there is none.
    bool DeleteSourceEntry(const std::string& PanelName);

    int LinkCount() const { return static_cast<int>(FLinks.size()); }
    TQvQueueLink* QueueLink(int Index) const;
    bool Running() const { return FRunning; }
    int32_t StoredAction() const { return FStoredAction; }
    uint32_t BlockCounter() const { return FBlockCounter; }
    double StartTime() const { return FStartTime; }
    bool OverrideSampleRate = false;
    double SampleRate = 1000.0;

    void WritePropertiesEx(TWriter& Writer);
    void ReadPropertiesEx(TReader& Reader);

protected:
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void Paint() override;

private:
    // One entry of the source list: the panel it names, the channels that stand for it in the
    // channel list, and its link while the panel is on the worksheet.
    struct TSourceEntry {
        std::unique_ptr<TQvControlSourcePropListItem> Item;
        std::vector<std::unique_ptr<TXqMSExChannelInformation>> Channels;
        TQvQueueLink* Link = nullptr;
    };

    // Whether the entry's source gives it channels now.
    static bool HasLinkedChannels(const TSourceEntry& Entry);
    // Appends a copy of Channel at Handle, the position it takes.
    void AppendChannel(const TXqMSExChannelInformation& Channel, uint32_t Handle);
    // Gives the stored channels to the entries from First on.
    void KeepStoredChannels(size_t First);
    // A message box for each listed source that is not on the worksheet, and for each that has no
    // channels while the collector keeps some of it, naming its panel.
    void TellUnlinkedSources();

    // Link callbacks.
    void DoOnNewData(TQvQueueLink* Queue, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data);
    void DoOnUpdatedSettings();
    void DoOnDataSourceDestroyed(TObject* Source);

    // A queue link attached to Source: one of Reuse (taken out of it) or a new one; nullptr when the
    // link refuses Source.
    std::unique_ptr<TQvQueueLink> LinkTo(TXqMeasureSourceEx* Source, std::vector<std::unique_ptr<TQvQueueLink>>& Reuse);
    static void DoSelectAllChannelForLink(TXqMeasureLinkSelectEx* Link);
    void CopyDataToCache(int Position, const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data);
    void SendCurrentData();
    void ReadSettings(const TQvPropIniFile& Ini, int LineCount);

    std::unique_ptr<TBitmap> FClientBitmap;
    Variant FActionItems;
    int32_t FStoredAction = 0;
    std::vector<std::unique_ptr<TQvQueueLink>> FLinks;
    bool FRunning = true;
    bool FReading = false;
    uint32_t FBlockCounter = 0;
    double FStartTime = 0.0;
    std::vector<TSourceEntry> FSources;
    bool FSizing = false;
    // Set while the links are rebuilt: settings changes they report then are the rebuild's own.
    bool FRelinking = false;
};

PUBLISHED(TZmCollector, TXqMeasureSourceEx,
          PROPERTY("Version", &TZmCollector::Version, &TZmCollector::IgnoreVersion));
