#pragma once
// Measure links: one receiver's connection to one data source. The source calls NewData for every
// block; the link passes it on whole, reduced to a selection of channels, or reduced to one value
// of one channel. Links remember their channels by origin name, so a selection survives a rebuild
// of the source's channel list.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/XqMeasData.h"
#include "platform/core/variant.h"
#include "platform/stream/typinfo.h"
#include "platform/stream/component.h"

class TXqMeasureSourceEx;

// The value that cannot be computed.
constexpr double NoValue = 1.7e30;

class TXqMeasureLinkEx : public TPersistent {
    QV_CLASS(TXqMeasureLinkEx, TPersistent)
public:
    explicit TXqMeasureLinkEx(TObject* AOwner);
    // Detaches the link.
    ~TXqMeasureLinkEx() override;

    TXqMeasureSourceEx* Source() const { return FSource; }
    TObject* Owner() const { return FOwner; }
    void SetOwner(TObject* AOwner) { FOwner = AOwner; }

    // Operations introduced by the link, in slot order.
    // Attaches to New (nullptr detaches). Refused, leaving the link detached, when the blocks of the
    // link's owner reach New (SourceChain): New is the owner itself, or any chain of links leads from
    // the owner to New.
    virtual void SetXqMeasureSourceEx(TXqMeasureSourceEx* New);
    virtual void NewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data,
                         const TRkDataDoubleArray& timechannel, double starttime);
    virtual void UpdateSettingsEx();

    virtual TXqMSExChannelInformation* GetChannelList(int Index) const;
    virtual int GetChannelListCount() const;
    // Index of the first source channel of that origin name; -1 when none.
    int OrigNameToChannel(const std::string& Name) const;
    // Whether the source's channel Index is a place it keeps without a description.
    bool IsKeptPlace(int Index) const;

    TNotifyEvent OnUpdateSettings;
    TNotifyEvent OnDataSourceDestroyed;
    TXqNotifyDataEx OnNewData;
    bool Enabled = true;

private:
    friend class TXqMeasureSourceEx;
    TXqMeasureSourceEx* FSource = nullptr;
    TObject* FOwner = nullptr;
};

// The sources that the blocks of Receiver pass on their way to Source, each handing them on through a
// link whose owner is the next: Receiver first and Source last (Source alone when it is Receiver); empty
// when no chain of links leads there. A link of Receiver's that took Source would close the chain into a
// cycle round which a block went without end.
std::vector<const TXqMeasureSourceEx*> SourceChain(const TObject* Receiver, const TXqMeasureSourceEx* Source);

class TXqMeasureLinkSelectEx : public TXqMeasureLinkEx {
    QV_CLASS(TXqMeasureLinkSelectEx, TXqMeasureLinkEx)
public:
    explicit TXqMeasureLinkSelectEx(TObject* AOwner);

    // Value: an array of source channel indexes as the receiver gives it.
    void SetChannels(const Variant& Value);
    void SetXqMeasureSourceEx(TXqMeasureSourceEx* New) override;
    void UpdateSelectMask();
    void UpdateSettingsEx() override;
    // Passes the selected channels, in ascending source order, by reference to OnNewSelectedData.
    void NewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel,
                 double starttime) override;
    int GetChannelListCount() const override { return FSelectedCount; }
    TXqMSExChannelInformation* GetChannelList(int Index) const override;
    // The source index of the n-th selected channel.
    int GetMSChannelIndex(int n) const;

    const Variant& SelectedChannels() const { return FSelectedChannels; }
    const std::vector<std::string>& ChannelNames() const { return FChannelNames; }
    const std::vector<bool>& SelectMask() const { return FSelectMask; }
    int SelectedCount() const { return FSelectedCount; }

    TXqNotifyDataEx OnNewSelectedData;
    bool ReceiveEnabled = true;

private:
    Variant FSelectedChannels = Variant("");
    std::vector<std::string> FChannelNames;
    std::vector<bool> FSelectMask;
    std::vector<int32_t> FSelectedIndexes;
    int FSelectedCount = 0;
    // Reused per block: the selected headers and entries.
    TRkShortdefs FBlockHeaders;
    TRkDataDoubleArray FBlockData;
};

enum _TQvRkLinkSingleCompressionMethod : int32_t {
    rkcompFirst,
    rkcompLast,
    rkcompAverage,
    rkcompMin,
    rkcompMax,
    rkcompRMS,
    rkcompSDev
};
QV_ENUM_IDENTS(_TQvRkLinkSingleCompressionMethod, rkcompFirst, rkcompLast, rkcompAverage, rkcompMin, rkcompMax,
               rkcompRMS, rkcompSDev)

// One value of one channel of a block: Link, the block's headers, the value, its time offset, the
// block's start time.
using TXqNotifyDataSingleEx = std::function<void(TObject* Link, const TRkShortdefs& shortdefs, double data,
                                                 double atimeoffset, double starttime)>;

// Reductions of one channel buffer; each answers a new one-value buffer that the caller frees, or
// (none, 0) for a buffer without values.
class TXqRkCompressorEx : public TObject {
    QV_CLASS(TXqRkCompressorEx, TObject)
public:
    TRkDataDouble CompressFirst(const TRkDataDouble& Data, double Factor, double Offset) const;
    TRkDataDouble CompressLast(const TRkDataDouble& Data, double Factor, double Offset) const;
    TRkDataDouble CompressAverage(const TRkDataDouble& Data, double Factor, double Offset) const;
    TRkDataDouble CompressMin(const TRkDataDouble& Data, double Factor, double Offset) const;
    TRkDataDouble CompressMax(const TRkDataDouble& Data, double Factor, double Offset) const;
    TRkDataDouble CompressRMS(const TRkDataDouble& Data, double Factor, double Offset) const;
    // The sample standard deviation, Factor and Offset not applied; NoValue for one value.
    TRkDataDouble CompressDev(const TRkDataDouble& Data, double Factor, double Offset) const;
};

class TXqMeasureLinkSingleEx : public TXqMeasureLinkEx {
    QV_CLASS(TXqMeasureLinkSingleEx, TXqMeasureLinkEx)
public:
    explicit TXqMeasureLinkSingleEx(TObject* AOwner);

    int Channel() const { return FChannel; }
    const std::string& ChannelName() const { return FChannelName; }
    void SetChannel(int n);
    void UpdateSettingsEx() override;
    void GetCompressionList(Variant& List) const { List = FCompressionList; }
    void NewData(const TRkShortdefs& shortdefs, const TRkDataDoubleArray& data, const TRkDataDoubleArray& timechannel,
                 double starttime) override;

    TXqNotifyDataSingleEx OnNewSingleData;
    // A value outside the enumerators yields NoValue.
    _TQvRkLinkSingleCompressionMethod CompressionMethod = rkcompFirst;
    bool ReceiveEnabled = true;
    TXqRkCompressorEx Compressor;

private:
    int FChannel = -1;
    std::string FChannelName;
    Variant FCompressionList;
};
