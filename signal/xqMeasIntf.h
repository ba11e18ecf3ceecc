#pragma once
// The measure-link graph: a measure source pushes blocks of single-precision samples to the measure
// links attached to it; a link belongs to a consumer and forwards blocks, settings changes and state
// changes to the consumer's hooks. A processing stage is a source that owns one input link.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/types.h"
#include "platform/stream/component.h"
#include "platform/stream/sets.h"

enum TXqMeasureSourceCapabilitiesType {
    mscContinuous,
    mscEquidistant,
    mscCanHarmonize,
    mscSingleChannel,
    mscDualChannel,
    mscSingleValue
};
using TXqMeasureSourceCapabilities = TSet<TXqMeasureSourceCapabilitiesType>;

enum TXqMeasureSourceState { mssRun, mssStop, mssError, mssPause, mssAbort };

struct TXqMeasureSourceSettings {
    long double XStart = 0;
    long double XSpan = 0;  // 0: the source has no valid settings
    int ChannelCount = 0;
    float ValueRangeMin = 0;
    float ValueRangeMax = 0;
    int BlockSize = 0;
    int HarmonizedBlockSize = 0;
};

// One channel of a block: its samples (owned by the sender) and their count.
struct TXqChannelData {
    float* Data = nullptr;
    int Count = 0;
    bool HasSamples() const { return Data != nullptr && Count > 0; }
};

constexpr int XqChannelTop = 64;  // channels 0..64
using XqDescArraySingle = std::array<TXqChannelData, XqChannelTop + 1>;

struct TXqDescArraySingle {
    long double XStart = 0;
    long double XSpan = 0;
    int ChannelCount = 0;
    XqDescArraySingle ChannelData{};
};

QV_EXCEPTION(EXqMSIncompatibleSource, Exception)

class TXqMeasureLink;

using TXqNotifyState = std::function<void(TObject* Link, TXqMeasureSourceState State)>;
using TXqNotifyData = std::function<void(TObject* Link, TXqDescArraySingle& Data)>;

class TXqMeasureSource : public TComponent {
    QV_CLASS(TXqMeasureSource, TComponent)
public:
    explicit TXqMeasureSource(TComponent* AOwner);
    ~TXqMeasureSource() override;

    virtual void AddMeasureLink(TXqMeasureLink* Link);
    virtual void RemoveMeasureLink(TXqMeasureLink* Link);
    virtual void SetHarmonizeData(TXqMeasureLink* Link, bool Flag);
    virtual bool GetHarmonizeData(TXqMeasureLink* Link) const;
    virtual void GetSettings(TXqMeasureSourceSettings& Settings);
    virtual void RequestData() {}

    TXqMeasureSourceCapabilities Capabilities() const { return FCapabilities; }
    int LinkCount() const { return static_cast<int>(FLinks.size()); }
    TXqMeasureLink* Links(int Index) const;  // nil outside 0..LinkCount − 1

protected:
    // UpdateSettings, NewData and StateNotify of every attached link in attach order. A link that
    // goes away meanwhile is simply no longer reached.
    void UpdateLinks();
    void SendData(TXqDescArraySingle& Data);
    void SendState(TXqMeasureSourceState State);

    TXqMeasureSourceCapabilities FCapabilities;

private:
    int IndexOfLink(const TXqMeasureLink* Link) const;

    std::vector<bool> FHarmonizeFlags;
    std::vector<TXqMeasureLink*> FLinks;
};

class TXqMeasureLink : public TPersistent {
    QV_CLASS(TXqMeasureLink, TPersistent)
public:
    explicit TXqMeasureLink(TObject* AOwner);
    ~TXqMeasureLink() override;

    TXqMeasureSource* Source() const { return FSource; }
    TObject* Owner() const { return FOwner; }
    void SetOwner(TObject* AOwner) { FOwner = AOwner; }
    void SeTXqMeasureSource(TXqMeasureSource* Value);

    void NewData(TXqDescArraySingle& Data);
    virtual void UpdateSettings();
    void StateNotify(TXqMeasureSourceState State);
    bool SetHarmonize(bool Flag);

    TNotifyEvent OnSettingsChanged;
    TXqNotifyState OnStateChanged;
    TXqNotifyData OnNewData;

protected:
    // The check of the link kinds: nothing without valid settings; the owner's hook when the source
    // fits; otherwise detach and raise with Message.
    void CheckSource(TXqMeasureSourceCapabilities Required, int Channels, const char* Message);

private:
    friend class TXqMeasureSource;
    TXqMeasureSource* FSource = nullptr;
    TObject* FOwner = nullptr;
};

class TXqMeasureLinkSingleValue : public TXqMeasureLink {
    QV_CLASS(TXqMeasureLinkSingleValue, TXqMeasureLink)
public:
    using TXqMeasureLink::TXqMeasureLink;
    void UpdateSettings() override;
};

class TXqMeasureLinkSingleChannel : public TXqMeasureLink {
    QV_CLASS(TXqMeasureLinkSingleChannel, TXqMeasureLink)
public:
    using TXqMeasureLink::TXqMeasureLink;
    void UpdateSettings() override;
};

class TXqMeasureLinkDualChannel : public TXqMeasureLink {
    QV_CLASS(TXqMeasureLinkDualChannel, TXqMeasureLink)
public:
    using TXqMeasureLink::TXqMeasureLink;
    void UpdateSettings() override;
};

// A processing stage: a source fed by its own input link. The descendant creates the link of the
// kind it needs (SetInputLink) in its constructor; the stage owns it.
class TXqMLSBase : public TXqMeasureSource {
    QV_CLASS(TXqMLSBase, TXqMeasureSource)
public:
    explicit TXqMLSBase(TComponent* AOwner);
    ~TXqMLSBase() override;

    virtual TXqMeasureSource* GetXqMeasureSource() const;
    virtual void SetXqMeasureSource(TXqMeasureSource* Value);  // ignores the current source and itself
    TXqMeasureLink* InputLink() const { return FInputLink; }

    std::string Version() const;
    std::string Copyright() const;
    void SetNothing(const std::string& Value) {}

protected:
    // Takes ownership of Link and points its hooks at the stage's MLSOn... handlers; the state hook
    // only when BindState.
    void SetInputLink(TXqMeasureLink* Link, bool BindState);
    virtual void MLSOnUpdateSettings(TObject* Sender) {}
    virtual void MLSOnChangedState(TObject* Sender, TXqMeasureSourceState State) {}
    virtual void MLSOnNewData(TObject* Sender, TXqDescArraySingle& Data) {}

    // The input source's settings, or the record cleared as for a stage without input.
    bool InputSettings(TXqMeasureSourceSettings& Settings);
    // The input settings when they are valid (ChannelCount and XSpan not 0).
    bool ValidInputSettings(TXqMeasureSourceSettings& Settings);
    // The block length the stage works with: HarmonizedBlockSize when its input link asked for it.
    int InputBlockLength(const TXqMeasureSourceSettings& Settings) const;
    // Incoming with only these channel entries (all others cleared), sent to every output link.
    void SendChannels(const TXqDescArraySingle& Incoming, const TXqChannelData& Channel0,
                      const TXqChannelData& Channel1);
    // Detaches the input and raises EXqMSIncompatibleSource with Message.
    [[noreturn]] void RefuseInput(const char* Message);

    TXqMeasureLink* FInputLink = nullptr;
};
